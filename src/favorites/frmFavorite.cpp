/*
 * Edits a private copy of the favorites list (FsFavList) as a tree whose single top-level node
 * stands for the whole list. Each node keeps, under kFavoriteIndexRole, the index of its record in
 * FsFavList: new nodes append records, while moves, sorts and deletes change only the tree.
 * CollectTree then rebuilds FsFavList from the tree in pre-order and renumbers the nodes, and
 * saving and OK both run it first. A node with an empty path is a folder. OnOk receives the
 * finished list, and the dialog deletes itself when it closes.
 */
#include "favorites/frmFavorite.h"

#include "base/MsgBox.h"
#include "favorites/FavoriteBuild.h"
#include "shell/BackgroundJobs.h"
#include "util/PathText.h"
#include "util/TextFile.h"

#include <QApplication>
#include <QClipboard>
#include <QCollator>
#include <QDragEnterEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPushButton>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

namespace {

const char *const kFileFilter = "INI(*.ini);;全てのファイル(*.*)";

// Nodes without a record, or whose index is out of range, also count as folders, because PathOf
// then returns an empty path.
bool IsFolderNode(const TfrmFavorite *form, const QTreeWidgetItem *node)
{
    return node == form->Root() || form->PathOf(node).isEmpty();
}

// Whether `node` lies inside `ancestor`'s subtree (or is it).
bool IsInside(const QTreeWidgetItem *node, const QTreeWidgetItem *ancestor)
{
    // Walks up through the parents, so a node counts as inside itself.
    for (; node; node = node->parent())
        if (node == ancestor) return true;
    return false;
}

} // namespace

// ---------------------------------------------------------------------------
// The tree

TOrganizerTree::TOrganizerTree(TfrmFavorite *form) : QTreeWidget(form), FForm(form)
{
    setObjectName(QStringLiteral("FavTree"));
    setAccessibleName(QStringLiteral("お気に入り"));
    setHeaderHidden(true);
    setColumnCount(1);
    setSelectionMode(ExtendedSelection);
    // In-place editing starts only from the edit key or mnuEditRename; clicks fold and unfold
    // instead.
    setEditTriggers(EditKeyPressed);
    setExpandsOnDoubleClick(false);
    setDragEnabled(true);
    setAcceptDrops(true);
    setDropIndicatorShown(true);
    setDragDropMode(DragDrop);
    setDefaultDropAction(Qt::MoveAction);
    // The root cannot stay collapsed, whether the fold came from the keyboard or from the view.
    connect(this, &QTreeWidget::itemCollapsed, this, [this](QTreeWidgetItem *node) {
        if (node == FForm->Root()) node->setExpanded(true);
    });
}

void TOrganizerTree::mousePressEvent(QMouseEvent *event)
{
    // A right click only makes the node under the cursor the sole current node; it starts neither
    // a drag nor an extended selection.
    if (event->button() == Qt::RightButton) {
        if (QTreeWidgetItem *node = itemAt(event->position().toPoint())) {
            clearSelection();
            setCurrentItem(node);
        }
        event->accept();
        return;
    }
    QTreeWidget::mousePressEvent(event);
}

void TOrganizerTree::mouseReleaseEvent(QMouseEvent *event)
{
    QTreeWidget::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton || event->modifiers() != Qt::NoModifier) return;
    QTreeWidgetItem *node = itemAt(event->position().toPoint());
    if (!node || !visualItemRect(node).contains(event->position().toPoint())) return;
    // Folds an unfolded folder, unfolds anything else; the root stays open.
    if (node->isExpanded() && node->childCount() > 0) {
        if (node != FForm->Root()) node->setExpanded(false);
    } else {
        node->setExpanded(true);
    }
}

void TOrganizerTree::keyPressEvent(QKeyEvent *event)
{
    // While a title is being edited, Delete stays with the editor instead of deleting nodes.
    if (event->key() == Qt::Key_Delete && event->modifiers() == Qt::NoModifier && state() != EditingState) {
        FForm->DeleteSelected();
        event->accept();
        return;
    }
    QTreeWidget::keyPressEvent(event);
}

void TOrganizerTree::selectionChanged(const QItemSelection &selected, const QItemSelection &deselected)
{
    QTreeWidget::selectionChanged(selected, deselected);
    // Deselecting below fires this handler again; the flag stops that nested pass.
    if (FTrimming) return;
    // Only siblings of the current node may be selected together.
    QTreeWidgetItem *current = currentItem();
    if (!current) return;
    FTrimming = true;
    // For example, Ctrl-clicking an entry in folder B while entries of folder A are selected makes
    // the B entry current, so the A entries are dropped.
    for (QTreeWidgetItem *node : selectedItems())
        if (node->parent() != current->parent()) node->setSelected(false);
    FTrimming = false;
}

void TOrganizerTree::dragEnterEvent(QDragEnterEvent *event)
{
    // Only the tree's own nodes and lists of URLs are taken; a drag inside the tree is always a
    // move.
    if (event->source() == this || event->mimeData()->hasUrls()) {
        event->acceptProposedAction();
        if (event->source() == this) event->setDropAction(Qt::MoveAction);
    } else {
        event->ignore();
    }
}

void TOrganizerTree::dragMoveEvent(QDragMoveEvent *event)
{
    QTreeWidget::dragMoveEvent(event); // scrolling and the indicator
    if (event->source() == this) {
        event->setDropAction(Qt::MoveAction);
        event->accept();
    } else if (event->mimeData()->hasUrls()) {
        // The node under the cursor becomes the insert position.
        if (QTreeWidgetItem *node = itemAt(event->position().toPoint())) {
            clearSelection();
            setCurrentItem(node);
        }
        event->acceptProposedAction();
    } else {
        event->ignore();
    }
}

void TOrganizerTree::dropEvent(QDropEvent *event)
{
    if (event->source() == this) {
        // A drop on empty space moves nothing.
        QTreeWidgetItem *target = itemAt(event->position().toPoint());
        if (target) FForm->MoveSelectedTo(target);
        // The move is done here; the view must not remove the dragged rows.
        event->setDropAction(Qt::CopyAction);
        event->accept();
        return;
    }
    if (!event->mimeData()->hasUrls()) {
        event->ignore();
        return;
    }
    // The raw text of the list keeps names that are not UTF-8.
    QStringList paths;
    // Lines starting with '#' are comments in a URI list. Only URLs that yield a non-empty local
    // path are kept.
    const QByteArray list = event->mimeData()->data(QStringLiteral("text/uri-list"));
    for (const QByteArray &line : list.split('\n')) {
        const QByteArray url = line.trimmed();
        if (url.isEmpty() || url.startsWith('#')) continue;
        const QByteArray local = LocalPathOfFileUrl(url);
        if (!local.isEmpty()) paths.append(DecodeFileName(local));
    }
    // If the raw list gave nothing, the local-file URLs decoded by Qt are used instead.
    if (paths.isEmpty()) {
        for (const QUrl &url : event->mimeData()->urls())
            if (url.isLocalFile()) paths.append(url.toLocalFile());
    }
    FForm->InsertPaths(paths);
    event->setDropAction(Qt::CopyAction);
    event->accept();
    // The drop came from another window, so focus returns to the organizer.
    activateWindow();
}

// ---------------------------------------------------------------------------
// The dialog

TfrmFavorite::TfrmFavorite(QWidget *parent, const TRecordList &list, const QString &baseDir,
                           std::function<QStringList()> tabPaths)
    : QDialog(parent), FBaseDir(baseDir), FTabPaths(std::move(tabPaths))
{
    setObjectName(QStringLiteral("frmFavorite"));
    setWindowTitle(QStringLiteral("お気に入り編集"));
    // The dialog is modeless and deletes itself when closed, whether by OK, Cancel or 終了.
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setWindowFlag(Qt::WindowMinMaxButtonsHint, true);
    // Used only by btnCreatePathClick to look at the clipboard path off this thread.
    FJobs = std::make_unique<TBackgroundJobs>(this);

    FavTree = new TOrganizerTree(this);
    edtTitle = new QLineEdit(this);
    edtTitle->setObjectName(QStringLiteral("edtTitle"));
    edtPath = new QLineEdit(this);
    edtPath->setObjectName(QStringLiteral("edtPath"));
    auto button = [this](const char *name, const char *caption) {
        auto *b = new QPushButton(QString::fromUtf8(caption), this);
        b->setObjectName(QString::fromLatin1(name));
        // Without auto-default, Enter in the edit boxes or the in-place editor presses no button.
        b->setAutoDefault(false);
        return b;
    };
    btnChange = button("btnChange", "反映(&A)");
    btnCreateFolder = button("btnCreateFolder", "新規フォルダ(&N)");
    btnCreatePath = button("btnCreatePath", "新規パス(&Q)");
    btnDelete = button("btnDelete", "削除(&D)");
    btnOK = button("btnOK", "OK");
    btnCancel = button("btnCancel", "キャンセル");

    auto *layout = new QVBoxLayout(this);
    BuildMenu();
    auto *body = new QHBoxLayout;
    body->addWidget(FavTree, 1);
    auto *side = new QVBoxLayout;
    for (QPushButton *b : {btnCreateFolder, btnCreatePath, btnDelete}) side->addWidget(b);
    side->addStretch(1);
    side->addWidget(btnOK);
    side->addWidget(btnCancel);
    body->addLayout(side);
    layout->addLayout(body, 1);
    auto *form = new QFormLayout;
    auto *titleLabel = new QLabel(QStringLiteral("タイトル(&T)"), this);
    titleLabel->setBuddy(edtTitle);
    auto *pathLabel = new QLabel(QStringLiteral("パス(&P)"), this);
    pathLabel->setBuddy(edtPath);
    edtTitle->setAccessibleName(QStringLiteral("タイトル"));
    edtPath->setAccessibleName(QStringLiteral("パス"));
    form->addRow(titleLabel, edtTitle);
    auto *pathRow = new QHBoxLayout;
    pathRow->addWidget(edtPath, 1);
    pathRow->addWidget(btnChange);
    form->addRow(pathLabel, pathRow);
    layout->addLayout(form);

    connect(FavTree, &QTreeWidget::currentItemChanged, this, &TfrmFavorite::SelectionChanged);
    // textEdited fires only on typing, not on setText, so 反映 becomes available only after a user
    // edit.
    connect(edtTitle, &QLineEdit::textEdited, this, [this] { btnChange->setEnabled(true); });
    connect(edtPath, &QLineEdit::textEdited, this, [this] { btnChange->setEnabled(true); });
    connect(btnChange, &QPushButton::clicked, this, &TfrmFavorite::ApplyEdits);
    connect(btnCreateFolder, &QPushButton::clicked, this,
            [this] { InsertItem(QStringLiteral("新規フォルダ"), QString()); });
    connect(btnCreatePath, &QPushButton::clicked, this, &TfrmFavorite::btnCreatePathClick);
    connect(btnDelete, &QPushButton::clicked, this, &TfrmFavorite::DeleteSelected);
    connect(btnOK, &QPushButton::clicked, this, &TfrmFavorite::Accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::close);
    // The in-place editor changes the title: the edit box follows.
    connect(FavTree, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem *node) {
        if (node == FavTree->currentItem()) edtTitle->setText(node->text(0));
    });

    // The tree must exist before SelectionChanged fills the edit boxes, and SelectionChanged also
    // switches 反映 off again.
    BuildTree(list);
    btnChange->setEnabled(false);
    SelectionChanged();
    resize(520, 520);
}

TfrmFavorite::~TfrmFavorite() = default;

void TfrmFavorite::BuildMenu()
{
    auto *bar = new QMenuBar(this);
    bar->setObjectName(QStringLiteral("MainMenu"));
    // Needs the QVBoxLayout that the constructor creates before calling BuildMenu; called earlier,
    // layout() would be null.
    layout()->setMenuBar(bar);
    auto add = [this](QMenu *menu, const char *name, const char *caption, const char *key,
                      std::function<void()> run) {
        QAction *a = menu->addAction(QString::fromUtf8(caption));
        a->setObjectName(QString::fromLatin1(name));
        // An empty key string means the command has no shortcut.
        if (key[0]) a->setShortcut(QKeySequence(QString::fromLatin1(key)));
        connect(a, &QAction::triggered, this, std::move(run));
        return a;
    };
    QMenu *file = bar->addMenu(QStringLiteral("ファイル(&F)"));
    file->setObjectName(QStringLiteral("mnuFile"));
    add(file, "mnuFileLoad", "読込(&L)", "", [this] { mnuFileLoadClick(); });
    add(file, "mnuFileOldLoad", "旧お気に入りファイルを読込(&M)", "", [this] { mnuFileOldLoadClick(); });
    file->addSeparator();
    add(file, "mnuFileSave", "保存(&S)", "Ctrl+S", [this] {
        // Saves to Favorite2.ini in the base folder; SaveFile first brings FsFavList in line with
        // the tree.
        if (!SaveFile(FBaseDir + QLatin1String("Favorite2.ini")))
            MsgBox(this, QMessageBox::Warning,
                   FBaseDir + QLatin1String("Favorite2.ini") + QStringLiteral(" に書き込みできませんでした。"));
    });
    add(file, "mnuFileNameSave", "名前を付けて保存(&N)", "", [this] { mnuFileNameSaveClick(); });
    file->addSeparator();
    add(file, "mnuFileExit", "終了(&X)", "", [this] { close(); });

    QMenu *edit = bar->addMenu(QStringLiteral("編集(&E)"));
    edit->setObjectName(QStringLiteral("mnuEdit"));
    add(edit, "mnuEditInsert", "フォルダの追加(&F)", "Ctrl+Ins",
        [this] { InsertItem(QStringLiteral("新規フォルダ"), QString()); });
    add(edit, "mnuEditInsertPath", "パスの追加(&P)", "Ctrl+P", [this] { btnCreatePathClick(); });
    add(edit, "mnuEditAddAll", "開いているタブを全て追加(&Q)", "", [this] { AddAllTabs(); });
    edit->addSeparator();
    add(edit, "mnuEditDelete", "削除(&D)", "Ctrl+Del", [this] { DeleteSelected(); });
    add(edit, "mnuEditRename", "タイトルの変更(&T)", "F2", [this] {
        QTreeWidgetItem *node = FavTree->currentItem();
        if (FavTree->hasFocus() && node && node != Root()) FavTree->editItem(node);
    });
    add(edit, "mnuEditSort", "ソート(&S)", "", [this] { SortTree(); });
    edit->addSeparator();
    add(edit, "mnuEditClear", "全てクリア(&A)", "Ctrl+R", [this] { ClearAll(); });

    QMenu *setting = bar->addMenu(QStringLiteral("設定(&O)"));
    setting->setObjectName(QStringLiteral("mnuSet"));
    // Only DropTitle reads this setting. It starts unchecked each time the dialog is built.
    mnuSetDrop = add(setting, "mnuSetDrop", "フォルダをドロップした時のタイトルはフルパスにする(&F)", "", [] {});
    mnuSetDrop->setCheckable(true);
    mnuSetDrop->setChecked(false);
}

QTreeWidgetItem *TfrmFavorite::Root() const
{
    // Null only while the tree is empty, for example between clear and the new root in
    // RebuildFromList.
    return FavTree->topLevelItemCount() ? FavTree->topLevelItem(0) : nullptr;
}

const TRecListItem *TfrmFavorite::RecordOf(const QTreeWidgetItem *node) const
{
    const int index = FavoriteIndexOf(node);
    // Index 0 belongs to the root, so only indexes from 1 to count-1 name a favorite's record.
    return (node && node != Root() && index > 0 && index < FsFavList.GetCount()) ? &FsFavList.GetItem(index)
                                                                                  : nullptr;
}

QString TfrmFavorite::PathOf(const QTreeWidgetItem *node) const
{
    const TRecListItem *record = RecordOf(node);
    return record ? record->sPath : QString();
}

void TfrmFavorite::BuildTree(const TRecordList &list)
{
    // An empty list is reset before the tree is built from it.
    FsFavList = list;
    if (FsFavList.GetCount() == 0) ResetFavoriteList(FsFavList);
    RebuildFromList();
}

void TfrmFavorite::RebuildFromList()
{
    FavTree->clear();
    auto *root = new QTreeWidgetItem(FavTree, {QStringLiteral("お気に入り")});
    root->setData(0, kFavoriteIndexRole, 0);
    // The root carries index 0 and cannot be dragged.
    root->setFlags(root->flags() & ~Qt::ItemIsDragEnabled);
    SetFavoriteNodeIcon(root, true);
    // The first node returned is skipped and stays uneditable; every other node can be renamed in
    // place.
    for (QTreeWidgetItem *node : BuildFavoriteTree(root, FsFavList).mid(1))
        node->setFlags(node->flags() | Qt::ItemIsEditable);
    root->setExpanded(true);
}

void TfrmFavorite::SelectionChanged()
{
    QTreeWidgetItem *node = FavTree->currentItem();
    edtTitle->setText(node ? node->text(0) : QString());
    btnChange->setEnabled(false);
    // There are three cases: no node or the root edits nothing, a path entry edits title and path,
    // and a folder edits only its title.
    if (!node || node == Root()) {
        edtPath->clear();
        edtTitle->setEnabled(false);
        edtPath->setEnabled(false);
    } else if (!PathOf(node).isEmpty()) {
        edtPath->setText(PathOf(node));
        edtTitle->setEnabled(true);
        edtPath->setEnabled(true);
    } else {
        edtPath->clear();
        edtPath->setEnabled(false);
        edtTitle->setEnabled(true);
    }
}

void TfrmFavorite::ApplyEdits()
{
    QTreeWidgetItem *node = FavTree->currentItem();
    if (node && node != Root()) {
        // The title goes only into the node; CollectList reads titles from the nodes later.
        node->setText(0, edtTitle->text());
        const int index = FavoriteIndexOf(node);
        // A folder stays a folder: its path box is not in use.
        if (index > 0 && index < FsFavList.GetCount() && edtPath->isEnabled())
            FsFavList.GetItem(index).sPath = edtPath->text();
    }
    btnChange->setEnabled(false);
}

QTreeWidgetItem *TfrmFavorite::InsertItem(const QString &title, const QString &path)
{
    QTreeWidgetItem *reference = FavTree->currentItem();
    // A current node that is not selected (after Ctrl-click deselection, for example) does not
    // count, so the new node goes to the root.
    if (!reference || !reference->isSelected()) reference = Root();
    TRecListItem record;
    record.sTitle = title;
    record.sPath = path;
    // The record is appended at the end of FsFavList; its place in the tree comes from the node's
    // position until CollectTree renumbers.
    const int index = FsFavList.Add(record);
    auto *node = new QTreeWidgetItem(QStringList{title});
    node->setData(0, kFavoriteIndexRole, index);
    node->setFlags(node->flags() | Qt::ItemIsEditable);
    SetFavoriteNodeIcon(node, path.isEmpty());
    // Next to an entry the new node goes before it: with the current entry at position 2 of its
    // folder, the new node takes 2 and the entry moves to 3. In a folder it becomes the last
    // child.
    if (!IsFolderNode(this, reference)) {
        QTreeWidgetItem *parent = reference->parent();
        parent->insertChild(parent->indexOfChild(reference), node);
    } else {
        reference->addChild(node);
        reference->setExpanded(true);
    }
    return node;
}

QString TfrmFavorite::DropTitle(const QString &path) const
{
    if (mnuSetDrop->isChecked()) return path;
    QString name = path;
    while (name.size() > 1 && name.endsWith(QLatin1Char('/'))) name.chop(1);
    name = name.section(QLatin1Char('/'), -1);
    return name.isEmpty() ? path : name;
}

void TfrmFavorite::InsertPaths(const QStringList &paths)
{
    for (const QString &path : paths) InsertItem(DropTitle(path), path);
}

bool TfrmFavorite::MoveSelectedTo(QTreeWidgetItem *target)
{
    if (!target) return false;
    QList<QTreeWidgetItem *> moved;
    // Collected in tree order, so the moved nodes keep their order: A and B placed before T end as
    // A, B, T.
    for (QTreeWidgetItemIterator it(FavTree); *it; ++it) // tree order
        if ((*it)->isSelected() && *it != Root()) moved.append(*it);
    if (moved.isEmpty() || moved.contains(target)) return false;
    for (QTreeWidgetItem *node : moved) {
        // A node cannot move into its own subtree; this also covers dropping a folder onto one of
        // its descendants.
        if (IsInside(target, node)) {
            MsgBox(this, QMessageBox::Information, QStringLiteral("この移動はできません。"));
            return false;
        }
    }
    // A folder target takes the nodes as its last children; an entry target gets them placed
    // before it in its parent.
    const bool intoFolder = IsFolderNode(this, target);
    for (QTreeWidgetItem *node : moved) {
        QTreeWidgetItem *from = node->parent();
        from->takeChild(from->indexOfChild(node));
        if (intoFolder) {
            target->addChild(node);
        } else {
            QTreeWidgetItem *parent = target->parent();
            parent->insertChild(parent->indexOfChild(target), node);
        }
    }
    if (intoFolder) target->setExpanded(true);
    FavTree->clearSelection();
    for (QTreeWidgetItem *node : moved) node->setSelected(true);
    // NoUpdate makes the first moved node current without replacing the restored selection.
    FavTree->setCurrentItem(moved.first(), 0, QItemSelectionModel::NoUpdate);
    return true;
}

void TfrmFavorite::SortTree()
{
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseSensitive);
    std::function<void(QTreeWidgetItem *)> sortNode = [&](QTreeWidgetItem *node) {
        QList<QTreeWidgetItem *> children = node->takeChildren();
        std::stable_sort(children.begin(), children.end(), [&](QTreeWidgetItem *a, QTreeWidgetItem *b) {
            const bool fa = IsFolderNode(this, a), fb = IsFolderNode(this, b);
            // Folders come before entries; within each group, titles follow the locale collation
            // and are case-sensitive, and stable_sort keeps equal titles in their old order.
            if (fa != fb) return fa;
            return collator.compare(a->text(0), b->text(0)) < 0;
        });
        node->addChildren(children);
        for (QTreeWidgetItem *child : children) sortNode(child);
    };
    // Taking the children closes them; the open ones are opened again.
    QSet<QTreeWidgetItem *> expanded;
    // Collected before sorting because takeChildren folds the nodes.
    for (QTreeWidgetItemIterator it(FavTree); *it; ++it)
        if ((*it)->isExpanded()) expanded.insert(*it);
    sortNode(Root());
    for (QTreeWidgetItem *node : expanded) node->setExpanded(true);
}

void TfrmFavorite::DeleteSelected()
{
    // Deleting touches only the tree; the records stay in FsFavList until CollectTree drops them,
    // since it walks only the tree.
    QList<QTreeWidgetItem *> doomed;
    for (QTreeWidgetItem *node : FavTree->selectedItems())
        if (node != Root()) doomed.append(node);
    if (doomed.isEmpty()) return;
    // A node inside another doomed one goes with it.
    for (QTreeWidgetItem *node : doomed) {
        bool inside = false;
        for (QTreeWidgetItem *other : doomed)
            if (other != node && IsInside(node, other)) inside = true;
        // Deleting a node deletes its children, so nodes inside another doomed node are skipped
        // rather than deleted twice.
        if (!inside) delete node;
    }
    FavTree->setFocus();
}

void TfrmFavorite::ClearAll()
{
    ResetFavoriteList(FsFavList);
    RebuildFromList();
}

TRecordList TfrmFavorite::CollectList() const
{
    TRecordList out;
    ResetFavoriteList(out);
    // Pre-order walk in which the root's children have level 0. Each record takes its title from
    // the node and its path and shortcut from the old record; a node without a record gets an
    // empty path.
    std::function<void(const QTreeWidgetItem *, int)> walk = [&](const QTreeWidgetItem *node, int level) {
        for (int i = 0; i < node->childCount(); ++i) {
            const QTreeWidgetItem *child = node->child(i);
            TRecListItem record;
            record.iLevel = level;
            record.sTitle = child->text(0);
            if (const TRecListItem *old = RecordOf(child)) {
                record.sPath = old->sPath;
                record.intShortCut = old->intShortCut;
            }
            out.Add(record);
            walk(child, level + 1);
        }
    };
    if (Root()) walk(Root(), 0);
    return out;
}

void TfrmFavorite::CollectTree()
{
    FsFavList = CollectList();
    // The nodes refer to the new records, in the same pre-order.
    int index = 1;
    for (QTreeWidgetItemIterator it(FavTree); *it; ++it)
        if (*it != Root()) (*it)->setData(0, kFavoriteIndexRole, index++);
}

bool TfrmFavorite::LoadFile(const QString &fileName)
{
    // The tree is cleared first, so a failed read leaves an empty list and tree behind.
    ClearAll();
    TRecordList list;
    ResetFavoriteList(list);
    if (!ReadFavoriteFile(fileName, list)) return false;
    FsFavList = list;
    RebuildFromList();
    return true;
}

bool TfrmFavorite::LoadOldFile(const QString &fileName)
{
    QString text;
    if (!ReadTextFile(fileName, &text)) return false;
    // Adds to the current list instead of replacing it: each non-empty line becomes an entry under
    // the root, with the line as both title and path.
    for (const QString &line : SplitLines(text)) {
        if (line.isEmpty()) continue; // an empty line names no folder
        TRecListItem record;
        record.sTitle = line;
        record.sPath = line;
        const int index = FsFavList.Add(record);
        auto *node = new QTreeWidgetItem(Root(), {line});
        node->setData(0, kFavoriteIndexRole, index);
        node->setFlags(node->flags() | Qt::ItemIsEditable);
        SetFavoriteNodeIcon(node, false);
    }
    Root()->setExpanded(true);
    return true;
}

bool TfrmFavorite::SaveFile(const QString &fileName)
{
    // Renumbers the nodes as a side effect, so later record lookups use the new list.
    CollectTree();
    return WriteFavoriteFile(fileName, FsFavList);
}

QString TfrmFavorite::SaveAsFileName(const QString &chosen, bool iniFilter)
{
    // A name that already has a suffix is kept. Otherwise "fav" becomes "fav.ini" with the INI
    // filter and "fav.lst" with the other one.
    if (chosen.isEmpty() || !QFileInfo(chosen).suffix().isEmpty()) return chosen;
    return chosen + (iniFilter ? QLatin1String(".ini") : QLatin1String(".lst"));
}

void TfrmFavorite::AddAllTabs()
{
    if (MsgBox(this, QMessageBox::Question,
               QStringLiteral("開いている全てのタブをお気に入りに追加します。\r\nよろしいですか？"),
               QMessageBox::Yes | QMessageBox::No)
        != QMessageBox::Yes)
        return;
    // Without a tabPaths function nothing is added, though the question has already been asked.
    InsertPaths(FTabPaths ? FTabPaths() : QStringList());
}

void TfrmFavorite::Accept()
{
    CollectTree();
    // OnOk gets the list rebuilt from the tree; close then deletes the dialog.
    if (OnOk) OnOk(FsFavList);
    close();
}

QString TfrmFavorite::AskFile(bool save, int *filterIndex)
{
    // A ChooseFile hook replaces the file dialog entirely and sets filterIndex itself.
    if (ChooseFile) return ChooseFile(save, filterIndex);
    QFileDialog dialog(this, save ? QStringLiteral("名前を付けて保存") : QStringLiteral("読込"), FBaseDir,
                       QString::fromUtf8(kFileFilter));
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    *filterIndex = dialog.nameFilters().indexOf(dialog.selectedNameFilter());
    return dialog.selectedFiles().first();
}

void TfrmFavorite::mnuFileLoadClick()
{
    int filter = 0;
    const QString name = AskFile(false, &filter);
    if (name.isEmpty()) return;
    LoadFile(name);
}

void TfrmFavorite::mnuFileOldLoadClick()
{
    int filter = 0;
    const QString name = AskFile(false, &filter);
    if (name.isEmpty()) return;
    LoadOldFile(name);
}

void TfrmFavorite::mnuFileNameSaveClick()
{
    int filter = 0;
    const QString chosen = AskFile(true, &filter);
    if (chosen.isEmpty()) return;
    // filter <= 0 covers both the INI filter and an unknown filter.
    const QString name = SaveAsFileName(chosen, filter <= 0);
    if (!SaveFile(name))
        MsgBox(this, QMessageBox::Warning, name + QStringLiteral(" に書き込みできませんでした。"));
}

void TfrmFavorite::btnCreatePathClick()
{
    // The clipboard's text becomes the path when it names a folder; it is
    // looked at on a thread of its own (it may name a mount that does not
    // answer) and given a moment.
    const QString text = QApplication::clipboard()->text().trimmed();
    auto isFolder = std::make_shared<std::atomic_bool>(false);
    QString path = QStringLiteral("/");
    // Only absolute text is tested. If the check does not finish within the 300 wait, or the text
    // is not a folder, the job is cancelled and "/" is used.
    if (text.startsWith(QLatin1Char('/'))) {
        auto job = FJobs->Start([text, isFolder](const std::atomic_bool &) { *isFolder = IsFolderPath(text); }, {});
        if (FJobs->Wait(job, 300) && *isFolder) path = text;
        else FJobs->Cancel(job);
    }
    // The path doubles as the title.
    InsertItem(path, path);
}
