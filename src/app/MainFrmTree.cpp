// The folder tree on the side pane's tree page: its options, its view menu
// commands and its part of the close query.

#include "app/MainFrm.h"
#include "base/MsgBox.h"
#include "browse/Navigator.h"
#include "shell/DirMonitor.h"
#include "shell/ui/ShellListViewEx.h"
#include "shell/ui/ShellTreeViewEx.h"

#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QStackedWidget>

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

    // A folder selected in the tree is asked of the navigator, which shows
    // it in the tree, the list and everywhere else. The link to the list
    // passes the options on (hidden items, virtual folders).
    ShellTreeViewEx->SetFolderRequest(
        [this](PCItemIDList folder) { m_Navigator->Navigate(folder, TNavOrigin::TreeClick); });
    connect(ShellTreeViewEx, &TShellTreeViewEx::folderRenamed, this,
            [this](PCItemIDList folder) { m_Navigator->Navigate(folder, TNavOrigin::Rename); });
    ShellTreeViewEx->SetShellListView(ShellListViewEx);
    connect(ShellTreeViewEx, &TShellTreeViewEx::popupRequested, this, &TMainForm::ShowTreePopup);
    // Editing a name in place: the folder monitor would report the change
    // half-way.
    connect(ShellTreeViewEx, &TShellTreeViewEx::editingChanged, this, [this](bool editing) {
        if (editing) DirMonitor->SetActive(false);
    });

    connect(ShellTreeViewEx, &TShellTreeViewEx::renameFailed, this,
            [this](const QString &, const QString &newName, int error) {
                MsgBox(this, QMessageBox::Warning, RenameFailedText(newName, error));
            });
}

void TMainForm::ShowTreePopup(TShellTreeNode *node, QPoint at)
{
    // The tree's own menu until the file commands bring the full one.
    if (!node) return;
    QMenu menu(this);
    const quint64 key = node->Key();
    menu.addAction(QStringLiteral("開く(&O)"), this, [this, key] {
        if (TShellTreeNode *n = ShellTreeViewEx->NodeByKey(key)) ShellTreeViewEx->SelectNode(n);
    });
    QAction *rename = menu.addAction(QStringLiteral("名前の変更(&M)"), this, [this, key] {
        if (TShellTreeNode *n = ShellTreeViewEx->NodeByKey(key)) ShellTreeViewEx->BeginRename(n);
    });
    rename->setEnabled(ShellTreeViewEx->CanRename(node));
    menu.addSeparator();
    menu.addAction(QStringLiteral("更新(&R)"), ShellTreeViewEx, &TShellTreeViewEx::RefreshFolder);
    menu.exec(at);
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
