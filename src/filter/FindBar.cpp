/*
 * Implements the find bar: exclusive mode buttons whose ids are TFindMode values, an editable
 * condition box, and the TFindFilter that the bar installs as the file list's row filter. Mode
 * clicks, condition edits and showing or hiding update FFilter and then call Refresh, which
 * re-filters the list and repaints its viewport. Highlighting is applied in the list's custom-draw
 * signal, not by filtering. Saved conditions are the combo's items, kept in case-insensitive order
 * and rewritten to search.ini on each new save.
 */
#include "filter/FindBar.h"

#include "base/MsgBox.h"
#include "shell/ShellFileItem.h"
#include "shell/ui/ShellListViewEx.h"
#include "util/TextFile.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

namespace {

QToolButton *MakeButton(QWidget *parent, const char *name, const QString &caption, bool checkable)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setText(caption);
    button->setAccessibleName(caption);
    button->setCheckable(checkable);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    button->setAutoRaise(true);
    return button;
}

void SortItems(QComboBox *box)
{
    QStringList items;
    for (int i = 0; i < box->count(); ++i) items.append(box->itemText(i));
    // The stable sort keeps entries equal except for case, such as "abc" and "ABC", in their
    // previous relative order.
    std::stable_sort(items.begin(), items.end(),
                     [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    const QString text = box->currentText();
    // Rebuilding the items would clear the edit text and emit editTextChanged; the blocker stops
    // that reaching the filter, and the text is put back afterwards.
    const QSignalBlocker block(box);
    box->clear();
    box->addItems(items);
    box->setEditText(text);
}

} // namespace

TFindBar::TFindBar(TShellListViewEx *list, const QString &searchIni, QWidget *parent)
    : QWidget(parent), FList(list), FSearchIni(searchIni)
{
    setObjectName(QStringLiteral("pnlSearch"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(2, 1, 2, 1);
    layout->setSpacing(2);
    auto *label = new QLabel(QStringLiteral("検索"), this);
    cmbFind = new QComboBox(this);
    cmbFind->setObjectName(QStringLiteral("cmbFind"));
    cmbFind->setEditable(true);
    // Typed text is never added to the list on Return; only SaveCondition adds items.
    cmbFind->setInsertPolicy(QComboBox::NoInsert);
    cmbFind->setCompleter(nullptr);
    cmbFind->setMinimumContentsLength(24);
    cmbFind->setAccessibleName(QStringLiteral("検索"));
    label->setBuddy(cmbFind);
    tbtnHighLight = MakeButton(this, "tbtnHighLight", QStringLiteral("ハイライト"), true);
    tbtnDisp = MakeButton(this, "tbtnDisp", QStringLiteral("表示"), true);
    tbtnUnDisp = MakeButton(this, "tbtnUnDisp", QStringLiteral("非表示"), true);
    tbtnDispAll = MakeButton(this, "tbtnDispAll", QStringLiteral("全て"), true);
    tbtnSave = MakeButton(this, "tbtnSave", QStringLiteral("検索条件保存"), false);
    tBtnFindClose = MakeButton(this, "tBtnFindClose", QStringLiteral("閉じる"), false);
    FGroup = new QButtonGroup(this);
    FGroup->setExclusive(true);
    FGroup->addButton(tbtnHighLight, int(TFindMode::fmHighLight));
    FGroup->addButton(tbtnDisp, int(TFindMode::fmDisp));
    FGroup->addButton(tbtnUnDisp, int(TFindMode::fmUnDisp));
    FGroup->addButton(tbtnDispAll, int(TFindMode::fmAll));
    // The bar starts with "all" pressed.
    tbtnDispAll->setChecked(true);
    auto *separator = new QFrame(this);
    separator->setFrameShape(QFrame::VLine);
    layout->addWidget(label);
    layout->addWidget(cmbFind, 1);
    for (QToolButton *b : {tbtnHighLight, tbtnDisp, tbtnUnDisp, tbtnDispAll}) layout->addWidget(b);
    layout->addWidget(separator);
    layout->addWidget(tbtnSave);
    layout->addWidget(tBtnFindClose);

    // Start-up: the saved conditions, or an empty one and "*.txt"; the
    // first in sorted order is the condition.
    cmbFind->addItems(ReadListFile(FSearchIni));
    // Used when search.ini yields no conditions.
    if (cmbFind->count() == 0) cmbFind->addItems({QString(), QStringLiteral("*.txt")});
    SortItems(cmbFind);
    // After sorting, the empty string comes first, so by default the condition is empty; for {"",
    // "*.txt"} index 0 is "".
    cmbFind->setCurrentIndex(0);
    cmbFind->setEditText(cmbFind->itemText(0));
    // Set directly because the editTextChanged connection is made only below.
    FFilter.SetCondition(cmbFind->currentText());

    connect(FGroup, &QButtonGroup::idClicked, this, [this](int id) {
        // Skipped while SyncButtons is pressing a button.
        if (FSyncing) return;
        FFilter.SetMode(TFindMode(id));
        Refresh();
    });
    connect(cmbFind, &QComboBox::editTextChanged, this, [this](const QString &text) {
        FFilter.SetCondition(text);
        // In "all" mode the condition has no visible effect, so no refresh; highlight mode
        // refreshes to repaint.
        if (FFilter.Mode() != TFindMode::fmAll) Refresh();
    });
    connect(tbtnSave, &QToolButton::clicked, this, [this] { SaveCondition(); });
    connect(tBtnFindClose, &QToolButton::clicked, this, [this] { SetShown(false); });
    cmbFind->installEventFilter(this);
    // Key presses of an editable combo go to its line edit, so the filter is installed on both.
    if (cmbFind->lineEdit()) cmbFind->lineEdit()->installEventFilter(this);

    // Highlight after the attribute colours (connected earlier).
    connect(FList, &TShellListViewEx::OnCustomDrawItem, this,
            [this](QObject *, int row, TShellListDrawState &state, bool &, bool &) { DrawItem(row, state); });
    // The list keeps FFilter's address; the destructor takes it back.
    FList->FileList()->SetRowFilter(&FFilter);
    hide();
}

TFindBar::~TFindBar()
{
    // Cleared only while the filter is still this bar's, so a filter installed later is left
    // alone.
    if (FList && FList->FileList() && FList->FileList()->RowFilter() == &FFilter)
        FList->FileList()->SetRowFilter(nullptr);
}

void TFindBar::DrawItem(int row, TShellListDrawState &state)
{
    // Same checks as Highlights, repeated so rows are not looked up when nothing can be
    // highlighted.
    if (FFilter.Mode() != TFindMode::fmHighLight || !FFilter.BarVisible() || FFilter.Condition().isEmpty()) return;
    if (TShellFileItem *item = FList->FileList()->FileItem(row))
        if (FFilter.Highlights(item->Caption())) state.BackColor = QColor(0, 255, 255);
}

void TFindBar::SyncButtons()
{
    FSyncing = true;
    if (QAbstractButton *b = FGroup->button(int(FFilter.Mode()))) b->setChecked(true);
    FSyncing = false;
}

void TFindBar::SetMode(TFindMode mode)
{
    FFilter.SetMode(mode);
    SyncButtons();
    Refresh();
}

QString TFindBar::Condition() const
{
    return cmbFind->currentText();
}

void TFindBar::SetCondition(const QString &condition)
{
    cmbFind->setEditText(condition);
    FFilter.SetCondition(condition);
}

void TFindBar::Toggle()
{
    if (IsShown()) {
        SetShown(false);
        return;
    }
    // Opening always resets the mode to "all", so the rows stay unfiltered until a mode is chosen.
    FFilter.SetMode(TFindMode::fmAll);
    SyncButtons();
    SetShown(true);
    cmbFind->setFocus();
}

void TFindBar::SetShown(bool shown)
{
    FFilter.SetBarVisible(shown);
    setVisible(shown);
    // Focus goes back to the list only when it was inside the bar, so it is not left on a hidden
    // widget.
    if (!shown && FList && (hasFocus() || isAncestorOf(QApplication::focusWidget()))) FList->setFocus();
    Refresh();
    // Emitted on every call, even when the state did not change.
    Q_EMIT shownChanged(shown);
}

QStringList TFindBar::SavedConditions() const
{
    QStringList items;
    for (int i = 0; i < cmbFind->count(); ++i) items.append(cmbFind->itemText(i));
    return items;
}

bool TFindBar::SaveCondition()
{
    const QString condition = Condition();
    // An empty condition counts as success without writing anything.
    if (condition.isEmpty()) return true;
    const QStringList items = SavedConditions();
    for (const QString &item : items)
        if (item.compare(condition, Qt::CaseInsensitive) == 0) return true;
    cmbFind->addItem(condition);
    SortItems(cmbFind);
    // The whole sorted list is rewritten; when writing fails, the new item still stays in the box.
    if (!WriteListFile(FSearchIni, SavedConditions())) {
        MsgBox(window(), QMessageBox::Warning, FSearchIni + QStringLiteral("\r\nに書き込みできませんでした"));
        return false;
    }
    return true;
}

void TFindBar::Refresh()
{
    if (!FList) return;
    FList->FileList()->Refilter();
    if (QAbstractItemView *view = FList->ItemView()) view->viewport()->update();
}

bool TFindBar::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            // Return steps the mode through highlight, show, hide and all, then back to highlight;
            // the event is consumed so the combo does not act on it.
            SetMode(NextFindMode(FFilter.Mode()));
            return true;
        }
        if (key->key() == Qt::Key_Escape) {
            // Escape hides the bar and is consumed, so it does not reach the enclosing window.
            SetShown(false);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
