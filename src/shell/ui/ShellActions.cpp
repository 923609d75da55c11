/*
 * Implements menu and toolbar actions whose enabled and checked state follows the list they act
 * on. Each action finds its target through Target(), applies its subclass rule in UpdateTarget,
 * and runs ExecuteTarget when triggered. Update runs again on focus changes, on clipboard changes
 * and, through Watch, on the selection and list signals of the current file list. File actions
 * accept only a TShellListViewEx; list-view actions also accept a plain item view outside it.
 * CreateShellAction maps the main window's action names to these classes.
 */
#include "shell/ui/ShellActions.h"

#include "shell/ui/ShellClipboard.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QItemSelectionModel>
#include <QTreeView>

// ---- base ------------------------------------------------------------------------

TShellActionBase::TShellActionBase(QObject *parent) : QAction(parent)
{
    // Triggering runs Execute, which looks up the target at the moment of the trigger rather than
    // using one remembered earlier.
    connect(this, &QAction::triggered, this, &TShellActionBase::Execute);
    // A focus change moves the default target and a clipboard change decides Paste, so both re-run
    // the rule of every action.
    connect(qApp, &QApplication::focusChanged, this, &TShellActionBase::Update);
    connect(QApplication::clipboard(), &QClipboard::dataChanged, this, &TShellActionBase::Update);
}

void TShellActionBase::SetControl(QWidget *control)
{
    // A fixed control overrides the focus search; passing nullptr returns to the search.
    FControl = control;
    Update();
}

QWidget *TShellActionBase::Target() const
{
    // A fixed control that the subclass does not handle gives no target, so the action stays
    // disabled; the focus and window search below is not tried.
    if (FControl) return HandlesTarget(FControl) ? FControl.data() : nullptr;
    // The focused control (or the one holding the focused editor) first.
    for (QWidget *w = QApplication::focusWidget(); w; w = w->parentWidget())
        if (HandlesTarget(w)) return w;
    // Then any visible one of the action's window.
    QObject *owner = parent();
    while (owner && !owner->isWidgetType()) owner = owner->parent();
    // The first widget among the action's ancestors gives the window. An action with no widget
    // ancestor has no fallback target.
    if (!owner) return nullptr;
    QWidget *window = static_cast<QWidget *>(owner)->window();
    // Children are checked in findChildren order, so with several visible lists the first one
    // found wins.
    for (QWidget *w : window->findChildren<QWidget *>())
        if (w->isVisible() && HandlesTarget(w)) return w;
    return nullptr;
}

void TShellActionBase::Watch(QWidget *control)
{
    // Reconnecting only on a change keeps a list's signals from being connected to this action
    // twice.
    if (control == FWatched) return;
    // This drops every connection from the old control to this action, not just the two made
    // below.
    if (FWatched) disconnect(FWatched, nullptr, this, nullptr);
    FWatched = control;
    // A plain item view becomes the watched control as well, but no signals are connected for it.
    // Its selection changes reach the action only through the next focus or clipboard change.
    if (auto *list = qobject_cast<TShellListViewEx *>(control)) {
        connect(list, &TShellListViewEx::OnShSelChange, this, &TShellActionBase::Update);
        connect(list, &TShellListViewEx::OnShListChange, this, &TShellActionBase::Update);
    }
}

void TShellActionBase::Update()
{
    // Watching follows the target, so the action hears the list it currently acts on.
    QWidget *target = Target();
    Watch(target);
    if (target) UpdateTarget(target);
    else setEnabled(false);
}

void TShellActionBase::Execute()
{
    // Executing can change the selection, the style or the list, so the rule is applied again at
    // once.
    if (QWidget *target = Target()) ExecuteTarget(target);
    Update();
}

void TShellActionBase::SetHints(const QString &hints)
{
    // Without '|', indexOf gives -1: left(-1) and mid(0) then both return the whole text, and tool
    // tip and status tip match. "A|B" gives "A" and "B"; "A" gives "A" for both.
    const qsizetype bar = hints.indexOf(u'|');
    setToolTip(hints.left(bar));
    setStatusTip(hints.mid(bar + 1));
}

// ---- file actions ------------------------------------------------------------------

bool TShellFileAction::HandlesTarget(QWidget *target) const
{
    return qobject_cast<TShellListViewEx *>(target) != nullptr;
}

TShellListViewEx *TShellFileAction::List(QWidget *target)
{
    return qobject_cast<TShellListViewEx *>(target);
}

TShellFileCommandAction::TShellFileCommandAction(TShInvokeCommand command, const QString &caption, const QString &hints,
                                                 QObject *parent)
    : TShellFileAction(parent), FCommand(command)
{
    setText(caption);
    SetHints(hints);
    // Stays disabled until the first Update finds a target.
    setEnabled(false);
}

void TShellFileCommandAction::UpdateTarget(QWidget *target)
{
    TShellListViewEx *list = List(target);
    switch (FCommand) {
    // Paste needs a folder on disk and files on the clipboard. Delete also needs that no name is
    // being edited. Every other command needs a selection.
    case icPaste: setEnabled(list->FileList()->HasFileSystemPath() && ClipboardHasFiles()); break;
    case icDelete: setEnabled(list->SelectionModel()->hasSelection() && !list->IsEditing()); break;
    default: setEnabled(list->SelectionModel()->hasSelection()); break;
    }
}

void TShellFileCommandAction::ExecuteTarget(QWidget *target)
{
    // The repaint happens only when InvokeCommand reports success and the command was a cut.
    TShellListViewEx *list = List(target);
    // Cut rows are drawn ghosted at once.
    if (list->InvokeCommand(FCommand) && FCommand == icCut) list->Repaint();
}

TShellFileCut::TShellFileCut(QObject *parent)
    : TShellFileCommandAction(icCut, QStringLiteral("切り取り(&T)"),
                              QStringLiteral("切り取り|選択されたオブジェクトを削除し、クリップボードにコピーします。"),
                              parent)
{}

TShellFileCopy::TShellFileCopy(QObject *parent)
    : TShellFileCommandAction(icCopy, QStringLiteral("コピー(&C)"),
                              QStringLiteral("コピー|選択されたオブジェクトをクリップボードにコピーします。"
                                             "新しい位置に挿入するには [貼り付け] を選んでください。"),
                              parent)
{}

TShellFilePaste::TShellFilePaste(QObject *parent)
    : TShellFileCommandAction(
        icPaste, QStringLiteral("貼り付け(&P)"),
        QStringLiteral("貼り付け|コピーしたまたは切り取ったオブジェクトを、選択された位置に貼り付けます。"), parent)
{}

TShellFileDelete::TShellFileDelete(QObject *parent)
    : TShellFileCommandAction(icDelete, QStringLiteral("削除(&D)"),
                              QStringLiteral("削除|選択されたオブジェクトを削除します。"), parent)
{}

TShellFileProperty::TShellFileProperty(QObject *parent)
    : TShellFileCommandAction(icProperty, QStringLiteral("プロパティ(&R)"),
                              QStringLiteral("プロパティ|選択されたオブジェクトのプロパティを表示します。"), parent)
{}

// ---- sort actions ------------------------------------------------------------------

TShellFileSortAction::TShellFileSortAction(THeaderCaption column, const QString &caption, const QString &hints,
                                           QObject *parent)
    : TShellFileAction(parent), FColumn(column)
{
    setText(caption);
    SetHints(hints);
}

void TShellFileSortAction::UpdateTarget(QWidget *target)
{
    // Sizes, types and dates mean something only for a folder on disk.
    setEnabled(FColumn == hcName || List(target)->FileList()->HasFileSystemPath());
}

void TShellFileSortAction::ExecuteTarget(QWidget *target)
{
    List(target)->Sort(FColumn, true);
}

TShellFileSortByName::TShellFileSortByName(QObject *parent)
    : TShellFileSortAction(hcName, QStringLiteral("名前順(&N)"),
                           QStringLiteral("名前順|オブジェクトを名前順に並び替えます。"), parent)
{}

TShellFileSortBySize::TShellFileSortBySize(QObject *parent)
    : TShellFileSortAction(hcSize, QStringLiteral("サイズ順(&Z)"),
                           QStringLiteral("サイズ順|オブジェクトをサイズ順に並び替えます。"), parent)
{}

TShellFileSortByType::TShellFileSortByType(QObject *parent)
    : TShellFileSortAction(hcType, QStringLiteral("種類順(&N)"),
                           QStringLiteral("種類順|オブジェクトを種類順に並び替えます。"), parent)
{}

TShellFileSortByLastWrite::TShellFileSortByLastWrite(QObject *parent)
    : TShellFileSortAction(hcLastWrite, QStringLiteral("日付順(&D)"),
                           QStringLiteral("日付順|オブジェクトを日付順に並び替えます。"), parent)
{}

// ---- list view actions -------------------------------------------------------------

namespace {

// An item view that is a list of its own (not the inside of the file list,
// which the file list itself stands for).
QAbstractItemView *PlainListView(QWidget *target)
{
    // Rejects non-item views, any QTreeView or subclass, and views lacking a model or selection
    // model. It also rejects any view nested at any depth inside a TShellListViewEx.
    auto *view = qobject_cast<QAbstractItemView *>(target);
    // Trees are no lists.
    if (!view || qobject_cast<QTreeView *>(view) || !view->selectionModel() || !view->model()) return nullptr;
    for (QWidget *w = view->parentWidget(); w; w = w->parentWidget())
        if (qobject_cast<TShellListViewEx *>(w)) return nullptr;
    return view;
}

} // namespace

bool TListViewAction::HandlesTarget(QWidget *target) const
{
    // Because the inner view of a file list does not qualify, focus inside a file list reaches the
    // file list itself as Target walks up the parents.
    return qobject_cast<TShellListViewEx *>(target) || PlainListView(target);
}

TViewStyleAction::TViewStyleAction(TViewStyle style, const QString &caption, const QString &hints, QObject *parent)
    : TListViewAction(parent), FStyle(style)
{
    setText(caption);
    SetHints(hints);
    setCheckable(true);
}

void TViewStyleAction::UpdateTarget(QWidget *target)
{
    // A plain item view has no view styles, so for it the action is disabled and unchecked.
    auto *list = qobject_cast<TShellListViewEx *>(target);
    setEnabled(list != nullptr);
    setChecked(list && list->ViewStyle() == FStyle);
}

void TViewStyleAction::ExecuteTarget(QWidget *target)
{
    if (auto *list = qobject_cast<TShellListViewEx *>(target)) list->SetViewStyle(FStyle);
    // Triggering toggles the check mark; the style decides it.
    UpdateTarget(target);
}

TLargeIcon::TLargeIcon(QObject *parent)
    : TViewStyleAction(vsIcon, QStringLiteral("大きいアイコン(&G)"),
                       QStringLiteral("大きいアイコン|オブジェクトを大きいアイコンで表示します。"), parent)
{}

TIconSmall::TIconSmall(QObject *parent)
    : TViewStyleAction(vsSmallIcon, QStringLiteral("小さいアイコン(&M)"),
                       QStringLiteral("小さいアイコン|オブジェクトを小さいアイコンで表示します。"), parent)
{}

TListIcon::TListIcon(QObject *parent)
    : TViewStyleAction(vsList, QStringLiteral("一覧(&L)"), QStringLiteral("一覧|オブジェクトを一覧表示します。"),
                       parent)
{}

TReportIcon::TReportIcon(QObject *parent)
    : TViewStyleAction(vsReport, QStringLiteral("詳細(&D)"),
                       QStringLiteral("詳細|ウインドウ内の各オブジェクトの情報を表示します。"), parent)
{}

TSwitchViewStyle::TSwitchViewStyle(QObject *parent) : TListViewAction(parent)
{
    setText(QStringLiteral("表示"));
}

void TSwitchViewStyle::ExecuteTarget(QWidget *target)
{
    // Adds one to the style's enum value modulo 4, wrapping from the fourth value back to the
    // first. A plain item view is left unchanged.
    if (auto *list = qobject_cast<TShellListViewEx *>(target))
        list->SetViewStyle(TViewStyle((list->ViewStyle() + 1) % 4));
}

TSelectAllItem::TSelectAllItem(QObject *parent) : TListViewAction(parent)
{
    setText(QStringLiteral("すべて選択(&A)"));
    SetHints(QStringLiteral("すべて選択|ウインドウ内のすべてのオブジェクトを選択します。"));
}

void TSelectAllItem::ExecuteTarget(QWidget *target)
{
    if (auto *list = qobject_cast<TShellListViewEx *>(target)) {
        // An empty file list gets no selection call. In both branches the list takes the focus.
        if (list->FileList()->Count() > 0) list->SetAllRowsSelected(true);
        list->setFocus();
    } else if (QAbstractItemView *view = PlainListView(target)) {
        // selectAll runs only where several rows may be selected. In single or no-selection modes
        // the view's selection stays as it was.
        if (view->selectionMode() == QAbstractItemView::MultiSelection
            || view->selectionMode() == QAbstractItemView::ExtendedSelection)
            view->selectAll();
        view->setFocus();
    }
}

TReverseSelectedItem::TReverseSelectedItem(QObject *parent) : TListViewAction(parent)
{
    setText(QStringLiteral("選択の切り替え(&I)"));
    SetHints(QStringLiteral("選択の切り替え|選択されているオブジェクトと選択されていないオブジェクトを切り替えます。"));
}

void TReverseSelectedItem::ExecuteTarget(QWidget *target)
{
    if (auto *list = qobject_cast<TShellListViewEx *>(target)) {
        list->InvertSelection();
        list->setFocus();
    } else if (QAbstractItemView *view = PlainListView(target)) {
        // Other lists: each row's selection is toggled.
        QItemSelectionModel *selection = view->selectionModel();
        const QAbstractItemModel *model = view->model();
        // Only rows directly under the view's root index are toggled. Each toggle goes through the
        // row's column-0 index with Rows, so the whole row flips; nested children are untouched.
        for (int row = 0; row < model->rowCount(view->rootIndex()); ++row)
            selection->select(model->index(row, 0, view->rootIndex()),
                              QItemSelectionModel::Toggle | QItemSelectionModel::Rows);
        view->setFocus();
    }
}

// ---- creation --------------------------------------------------------------------

TShellActionBase *CreateShellAction(const QString &name, QObject *parent)
{
    // Maps each base name to a factory; the table is built once and scanned in order.
    static const struct
    {
        const char *name;
        TShellActionBase *(*make)(QObject *);
    } kClasses[] = {
        {"ShellFileCut", [](QObject *p) -> TShellActionBase * { return new TShellFileCut(p); }},
        {"ShellFileCopy", [](QObject *p) -> TShellActionBase * { return new TShellFileCopy(p); }},
        {"ShellFilePaste", [](QObject *p) -> TShellActionBase * { return new TShellFilePaste(p); }},
        {"ShellFileDelete", [](QObject *p) -> TShellActionBase * { return new TShellFileDelete(p); }},
        {"ShellFileProperty", [](QObject *p) -> TShellActionBase * { return new TShellFileProperty(p); }},
        {"ShellFileSortByName", [](QObject *p) -> TShellActionBase * { return new TShellFileSortByName(p); }},
        {"ShellFileSortBySize", [](QObject *p) -> TShellActionBase * { return new TShellFileSortBySize(p); }},
        {"ShellFileSortByType", [](QObject *p) -> TShellActionBase * { return new TShellFileSortByType(p); }},
        {"ShellFileSortByLastWrite", [](QObject *p) -> TShellActionBase * { return new TShellFileSortByLastWrite(p); }},
        {"LargeIcon", [](QObject *p) -> TShellActionBase * { return new TLargeIcon(p); }},
        {"IconSmall", [](QObject *p) -> TShellActionBase * { return new TIconSmall(p); }},
        {"ListIcon", [](QObject *p) -> TShellActionBase * { return new TListIcon(p); }},
        {"ReportIcon", [](QObject *p) -> TShellActionBase * { return new TReportIcon(p); }},
        {"SwitchViewStyle", [](QObject *p) -> TShellActionBase * { return new TSwitchViewStyle(p); }},
        {"SelectAllItem", [](QObject *p) -> TShellActionBase * { return new TSelectAllItem(p); }},
        {"ReverseSelectedItem", [](QObject *p) -> TShellActionBase * { return new TReverseSelectedItem(p); }},
    };
    QString base = name;
    while (!base.isEmpty() && base.back().isDigit()) base.chop(1);
    for (const auto &c : kClasses) {
        if (base != QLatin1String(c.name)) continue;
        TShellActionBase *action = c.make(parent);
        // The object keeps the full name with its digits, the name it was asked for.
        action->setObjectName(name);
        return action;
    }
    // An unknown name creates nothing.
    return nullptr;
}

void UpdateShellActions(QObject *owner)
{
    // Direct children only: this runs on focus changes, also while a
    // dialog of the owner is being taken down.
    for (TShellActionBase *action : owner->findChildren<TShellActionBase *>(Qt::FindDirectChildrenOnly))
        action->Update();
}
