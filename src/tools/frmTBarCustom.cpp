/*
 * Builds the toolbar customisation dialog: a tree of the given menu bar's named actions on the
 * left and the toolbar rows read from the toolbar file on the right. Each tree item keeps its
 * action's object name in Qt::UserRole. Each row keeps its visible caption in colCaption and that
 * name in the hidden colName, and a separator is a row with caption "-" and an empty name. The
 * buttons, menu actions and double-click all edit only the right-hand list. Nothing is written
 * until OK, which saves Rows() with WriteToolBarFile and closes with accept() only if that
 * succeeds; callers then read CustomToolBar() and Rows().
 */
#include "tools/frmTBarCustom.h"

#include "base/MsgBox.h"

#include <QAction>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Column indices of ListView rows: colCaption is shown and may be renamed, and colName holds the
// action's object name, hidden by the constructor.
enum { colCaption, colName };

// "新規タブ(&N)" -> "新規タブ"; "&" mnemonics and a trailing "..." go too.
QString TreeCaption(const QString &caption)
{
    QString text = caption;
    // Everything from the first "(" on is dropped, not only a trailing mnemonic, so "A(B)C"
    // becomes "A".
    const qsizetype paren = text.indexOf(u'(');
    if (paren >= 0) text = text.left(paren);
    if (text.endsWith(QLatin1String("..."))) text.chop(3);
    text.remove(u'&');
    return text;
}

} // namespace

TfrmTBarCustom::TfrmTBarCustom(const QMenuBar *menuBar, const QString &toolBarFile, bool customToolBar, QWidget *parent)
    : QDialog(parent), FToolBarFile(toolBarFile)
{
    setObjectName(QStringLiteral("frmTBarCustom"));
    setWindowTitle(QStringLiteral("ツールバーのカスタマイズ"));

    auto *menu = new QMenuBar(this);
    QMenu *file = menu->addMenu(QStringLiteral("ファイル(&F)"));
    mnuFileReName = file->addAction(QStringLiteral("名前の変更(&M)"));
    mnuFileReName->setObjectName(QStringLiteral("mnuFileReName"));
    mnuFileReName->setShortcut(QKeySequence(Qt::Key_F2));
    mnuFileClose = file->addAction(QStringLiteral("終了(&X)"));
    mnuFileClose->setObjectName(QStringLiteral("mnuFileClose"));
    QMenu *edit = menu->addMenu(QStringLiteral("編集(&E)"));
    mnuEditUp = edit->addAction(QStringLiteral("上へ(&U)"));
    mnuEditUp->setObjectName(QStringLiteral("mnuEditUp"));
    mnuEditUp->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Up));
    mnuEditDown = edit->addAction(QStringLiteral("下へ(&D)"));
    mnuEditDown->setObjectName(QStringLiteral("mnuEditDown"));
    mnuEditDown->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Down));
    mnuEditClear = edit->addAction(QStringLiteral("リストのクリア(&C)"));
    mnuEditClear->setObjectName(QStringLiteral("mnuEditClear"));
    QMenu *setting = menu->addMenu(QStringLiteral("設定(&S)"));
    // Unchecked by default, so btnAddClick skips actions already in the list; it reads the check
    // state on every click.
    mnuSettingOpt = setting->addAction(QStringLiteral("同じメニューの追加を許可する"));
    mnuSettingOpt->setObjectName(QStringLiteral("mnuSettingOpt"));
    mnuSettingOpt->setCheckable(true);
    // The dialog's keys work wherever its focus is.
    for (QAction *a : {mnuFileReName, mnuEditUp, mnuEditDown}) a->setShortcutContext(Qt::WindowShortcut);
    addActions({mnuFileReName, mnuEditUp, mnuEditDown});

    Tree = new QTreeWidget(this);
    Tree->setObjectName(QStringLiteral("Tree"));
    Tree->setAccessibleName(QStringLiteral("メニュー"));
    Tree->setHeaderHidden(true);
    Tree->setSelectionMode(QAbstractItemView::ExtendedSelection);
    Tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // A null menu bar leaves the tree empty while the dialog still works on the rows from the
    // file.
    FillTree(menuBar ? menuBar->actions() : QList<QAction *>(), nullptr);

    ListView = new QTreeWidget(this);
    ListView->setObjectName(QStringLiteral("ListView"));
    ListView->setAccessibleName(QStringLiteral("ツールバーに表示する文字列"));
    ListView->setRootIsDecorated(false);
    ListView->setColumnCount(2);
    ListView->setHeaderLabels({QStringLiteral("ツールバーに表示する文字列"), QStringLiteral("名前")});
    ListView->setColumnHidden(colName, true);
    ListView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // No edit triggers, so a row's caption can change only through mnuFileReName, which calls
    // editItem on the flag set by MakeRow.
    ListView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Rows appear in file order, each built by MakeRow so it can be renamed later.
    for (const TToolBarRow &row : ReadToolBarFile(toolBarFile))
        ListView->addTopLevelItem(MakeRow(row.Caption, row.Name));

    auto button = [this](const char *name, const char *caption) {
        auto *b = new QPushButton(QString::fromUtf8(caption), this);
        b->setObjectName(QString::fromLatin1(name));
        // With auto-default off, a focused button does not take over Enter, which stays with btnOK
        // as the default button.
        b->setAutoDefault(false);
        return b;
    };
    btnAdd = button("btnAdd", "→");
    btnAdd->setAccessibleName(QStringLiteral("追加"));
    btnInsertSep = button("btnInsertSep", "セパレータ");
    btnDelete = button("btnDelete", "削除");
    btnUP = button("btnUP", "↑");
    btnUP->setAccessibleName(QStringLiteral("上へ"));
    btnDown = button("btnDown", "↓");
    btnDown->setAccessibleName(QStringLiteral("下へ"));
    chkCustomToolBar = new QCheckBox(QStringLiteral("カスタムツールバーを使用する"), this);
    chkCustomToolBar->setObjectName(QStringLiteral("chkCustomToolBar"));
    chkCustomToolBar->setChecked(customToolBar);
    btnOK = button("btnOK", "OK");
    btnOK->setDefault(true);
    btnCancel = button("btnCancel", "キャンセル");

    auto *middle = new QVBoxLayout;
    middle->addStretch();
    middle->addWidget(btnAdd);
    middle->addWidget(btnInsertSep);
    middle->addWidget(btnDelete);
    middle->addStretch();
    auto *right = new QVBoxLayout;
    right->addStretch();
    right->addWidget(btnUP);
    right->addWidget(btnDown);
    right->addStretch();
    auto *lists = new QHBoxLayout;
    lists->addWidget(Tree, 1);
    lists->addLayout(middle);
    lists->addWidget(ListView, 1);
    lists->addLayout(right);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(chkCustomToolBar);
    bottom->addStretch();
    bottom->addWidget(btnOK);
    bottom->addWidget(btnCancel);
    auto *layout = new QVBoxLayout(this);
    layout->setMenuBar(menu);
    layout->addLayout(lists, 1);
    layout->addLayout(bottom);

    connect(btnAdd, &QPushButton::clicked, this, &TfrmTBarCustom::btnAddClick);
    connect(btnInsertSep, &QPushButton::clicked, this, &TfrmTBarCustom::btnInsertSepClick);
    connect(btnDelete, &QPushButton::clicked, this, &TfrmTBarCustom::btnDeleteClick);
    connect(btnUP, &QPushButton::clicked, this, [this] { MoveSelected(-1); });
    connect(btnDown, &QPushButton::clicked, this, [this] { MoveSelected(1); });
    connect(mnuEditUp, &QAction::triggered, this, [this] { MoveSelected(-1); });
    connect(mnuEditDown, &QAction::triggered, this, [this] { MoveSelected(1); });
    connect(mnuEditClear, &QAction::triggered, this, &TfrmTBarCustom::mnuEditClearClick);
    connect(mnuFileReName, &QAction::triggered, this, [this] {
        // Only the caption column is edited; the hidden name stays, so the row still refers to the
        // same action.
        if (QTreeWidgetItem *row = ListView->currentItem()) ListView->editItem(row, colCaption);
    });
    connect(mnuFileClose, &QAction::triggered, this, &QDialog::reject);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnOK, &QPushButton::clicked, this, &TfrmTBarCustom::btnOKClick);
    // Only a leaf starts an add, and btnAddClick then adds every selected leaf, not only the one
    // clicked.
    connect(Tree, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem *item) {
        if (item->childCount() == 0) btnAddClick();
    });
    resize(640, 460);
}

void TfrmTBarCustom::FillTree(const QList<QAction *> &items, QTreeWidgetItem *parent)
{
    for (QAction *item : items) {
        const QString caption = TreeCaption(item->text());
        // An action with no object name could not be stored as a row name, so it is skipped along
        // with separators and "-" captions.
        if (item->objectName().isEmpty() || item->isSeparator() || caption == QLatin1String("-")) continue;
        auto *node = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(Tree);
        node->setText(0, caption);
        node->setData(0, Qt::UserRole, item->objectName());
        node->setToolTip(0, item->objectName());
        // Submenus recurse with the new node as parent, so the tree mirrors the menu nesting; a
        // node with children cannot be added by btnAddClick.
        if (QMenu *sub = item->menu()) FillTree(sub->actions(), node);
    }
}

QTreeWidgetItem *TfrmTBarCustom::MakeRow(const QString &caption, const QString &name)
{
    auto *row = new QTreeWidgetItem;
    row->setText(colCaption, caption);
    row->setText(colName, name);
    // ItemIsEditable is required for the editItem call behind mnuFileReName to open an editor.
    row->setFlags(row->flags() | Qt::ItemIsEditable);
    return row;
}

bool TfrmTBarCustom::CustomToolBar() const
{
    return chkCustomToolBar->isChecked();
}

QList<TToolBarRow> TfrmTBarCustom::Rows() const
{
    QList<TToolBarRow> rows;
    for (int i = 0; i < ListView->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *row = ListView->topLevelItem(i);
        // The list is read top to bottom, so the saved order is the order shown.
        rows.append({row->text(colName), row->text(colCaption)});
    }
    return rows;
}

void TfrmTBarCustom::btnAddClick()
{
    const QList<QTreeWidgetItem *> selected = Tree->selectedItems();
    // Selected items are appended in the reverse of the order selectedItems returns them.
    for (auto it = selected.crbegin(); it != selected.crend(); ++it) {
        QTreeWidgetItem *node = *it;
        // A node with children stands for a submenu and never becomes a row.
        if (node->childCount() > 0) continue;
        const QString name = node->data(0, Qt::UserRole).toString();
        // Duplicates are found by an exact match on the hidden name, so rows added earlier in this
        // same loop count too; separators have an empty name and never match an action.
        if (!mnuSettingOpt->isChecked() && !ListView->findItems(name, Qt::MatchExactly, colName).isEmpty()) continue;
        ListView->addTopLevelItem(MakeRow(node->text(0), name));
    }
}

void TfrmTBarCustom::btnInsertSepClick()
{
    QList<QTreeWidgetItem *> selected = ListView->selectedItems();
    int at = ListView->topLevelItemCount() - 1;
    // The separator goes before the first item in the selection list; with no selection it goes
    // before the last row.
    if (!selected.isEmpty()) at = ListView->indexOfTopLevelItem(selected.first());
    // On an empty list at is -1, and qMax turns that into index 0.
    ListView->insertTopLevelItem(qMax(0, at), MakeRow(QStringLiteral("-"), QString()));
}

void TfrmTBarCustom::btnDeleteClick()
{
    // Deleting a QTreeWidgetItem removes it from its widget, so this drops every selected row at
    // once.
    qDeleteAll(ListView->selectedItems());
}

void TfrmTBarCustom::MoveSelected(int step)
{
    const int count = ListView->topLevelItemCount();
    // Walk against the direction of the move, so each row passes one
    // unselected neighbour at most.
    for (int k = 0; k < count; ++k) {
        // For step -1 rows are visited top to bottom, for +1 bottom to top; e.g. A, B*, C*, D
        // moved up gives B*, A, C*, D and then B*, C*, A, D.
        const int i = step < 0 ? k : count - 1 - k;
        QTreeWidgetItem *row = ListView->topLevelItem(i);
        const int j = i + step;
        // A row already at the edge, or whose target neighbour is selected, stays, so A*, B* moved
        // up is unchanged and a block never breaks apart.
        if (!row->isSelected() || j < 0 || j >= count || ListView->topLevelItem(j)->isSelected()) continue;
        QTreeWidgetItem *taken = ListView->takeTopLevelItem(i);
        ListView->insertTopLevelItem(j, taken);
        // The row is reselected after being taken out and put back, so a repeated press moves the
        // same rows again.
        taken->setSelected(true);
    }
}

void TfrmTBarCustom::mnuEditClearClick()
{
    // Only an explicit Yes empties the list; nothing is written until OK.
    if (MsgBox(this, QMessageBox::Question, QStringLiteral("クリアします。よろしいですか？"),
               QMessageBox::Yes | QMessageBox::No)
        == QMessageBox::Yes)
        ListView->clear();
}

void TfrmTBarCustom::btnOKClick()
{
    // With the box unchecked the user must confirm; any answer but Yes returns with the dialog
    // still open.
    if (!chkCustomToolBar->isChecked()
        && MsgBox(this, QMessageBox::Question,
                  QStringLiteral(
                      "カスタムツールバーを使用するにチェックしなければ、カスタムツールバーを使用できません。\r\n"
                      "よろしいですか？"),
                  QMessageBox::Yes | QMessageBox::No)
               != QMessageBox::Yes)
        return;
    // A failed write shows a warning and keeps the dialog open, so the edited rows are not lost;
    // accept() runs only after a successful write.
    if (!WriteToolBarFile(FToolBarFile, Rows())) {
        MsgBox(this, QMessageBox::Warning, FToolBarFile + QStringLiteral("\r\nに書き込みできませんでした"));
        return;
    }
    accept();
}
