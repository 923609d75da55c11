// The folder tree on the side pane's tree page: its options, its view menu
// commands and its part of the close query.

#include "app/MainFrm.h"
#include "app/MsgBox.h"
#include "shell/ui/ShellTreeViewEx.h"

#include <QLabel>
#include <QLayout>
#include <QStackedWidget>

#include <cerrno>

void TMainForm::BuildTree()
{
    QWidget *page = PanePage(ppTree);
    ShellTreeViewEx = new TShellTreeViewEx(page);
    if (QLabel *placeholder = page->findChild<QLabel *>(QStringLiteral("placeholder"), Qt::FindDirectChildrenOnly))
        delete placeholder;
    page->layout()->addWidget(ShellTreeViewEx);
    // The desktop stays open: the whole namespace hangs below it.
    ShellTreeViewEx->SetTopCollapsible(false);
    // Processed at once until the window has been shown.
    ShellTreeViewEx->SetChangeDelay(0);
    TreeCanClose = [this] { return ShellTreeViewEx->CanClose(); };

    connect(ShellTreeViewEx, &TShellTreeViewEx::renameFailed, this,
            [this](const QString &oldName, const QString &newName, int error) {
                QString text;
                if (error == EEXIST)
                    text = QStringLiteral("「%1」の名前を変更できません。同じ名前のファイルまたはフォルダが既に存在します。")
                               .arg(oldName);
                else
                    text = QStringLiteral("「%1」の名前を「%2」に変更できません。\r\n%3")
                               .arg(oldName, newName, QString::fromLocal8Bit(strerror(error)));
                MsgBox(this, QMessageBox::Warning, text);
            });
}

void TMainForm::ApplyTreeOptions()
{
    ShellTreeViewEx->SetHotTrack(m_TypeIni.TreeHotTrack);
    ShellTreeViewEx->SetAutoExpand(m_TypeIni.TreeAutoExpand);
    ShellTreeViewEx->SetChangeDelay(m_TypeIni.TreeViewChangeDelay);
}

void TMainForm::mnuShowHiddenClick()
{
    ShellTreeViewEx->SetIncludeHidden(!ShellTreeViewEx->IncludeHidden());
    SyncViewChecks();
}
