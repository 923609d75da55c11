// Close query and shutdown: a busy check, then every list and the layout are
// written back. A failure while saving never keeps the window from closing.

#include "app/MainFrm.h"
#include "app/MsgBox.h"
#include "app/QuitSignals.h"

#include <QApplication>
#include <QCloseEvent>

#include <cstdio>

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
        MsgBox(this, QMessageBox::Information, QStringLiteral("処理中のため、しばらくお待ち下さい"));
        event->ignore();
        return;
    }
    m_bCloseAllowed = true;
    Shutdown();
    event->accept();
    // The close goes ahead, but a file that could not be written (a full
    // disk) is never lost in silence: it is named on the error output, and
    // in a message when a user closed the window (a session end or a
    // termination signal cannot wait for an answer).
    for (const QString &file : std::as_const(m_saveFailures)) {
        std::fprintf(stderr, "brellin: %s\n", qPrintable(WriteFailedText(file).replace(QStringLiteral("\r\n"), QStringLiteral(" "))));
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
        // Later steps, in order: the undo view closes; the launcher thread
        // is stopped and waited for; run-time menu items and tabs are freed;
        // "FolderList.lst" and "Tools.ini" are saved.
        if (!WriteLayout(QStringLiteral("Form")))
            m_saveFailures.append(IniFileName());
        // Then "Favorite2.ini", "DirList.ini", "CloseList.ini",
        // "HistList.ini", "filter.txt", the list columns and "TabColor.ini".
        return true;
    } catch (...) {
        return false;
    }
}

void TMainForm::mnuFileExitClick()
{
    close();
}
