// Close query and shutdown: a busy check, then every list and the layout are
// written back. A failure while saving never keeps the window from closing.

#include "app/MainFrm.h"
#include "app/MsgBox.h"

#include <QCloseEvent>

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
        // Then "Favorite2.ini"; "DirList.ini", "CloseList.ini" and
        // "HistList.ini"; "filter.txt", the list columns; "TabColor.ini".
        SaveTabLists();
        return true;
    } catch (...) {
        return false;
    }
}

void TMainForm::mnuFileExitClick()
{
    close();
}
