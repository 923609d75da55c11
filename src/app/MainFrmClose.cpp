// Close query and shutdown: a busy check, then every list and the layout are
// written back. A failure while saving never keeps the window from closing.

#include "app/MainFrm.h"
#include "app/MsgBox.h"
#include "shell/DirMonitor.h"
#include "shell/ui/ShellListViewEx.h"

#include <QCloseEvent>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

bool TMainForm::CanClose() const
{
    return (!TreeCanClose || TreeCanClose()) && (!ListCanClose || ListCanClose());
}

void TMainForm::closeEvent(QCloseEvent *event)
{
    if (m_bCloseAllowed) { // shutdown has run already
        event->accept();
        return;
    }
    if (!CanClose()) {
        // Work that is about to finish (a listing just started) is waited
        // for a moment, so that a close asked by the session or a signal
        // does not stop at a question.
        QEventLoop loop;
        QElapsedTimer waited;
        waited.start();
        QTimer tick;
        QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
            if (CanClose() || waited.elapsed() >= 1500) loop.quit();
        });
        tick.start(20);
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    if (!CanClose()) {
        // A listing stuck on a dead mount would keep the window for ever:
        // besides waiting (OK) the user may drop the work and close (Abort).
        const bool cancellable = TreeCancelWork || ListCancelWork;
        const QMessageBox::StandardButton answer =
            MsgBox(this, QMessageBox::Information, QStringLiteral("処理中のため、しばらくお待ち下さい"),
                   cancellable ? QMessageBox::Ok | QMessageBox::Abort : QMessageBox::Ok);
        if (answer != QMessageBox::Abort) {
            event->ignore();
            return;
        }
        if (TreeCancelWork) TreeCancelWork();
        if (ListCancelWork) ListCancelWork();
    }
    m_bCloseAllowed = true;
    Shutdown();
    event->accept();
}

bool TMainForm::Shutdown()
{
    try {
        hide();
        m_bDestroy = true;
        // Later steps, in order: the undo view closes; the launcher thread
        // is stopped and waited for; run-time menu items and tabs are freed;
        // "FolderList.lst" and "Tools.ini" are saved.
        WriteLayout(QStringLiteral("Form"));
        if (DirMonitor) DirMonitor->SetActive(false);
        // Then "Favorite2.ini"; "DirList.ini", "CloseList.ini",
        // "HistList.ini" and "TabColor.ini"; "filter.txt"; the list columns.
        SaveTabLists();
        if (ShellListViewEx) ShellListViewEx->SaveSetting(QStringLiteral("ShellFileSetting"));
        return true;
    } catch (...) {
        return false;
    }
}

void TMainForm::mnuFileExitClick()
{
    close();
}
