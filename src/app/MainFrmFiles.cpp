// TMainForm: the file commands (cut, copy, paste, delete, properties, undo,
// executing the selection), the merged context menu of the file list and
// dragging folders out of the tree.

#include "app/MainFrm.h"
#include "app/MainFrmFileTools.h"
#include "app/MainMenu.h"
#include "custom/TTKMouseGestures.h"
#include "dnd/FileDropTarget.h"
#include "filetools/FileToolsCommands.h"
#include "shell/FileOperation.h"
#include "shell/ShellDragData.h"
#include "shell/ShellFileItem.h"
#include "shell/ShellFolderItem.h"
#include "shell/ShellIDList.h"
#include "shell/ui/FileJobRunner.h"
#include "shell/ui/ShellActions.h"
#include "shell/ui/ShellClipboard.h"
#include "shell/ui/ShellDrop.h"
#include "shell/ui/ShellFileOperation.h"
#include "shell/ui/ShellListViewEx.h"
#include "shell/ui/ShellPopupMenu.h"
#include "shell/ui/ShellTreeViewEx.h"
#include "util/PathText.h"
#include "util/uSub.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDrag>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPalette>

#include <memory>

void TMainForm::BuildFiles()
{
    ShellPopupMenu1 = new TShellPopupMenu(this);
    ShellPopupMenu1->SetInsertPos(0);
    ShellPopupMenu1->SetReadOnly(false);
    ShellListViewEx->SetShellPopupMenu(ShellPopupMenu1);
    // The context folder: the tree's folder under its context menu, empty
    // for a menu opened elsewhere; "新しいタブで開く" opens it (or the list's
    // selection) in a tab.
    ShellPopupMenu1->OnShBeforPopup = [this](QObject *, const TShellIDList &list, QPoint at, bool &) {
        m_sOpenDir.clear();
        if (ShellTreeViewEx && ShellTreeViewEx->isVisible()
            && ShellTreeViewEx->viewport()->rect().contains(ShellTreeViewEx->viewport()->mapFromGlobal(at)))
            m_sOpenDir = DecodeFileName(PathsOfIDList(list).value(0));
    };
    QAction *newTab = ShellPopupMenu1->addAction(QStringLiteral("新しいタブで開く"));
    newTab->setObjectName(QStringLiteral("mnuPopNewTab"));
    connect(newTab, &QAction::triggered, this, [this] { OpenSelectionInTabs(); });
    // Files dropped on a tab and sent there by its drop menu.
    FileOperation = [this](const QStringList &paths, const QString &folder, bool move) {
        if (move) ShellMoveFiles(paths, folder, FOF_ALLOWUNDO, this);
        else ShellCopyFiles(paths, folder, FOF_ALLOWUNDO, this);
    };

    connect(ShellListViewEx, &TShellListViewEx::OnShSelChange, this, [this] { s_UpdateFileActions(); });
    connect(ShellListViewEx, &TShellListViewEx::OnShListChange, this, [this] { s_UpdateFileActions(); });
    connect(qApp, &QApplication::focusChanged, this, [this] {
        if (!m_bDestroy) s_UpdateFileActions();
    });
    if (ShellTreeViewEx)
        connect(ShellTreeViewEx, &TShellTreeViewEx::editingChanged, this, [this] { s_UpdateFileActions(); });
    s_UpdateFileActions();

    // The ghosted look of cut rows.
    connect(ShellListViewEx, &TShellListViewEx::OnCustomDrawItem, this,
            [this](QObject *, int row, TShellListDrawState &state, bool &, bool &) {
                const QSet<QByteArray> &cut = CutPathsOnClipboard();
                if (cut.isEmpty()) return;
                TShellFileItem *item = ShellListViewEx->FileList()->FileItem(row);
                if (item && cut.contains(item->PathBytes()))
                    state.TextColor = palette().color(QPalette::Disabled, QPalette::Text);
            });
    connect(QApplication::clipboard(), &QClipboard::dataChanged, this, [this] {
        ShellListViewEx->Repaint();
        s_UpdateFileActions();
    });

    // The edit menu follows the selection, the clipboard and the undo journal.
    if (QMenu *edit = m_mainMenu->FindMenu(QStringLiteral("mnuEdit"))) {
        connect(edit, &QMenu::aboutToShow, this, [this] {
            if (QAction *undo = m_mainMenu->FindCommand(QStringLiteral("mnuEditUndo"))) {
                const QString caption = GetUndo();
                undo->setText(caption.isEmpty() ? QStringLiteral("元に戻す(&U)") : caption);
                undo->setEnabled(!caption.isEmpty());
            }
            s_UpdateFileActions();
        });
    }

    // A folder dragged out of the tree. A right-button stroke over the tree
    // that the gesture recognizer follows is a gesture, not a drag.
    if (ShellTreeViewEx) {
        connect(ShellTreeViewEx, &TShellTreeViewEx::beginDrag, this,
                [this](TShellTreeNode *node, Qt::MouseButton button) {
                    if (!node || !node->IsValid() || node->Level() == 0) return;
                    if (button == Qt::RightButton && mgList && mgList->GestureMode()) return;
                    TShellIDList list;
                    list.SetParentID(node->Data()->ParentItemID());
                    list.Add(node->Data()->PartItemID());
                    ExecShellDrag(ShellTreeViewEx, list, button);
                });
    }

    if (ShellTreeViewEx) {
        TShellTreeViewEx *tree = ShellTreeViewEx;
        // Drops onto the tree's folders; a node the drag stays over opens.
        auto hoverNode = std::make_shared<std::pair<TShellTreeNode *, int>>(nullptr, 0);
        InstallFolderDrops(
            tree,
            [tree](QPoint pos) -> QByteArray {
                auto *node = static_cast<TShellTreeNode *>(tree->itemAt(pos));
                if (!node || !node->IsValid() || !node->Data()->HasShAttributesOf(iaDropTarget)) return {};
                return node->Data()->PathBytes();
            },
            [tree, hoverNode](const QPoint *pos) {
                auto *node = pos ? static_cast<TShellTreeNode *>(tree->itemAt(*pos)) : nullptr;
                tree->SetDropHighlighted(node);
                if (node != hoverNode->first) *hoverNode = {node, 0};
                else if (node && ++hoverNode->second > 30 && node->childCount() + int(node->HasChildrenMark()) > 0) {
                    node->setExpanded(true);
                    hoverNode->second = 0;
                }
            });
        // The merged context menu of a folder of the tree.
        tree->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(tree, &QWidget::customContextMenuRequested, this, [this, tree](QPoint pos) {
            auto *node = static_cast<TShellTreeNode *>(tree->itemAt(pos));
            if (!node) node = tree->Selected();
            if (!node || !node->IsValid() || node->Level() == 0) return;
            TShellIDList list;
            list.SetParentID(node->Data()->ParentItemID());
            list.Add(node->Data()->PartItemID());
            const bool wasSelected = node == tree->Selected();
            const quint64 key = node->Key();
            const quint64 parentKey = node->ParentNode() ? node->ParentNode()->Key() : 0;
            tree->SuspendChangeNotify();
            ShellPopupMenu1->SetPopupComponent(tree);
            const int result = ShellPopupMenu1->Popup(list, tree->viewport()->mapToGlobal(pos));
            tree->ResumeChangeNotify();
            s_TreePopupResult(result, key, parentKey, wasSelected);
            m_sOpenDir.clear(); // no later command takes it for a folder picked now
            tree->SetDropHighlighted(nullptr);
        });
    }

    // Files dropped on the address box: the folder of each is opened in a
    // tab, a file's own name selected there.
    if (cmbDrive) {
        auto *drop = new TFileDropTarget(this);
        drop->setObjectName(QStringLiteral("FileDropT_cmbDrive"));
        drop->SetDropEffects(DropEffectsOf({ekCopy, ekMove, ekLink}));
        drop->SetWinControl(
            cmbDrive->isEditable() && cmbDrive->lineEdit() ? static_cast<QWidget *>(cmbDrive->lineEdit()) : cmbDrive);
        drop->OnFileDrop = [this, drop](QObject *, TDragContext &context) {
            bool opened = false;
            for (const QString &path : drop->DroppedFiles()) opened |= OpenFolderShowingItem(path);
            // Nothing was copied or moved: the source must not delete anything.
            if (opened) context.DropEffect = DROPEFFECT_LINK;
        };
    }

    // Batch rename, attributes, new files and the path commands.
    InstallFileTools(this);
}

void TMainForm::s_UpdateFileActions()
{
    UpdateShellActions(this);
    // Paste also needs the tree to show a folder on disk; delete works on
    // the focused tree's folder as well as on the list's selection.
    auto *paste = qobject_cast<TShellActionBase *>(m_mainMenu->FindAction(QStringLiteral("ShellFilePaste1")));
    if (QAction *item = m_mainMenu->FindCommand(QStringLiteral("mnuEditPaste")))
        item->setEnabled(paste && paste->isEnabled() && (!ShellTreeViewEx || !ShellTreeViewEx->Path().isEmpty()));
    auto *del = qobject_cast<TShellActionBase *>(m_mainMenu->FindAction(QStringLiteral("ShellFileDelete1")));
    if (QAction *item = m_mainMenu->FindCommand(QStringLiteral("mnuEditDelete")))
        item->setEnabled((del && del->isEnabled())
                         || (ShellTreeViewEx && ShellTreeViewEx->hasFocus() && ShellTreeViewEx->Selected()
                             && !ShellTreeViewEx->IsEditing()));
}

void TMainForm::mnuFilePropertyClick()
{
    if (ShellListViewEx->SelCount() > 0) {
        if (auto *a = qobject_cast<TShellActionBase *>(m_mainMenu->FindAction(QStringLiteral("ShellFileProperty1"))))
            a->Execute();
        return;
    }
    if (ShellTreeViewEx) ShellTreeViewEx->InvokeCommand(icProperty);
}

void TMainForm::mnuEditPasteClick()
{
    if (auto *a = qobject_cast<TShellActionBase *>(m_mainMenu->FindAction(QStringLiteral("ShellFilePaste1"))))
        a->Execute();
}

void TMainForm::mnuEditUndoClick()
{
    std::unique_ptr<TFileJob> job(MakeUndoJob());
    if (!job) return;
    ShellListViewEx->SuspendChangeNotify();
    RunFileJob(job.get(), this, QStringLiteral("元に戻しています..."));
    ShellListViewEx->ResumeChangeNotify();
    ShellListViewEx->RefreshFiles();
    // A folder renamed, made or restored shows in the tree as well.
    if (ShellTreeViewEx) ShellTreeViewEx->RefreshFolder();
}

void TMainForm::mnuEditDeleteClick()
{
    s_DeleteCommand(true);
}

void TMainForm::mnuHdnDeleteClick()
{
    s_DeleteCommand(false);
}

void TMainForm::s_DeleteCommand(bool toTrash)
{
    // The tree's folder when the tree has the focus (its parent is shown first).
    if (ShellTreeViewEx && ShellTreeViewEx->hasFocus()) {
        TShellTreeNode *node = ShellTreeViewEx->Selected();
        const QString path = ShellTreeViewEx->Path();
        if (!node || !node->ParentNode() || path.isEmpty() || node == ShellTreeViewEx->topLevelItem(0)) return;
        ShellTreeViewEx->SelectNode(node->ParentNode());
        ShellDeleteFiles({path}, toTrash, this);
        ShellTreeViewEx->RefreshFolder();
        return;
    }
    QList<QByteArray> paths;
    if (TShellIDList *selection = ShellListViewEx->FileList()->SelectedIDList()) paths = PathsOfIDList(*selection);
    if (paths.isEmpty()) return;
    QStringList texts;
    for (const QByteArray &p : paths) texts.append(DecodeFileName(p));
    ShellListViewEx->SuspendChangeNotify();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    ShellDeleteFiles(texts, toTrash, this);
    QApplication::restoreOverrideCursor();
    ShellListViewEx->ResumeChangeNotify();
    ShellListViewEx->RefreshFiles();
}

void TMainForm::mnuHdnExecuteClick()
{
    TShellFileList *files = ShellListViewEx->FileList();
    QList<QByteArray> folders;
    for (int row : ShellListViewEx->SelectedRows(files->Count())) {
        TShellFileItem *item = files->FileItem(row);
        if (!item) continue;
        const QByteArray path = item->PathBytes();
        if (item->IsFolder()) {
            folders.append(path);
            continue;
        }
        // A shortcut to a folder opens the folder; anything else runs.
        const QString target = IsShortcut(DecodeFileName(path)) ? ResolveShortcut(DecodeFileName(path)) : QString();
        if (!target.isEmpty() && QFileInfo(target).isDir()) folders.append(EncodeFileName(target));
        else ShellExecuteItem(path);
    }
    if (folders.isEmpty()) return;
    // One folder is shown here; several go to the first (the tab set opens
    // the others where it exists).
    ShellListViewEx->SetPath(DecodeFileName(folders.first()));
    if (ShellTreeViewEx) ShellTreeViewEx->SetNameSpace(ShellListViewEx->NameSpace());
}

void TMainForm::mnuFileCreateDirClick()
{
    if (auto *tools = findChild<TFileTools *>(QString(), Qt::FindDirectChildrenOnly)) tools->NewFolder();
}

void TMainForm::s_TreePopupResult(int result, quint64 key, quint64 parentKey, bool wasSelected)
{
    TShellTreeViewEx *tree = ShellTreeViewEx;
    TShellTreeNode *node = tree->NodeByKey(key);
    switch (result) {
    case scDelete:
        // The deleted folder's parent takes its place in the tree and the list.
        if (TShellTreeNode *parent = tree->NodeByKey(parentKey); wasSelected && parent) {
            ShellListViewEx->SuspendChangeNotify();
            ShellListViewEx->SetNameSpace(parent->Data()->RootItemID());
            ShellListViewEx->ResumeChangeNotify();
            tree->SelectNode(parent);
        }
        tree->RefreshFolder();
        break;
    case scRename:
        if (node) tree->BeginRename(node);
        break;
    // A cut folder is ghosted by the tree itself, from the clipboard.
    default: break;
    }
}

bool TMainForm::IsTreeNodeGhosted(const TShellTreeNode *node) const
{
    return node && ShellTreeViewEx && ShellTreeViewEx->IsCut(node);
}
