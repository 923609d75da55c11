// Close query and shutdown: a busy check, then every list and the layout are
// written back. A failure while saving never keeps the window from closing.

#include "app/FindAndCopy.h"
#include "app/MainFrm.h"
#include "app/QuitSignals.h"
#include "base/MsgBox.h"
#include "browse/TabController.h"
#include "favorites/Favorites.h"
#include "shell/DirMonitor.h"
#include "shell/ui/FileJobRunner.h"
#include "shell/ui/ShellListViewEx.h"
#include "shell/ui/ShellTreeViewEx.h"

#include <QApplication>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <cstdio>

bool TMainForm::CanClose() const
{
    return ShellTreeViewEx->CanClose() && !ShellListViewEx->IsBusy();
}

void TMainForm::CancelBusyWork()
{
    ShellTreeViewEx->CancelBusy();
    ShellListViewEx->CancelRefill();
}

QString TMainForm::FileJobsRunningText()
{
    return QStringLiteral("ファイルの操作を実行中です。\r\n操作を中止してウィンドウを閉じますか？");
}

void TMainForm::closeEvent(QCloseEvent *event)
{
    if (m_bCloseAllowed) { // shutdown has run already
        event->accept();
        return;
    }
    if (FileJobsRunning()) {
        // A copy or move is never cut off in the middle of a file: the user
        // cancels it (what it was writing is taken away) or keeps the
        // window. A session end or a signal cannot wait for an answer.
        if (!ClosingOnQuitRequest()
            && MsgBox(this, QMessageBox::Question, FileJobsRunningText(), QMessageBox::Yes | QMessageBox::No)
                   != QMessageBox::Yes) {
            event->ignore();
            return;
        }
        CancelFileJobs();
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
        const QMessageBox::StandardButton answer =
            MsgBox(this, QMessageBox::Information, QStringLiteral("処理中のため、しばらくお待ち下さい"),
                   QMessageBox::Ok | QMessageBox::Abort);
        if (answer != QMessageBox::Abort) {
            event->ignore();
            return;
        }
        CancelBusyWork();
    }
    m_bCloseAllowed = true;
    Shutdown();
    event->accept();
    // The close goes ahead, but a file that could not be written (a full
    // disk) is never lost in silence: it is named on the error output, and
    // in a message when a user closed the window (a session end or a
    // termination signal cannot wait for an answer).
    for (const QString &file : std::as_const(m_saveFailures)) {
        std::fprintf(stderr, "brellin: %s\n",
                     qPrintable(WriteFailedText(file).replace(QStringLiteral("\r\n"), QStringLiteral(" "))));
        if (!ClosingOnQuitRequest()) {
            QApplication::beep();
            MsgBox(nullptr, QMessageBox::Warning, WriteFailedText(file));
        }
    }
}

bool TMainForm::Shutdown()
{
    try {
        hide();
        m_bDestroy = true;
        if (m_Tabs) m_Tabs->Shutdown();
        // Later steps, in order: the undo view closes; the launcher thread
        // is stopped and waited for; run-time menu items and tabs are freed;
        // "FolderList.lst" and "Tools.ini" are saved.
        if (!WriteLayout(QStringLiteral("Form"))) m_saveFailures.append(IniFileName());
        if (DirMonitor) DirMonitor->SetActive(false);
        ShutdownTools(); // the launcher thread stopped; "Tools.ini"
        // Then "Favorite2.ini"; "DirList.ini", "CloseList.ini",
        // "HistList.ini" and "TabColor.ini"; "filter.txt"; the list columns.
        if (m_Favorites && !m_Favorites->Save()) m_saveFailures.append(m_Favorites->FavoriteFileName());
        SaveTabLists();
        SaveFindAndCopy(this, m_saveFailures);
        if (ShellListViewEx && !ShellListViewEx->SaveSetting(QStringLiteral("ShellFileSetting"))
            && !m_saveFailures.contains(ShellListViewEx->OptionFile()))
            m_saveFailures.append(ShellListViewEx->OptionFile());
        return true;
    } catch (...) {
        return false;
    }
}

void TMainForm::mnuFileExitClick()
{
    close();
}
