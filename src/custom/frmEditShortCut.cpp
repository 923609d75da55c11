/*
 * A modal dialog that lists each given command with its key text and lets the user edit, capture,
 * clear, sort, save and load those keys before writing ShortCut.ini on OK. FillRows builds the
 * rows from the command list. Clicking a row, or Up/Down on the list, loads its key into the
 * editor (LoadRowIntoEditor). Changing the editor writes the key back at once through s_Quick. The
 * m_loading flag keeps programmatic editor changes from writing back. An application-wide event
 * filter routes key presses and releases of this window through eventFilter and HandleKeyRelease,
 * which can capture a typed key into the editor.
 */
#include "custom/frmEditShortCut.h"

#include "base/MsgBox.h"
#include "custom/CommandSet.h"
#include "custom/ReportList.h"
#include "util/IniFile.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Lives at namespace scope, so every dialog created during the run shares it; ColumnClick updates
// it through a pointer and ResetSortState puts it back to 0.
int g_sortState = 0; // kept for the whole run, as the user left it

// The filters are split at ";;" and counted from 1, so the second entry is the one SaveFileNameFor
// maps to the ".Key" extension.
const char *const kFilter = "ﾃｷｽﾄ(*.txt);;ｷｰ(*.Key);;全てのファイル(*)";

} // namespace

TfrmEditShortCut::TfrmEditShortCut(QWidget *parent, const QList<QAction *> &commands,
                                   std::function<int(const QAction *)> shortCutOf, const QString &baseDir,
                                   bool shortCutOn)
    : QDialog(parent), m_commands(commands), m_shortCutOf(std::move(shortCutOf)), m_baseDir(baseDir)
{
    setObjectName(QStringLiteral("frmEditShortCut"));
    setWindowTitle(QStringLiteral("キー割り当て変更"));
    setModal(true);
    BuildControls();
    // Only the width follows the layout's hint; the height is fixed at 600 so the list shows many
    // rows.
    resize(sizeHint().width(), 600);
    // Set after BuildControls because the check box does not exist before it.
    chkShortCut->setChecked(shortCutOn);
    FillRows();

    // The filter index is reported 1-based to match SaveFileNameFor; a filter that is not found
    // gives indexOf -1, hence index 0, which later yields ".txt".
    ChooseSaveFile = [this](QString *path, int *filterIndex) {
        QFileDialog dialog(this, QString(), m_baseDir);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        const QStringList filters = QString::fromUtf8(kFilter).split(QStringLiteral(";;"));
        dialog.setNameFilters(filters);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
        *path = dialog.selectedFiles().constFirst();
        *filterIndex = int(filters.indexOf(dialog.selectedNameFilter())) + 1;
        return true;
    };
    ChooseOpenFile = [this](QString *path) {
        *path = QFileDialog::getOpenFileName(this, QString(), m_baseDir, QString::fromUtf8(kFilter));
        return !path->isEmpty();
    };

    // The window sees every key before its controls.
    qApp->installEventFilter(this);
}

TfrmEditShortCut::~TfrmEditShortCut()
{
    qApp->removeEventFilter(this);
}

void TfrmEditShortCut::BuildControls()
{
    auto *layout = new QVBoxLayout(this);

    MainMenu = new QMenuBar(this);
    QMenu *file = MainMenu->addMenu(QStringLiteral("ﾌｧｲﾙ(&F)"));
    file->setObjectName(QStringLiteral("mnuFile"));
    mnuFileSave = file->addAction(QStringLiteral("名前を付けて保存(&S)"), this, &TfrmEditShortCut::mnuFileSaveClick);
    mnuFileSave->setObjectName(QStringLiteral("mnuFileSave"));
    mnuFileLoad = file->addAction(QStringLiteral("ﾌｧｲﾙから読込(&L)"), this, &TfrmEditShortCut::mnuFileLoadClick);
    mnuFileLoad->setObjectName(QStringLiteral("mnuFileLoad"));
    file->addSeparator();
    mnuFileExit = file->addAction(QStringLiteral("終了(&X)"), this, &QDialog::reject);
    mnuFileExit->setObjectName(QStringLiteral("mnuFileExit"));
    QMenu *edit = MainMenu->addMenu(QStringLiteral("編集(&E)"));
    edit->setObjectName(QStringLiteral("mnuEdit"));
    mnuEditClear = edit->addAction(QStringLiteral("ショートカットキーを全てクリア(&C)"), this,
                                   &TfrmEditShortCut::mnuEditClearClick);
    mnuEditClear->setObjectName(QStringLiteral("mnuEditClear"));
    mnuEditReLoad =
        edit->addAction(QStringLiteral("最初からやり直し(&R)"), this, &TfrmEditShortCut::mnuEditReLoadClick);
    mnuEditReLoad->setObjectName(QStringLiteral("mnuEditReLoad"));
    // Changes always reach the row at once; the item stays for its name.
    mnuEditQuick = edit->addAction(QStringLiteral("変更ボタンを押さなくても反映させる(&O)"));
    mnuEditQuick->setObjectName(QStringLiteral("mnuEditQuick"));
    mnuEditQuick->setCheckable(true);
    mnuEditQuick->setChecked(true);
    mnuEditQuick->setVisible(false);
    layout->setMenuBar(MainMenu);

    // Column order must match the colNumber..colName enum, since every row access goes by those
    // indices.
    ListViewKey = new TReportList(
        {QStringLiteral("番号"), QStringLiteral("説明"), QStringLiteral("キー"), QStringLiteral("名称")},
        {40, 200, 150, 0}, this);
    ListViewKey->setObjectName(QStringLiteral("ListViewKey"));
    ListViewKey->setAccessibleName(QStringLiteral("キー割り当て"));
    ListViewKey->setMinimumHeight(300);
    connect(ListViewKey->horizontalHeader(), &QHeaderView::sectionClicked, this, &TfrmEditShortCut::ColumnClick);
    // Only a mouse click loads a row here; keyboard moves are picked up on the Up/Down release in
    // HandleKeyRelease.
    connect(ListViewKey, &QTableWidget::cellClicked, this, [this] { LoadRowIntoEditor(); });
    layout->addWidget(ListViewKey, 1);

    auto *editor = new QGroupBox(QStringLiteral("キー"), this);
    auto *editorLayout = new QHBoxLayout(editor);
    auto *modifiers = new QVBoxLayout;
    chkShift = new QCheckBox(QStringLiteral("Shift"), editor);
    chkShift->setObjectName(QStringLiteral("chkShift"));
    chkCtrl = new QCheckBox(QStringLiteral("Ctrl"), editor);
    chkCtrl->setObjectName(QStringLiteral("chkCtrl"));
    chkAlt = new QCheckBox(QStringLiteral("Alt"), editor);
    chkAlt->setObjectName(QStringLiteral("chkAlt"));
    // clicked fires only on user action, so setChecked calls elsewhere do not reach s_Quick; the
    // m_loading test covers the rest.
    for (QCheckBox *box : {chkShift, chkCtrl, chkAlt}) {
        modifiers->addWidget(box);
        connect(box, &QCheckBox::clicked, this, [this] {
            if (!m_loading) s_Quick();
        });
    }
    modifiers->addStretch();
    editorLayout->addLayout(modifiers);

    lstShortCut = new QListWidget(editor);
    lstShortCut->setObjectName(QStringLiteral("lstShortCut"));
    lstShortCut->setAccessibleName(QStringLiteral("キーの名前"));
    // Row 0 is the empty entry meaning "no key": SelectKeyName falls back to it, btnEditClick
    // treats it as nothing chosen, and the clear and reload actions return to it.
    lstShortCut->addItem(QString());
    lstShortCut->addItems(KeyNameList());
    lstShortCut->setFixedHeight(lstShortCut->fontMetrics().height() * 6);
    // setCurrentRow does emit currentRowChanged, which is why every programmatic selection of a
    // key name is wrapped in m_loading.
    connect(lstShortCut, &QListWidget::currentRowChanged, this, [this] {
        if (!m_loading) s_Quick();
    });
    editorLayout->addWidget(lstShortCut, 1);

    auto *buttons = new QVBoxLayout;
    btnEdit = new QPushButton(QStringLiteral("変更"), editor);
    btnEdit->setObjectName(QStringLiteral("btnEdit"));
    // Neither editor button becomes default when focused, so Enter keeps going to btnOK.
    btnEdit->setAutoDefault(false);
    btnClear = new QPushButton(QStringLiteral("クリア"), editor);
    btnClear->setObjectName(QStringLiteral("btnClear"));
    btnClear->setAutoDefault(false);
    connect(btnEdit, &QPushButton::clicked, this, &TfrmEditShortCut::btnEditClick);
    connect(btnClear, &QPushButton::clicked, this, &TfrmEditShortCut::btnClearClick);
    buttons->addWidget(btnEdit);
    buttons->addWidget(btnClear);
    buttons->addStretch();
    editorLayout->addLayout(buttons);
    layout->addWidget(editor);

    auto *bottom = new QHBoxLayout;
    auto *checks = new QVBoxLayout;
    chkShortCut = new QCheckBox(QStringLiteral("キー割り当てを有効にする"), this);
    chkShortCut->setObjectName(QStringLiteral("chkShortCut"));
    chkInput = new QCheckBox(QStringLiteral("入力したキーで変更する"), this);
    chkInput->setObjectName(QStringLiteral("chkInput"));
    checks->addWidget(chkShortCut);
    checks->addWidget(chkInput);
    bottom->addLayout(checks);
    bottom->addStretch();
    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("キャンセル"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setAutoDefault(false);
    connect(btnOK, &QPushButton::clicked, this, &TfrmEditShortCut::btnOKClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    bottom->addWidget(btnOK);
    bottom->addWidget(btnCancel);
    layout->addLayout(bottom);
}

bool TfrmEditShortCut::ShortCutOn() const
{
    return chkShortCut->isChecked();
}

// ---------------------------------------------------------------------------
// Rows

void TfrmEditShortCut::FillRows()
{
    QList<QStringList> rows;
    for (QAction *command : m_commands) {
        // A value of 0 or less shows an empty key; the number column is the 1-based position in
        // command order, and the name column keeps objectName, which key files use as the entry
        // key.
        const int value = m_shortCutOf ? m_shortCutOf(command) : ItemShortCut(command);
        rows << QStringList{TReportList::NumberText(int(rows.size()) + 1), command->text(),
                            value > 0 ? ShortCutToKeyText(TShortCut(value)) : QString(), command->objectName()};
    }
    ListViewKey->SetRows(rows);
}

int TfrmEditShortCut::RowCount() const
{
    return ListViewKey->rowCount();
}

QString TfrmEditShortCut::RowText(int row, int column) const
{
    return ListViewKey->Text(row, column);
}

void TfrmEditShortCut::SetRowKey(int row, const QString &keyText)
{
    ListViewKey->SetText(row, colKey, keyText);
}

int TfrmEditShortCut::SelectedRow() const
{
    return ListViewKey->SelectedRow();
}

void TfrmEditShortCut::SelectRow(int row)
{
    ListViewKey->SelectRow(row);
}

void TfrmEditShortCut::ColumnClick(int column)
{
    ListViewKey->ColumnClick(column, &g_sortState);
}

int TfrmEditShortCut::SortState()
{
    return g_sortState;
}

void TfrmEditShortCut::ResetSortState()
{
    g_sortState = 0;
}

int TfrmEditShortCut::DuplicateRow() const
{
    return ListViewKey->DuplicateRow(colKey);
}

// ---------------------------------------------------------------------------
// Editor

void TfrmEditShortCut::SelectKeyName(const QString &name)
{
    // The search starts at 1 so the empty entry never matches; an unknown name leaves index 0,
    // selecting that empty entry.
    int index = 0;
    for (int i = 1; i < lstShortCut->count(); ++i) {
        if (lstShortCut->item(i)->text().compare(name, Qt::CaseInsensitive) == 0) {
            index = i;
            break;
        }
    }
    lstShortCut->setCurrentRow(index);
}

void TfrmEditShortCut::LoadRowIntoEditor()
{
    const int row = SelectedRow();
    if (row < 0) return;
    // Every check box and the list are set here, and only the list emits a signal on programmatic
    // change; without the flag, that signal would rewrite the row half-updated.
    m_loading = true;
    const QString lower = RowText(row, colKey).toLower();
    chkShift->setChecked(lower.contains(QLatin1String("shift")));
    chkCtrl->setChecked(lower.contains(QLatin1String("ctrl")));
    chkAlt->setChecked(lower.contains(QLatin1String("alt")));
    // The key name follows the last "+" that is not the final character.
    QString name = lower;
    // The final character is dropped first so a "+" key survives: "ctrl++" searches "ctrl+", finds
    // index 4 and gives name "+"; "shift+ctrl+a" gives "a"; "f5" has no "+" and is used whole.
    const int plus = int(lower.left(lower.size() - 1).lastIndexOf(QLatin1Char('+')));
    if (plus >= 0) name = lower.mid(plus + 1);
    SelectKeyName(name);
    m_loading = false;
}

void TfrmEditShortCut::s_Quick()
{
    // Modifiers are always written in the order Shift, Ctrl, Alt, then the key name, e.g.
    // "Ctrl+Alt+F5"; with the empty entry chosen the result can be modifiers alone or an empty
    // string.
    QString text;
    if (chkShift->isChecked()) text += QLatin1String("Shift+");
    if (chkCtrl->isChecked()) text += QLatin1String("Ctrl+");
    if (chkAlt->isChecked()) text += QLatin1String("Alt+");
    if (QListWidgetItem *key = lstShortCut->currentItem()) text += key->text();
    SetRowKey(SelectedRow(), text);
}

void TfrmEditShortCut::btnEditClick()
{
    const bool modifier = chkShift->isChecked() || chkCtrl->isChecked() || chkAlt->isChecked();
    // A bare modifier without a key is rejected; with no modifiers and the empty entry chosen,
    // s_Quick writes an empty key, clearing the row.
    if (modifier && lstShortCut->currentRow() <= 0) {
        MsgBox(this, QMessageBox::Warning, QStringLiteral("ショートカットキーを選択して下さい"));
        return;
    }
    s_Quick();
}

void TfrmEditShortCut::btnClearClick()
{
    SetRowKey(SelectedRow(), QString());
    m_loading = true;
    lstShortCut->setCurrentRow(0);
    chkShift->setChecked(false);
    chkCtrl->setChecked(false);
    chkAlt->setChecked(false);
    m_loading = false;
}

// ---------------------------------------------------------------------------
// Keys

bool TfrmEditShortCut::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    // The filter sits on the application, so it first drops every event that is not a key event
    // and, below, every widget of another window.
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease && type != QEvent::ShortcutOverride) return false;
    auto *widget = qobject_cast<QWidget *>(watched);
    if (!widget || widget->window() != this) return false;
    // Only the first receiver: a key the focus widget ignores travels on to
    // its parents.
    QWidget *focus = QApplication::focusWidget();
    // With no focus widget, the dialog itself is taken as the first receiver.
    if (focus ? watched != focus : watched != this) return false;

    auto *ke = static_cast<QKeyEvent *>(event);
    const int key = ke->key();
    // Tab, Backtab, Up and Down stay usable while capturing so the user can still move between
    // controls and rows.
    const bool passes = key == Qt::Key_Tab || key == Qt::Key_Backtab || key == Qt::Key_Up || key == Qt::Key_Down;
    // Releases are handled before the capture test; auto-repeat releases are ignored so a held key
    // is not applied many times.
    if (type == QEvent::KeyRelease) return !ke->isAutoRepeat() && HandleKeyRelease(ke);
    if (chkInput->isChecked() && !passes && key != Qt::Key_Shift && key != Qt::Key_Control && key != Qt::Key_Alt) {
        // Captured keys reach neither the controls nor the dialog's menu.
        event->accept();
        return true;
    }
    // Typed characters are never used (no type-ahead in the lists).
    if (type == QEvent::KeyPress && !ke->text().isEmpty() && ke->text().at(0).isPrint() && key != Qt::Key_Space
        && !(ke->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
        return true;
    return false;
}

bool TfrmEditShortCut::HandleKeyRelease(QKeyEvent *event)
{
    const int key = event->key();
    QCheckBox *modifier = key == Qt::Key_Shift     ? chkShift
                          : key == Qt::Key_Control ? chkCtrl
                          : key == Qt::Key_Alt     ? chkAlt
                                                   : nullptr;
    // Each modifier release flips its box and rewrites the row, whether or not capture is on;
    // false lets the widget still receive the release.
    if (modifier) {
        modifier->setChecked(!modifier->isChecked());
        s_Quick();
        return false;
    }
    // The list has already moved its selection on the press, so the release loads the newly
    // selected row.
    if (key == Qt::Key_Up || key == Qt::Key_Down) {
        if (QApplication::focusWidget() == ListViewKey) LoadRowIntoEditor();
        return false;
    }
    const QString name = VirtualKeyName(VirtualKeyOfEvent(event));
    // Only when capturing and the key has a known name is the release consumed (true); otherwise
    // it continues to the widget.
    if (!chkInput->isChecked() || name.isEmpty()) return false;
    m_loading = true;
    SelectKeyName(name); // a name the list lacks ("^", "/") selects the empty entry
    m_loading = false;
    s_Quick();
    return true;
}

// ---------------------------------------------------------------------------
// Files and commands

bool TfrmEditShortCut::SaveRowsToFile(const QString &path)
{
    // Forcing the state before the click makes the saved order independent of how the user last
    // sorted; the new state stays for the rest of the run.
    g_sortState = 1;
    ColumnClick(colNumber); // descending by number
    TMemIniFile ini(path);
    const QString section = QString::fromLatin1(kShortCutSection);
    // Each row is stored under its command name, so rows with no key are written with an empty
    // value too.
    for (int r = 0; r < RowCount(); ++r) ini.WriteString(section, RowText(r, colName), RowText(r, colKey));
    return ini.UpdateFile();
}

void TfrmEditShortCut::LoadRowsFromFile(const QString &path)
{
    const TMemIniFile ini(path);
    const QString section = QString::fromLatin1(kShortCutSection);
    // Rows are matched by command name, not position, so the current sort order does not matter;
    // names missing from the file clear that row's key.
    for (int r = 0; r < RowCount(); ++r) SetRowKey(r, ini.ReadString(section, RowText(r, colName), QString()));
}

QString TfrmEditShortCut::SaveFileNameFor(const QString &chosen, int filterIndex)
{
    // "keys" with filter 2 becomes "keys.Key", with any other index "keys.txt"; "keys.ini" already
    // has a suffix and is kept as chosen.
    if (!QFileInfo(chosen).suffix().isEmpty()) return chosen;
    return chosen + (filterIndex == 2 ? QLatin1String(".Key") : QLatin1String(".txt"));
}

void TfrmEditShortCut::btnOKClick()
{
    // The duplicate check comes first, so nothing is asked or written while two rows share a key;
    // the repeated row is selected to show it.
    const int duplicate = DuplicateRow();
    if (duplicate >= 0) {
        SelectRow(duplicate);
        MsgBox(this, QMessageBox::Warning, QStringLiteral("同じキーを割り当てています。別のキーにして下さい"));
        return;
    }
    // Declining keeps the dialog open with the edits intact.
    if (!chkShortCut->isChecked()
        && MsgBox(this, QMessageBox::Question,
                  QStringLiteral("キー割り当てを有効にしないと、キー割り当てが反映されません。\r\nよろしいですか？"),
                  QMessageBox::Yes | QMessageBox::No)
               != QMessageBox::Yes)
        return;
    // m_baseDir is expected to end with "/", so plain concatenation forms the path.
    const QString path = m_baseDir + QLatin1String(kShortCutFile);
    if (!SaveRowsToFile(path)) {
        // The old file stays whole; the dialog stays open so nothing is lost.
        MsgBox(this, QMessageBox::Warning, path + QStringLiteral("\r\nに書き込みできませんでした"));
        return;
    }
    accept();
}

void TfrmEditShortCut::mnuFileSaveClick()
{
    QString path;
    int filter = 1;
    // A missing chooser behaves like a cancel; the filter starts at 1 in case the chooser leaves
    // it unset.
    if (!ChooseSaveFile || !ChooseSaveFile(&path, &filter)) return;
    path = SaveFileNameFor(path, filter);
    if (!SaveRowsToFile(path))
        MsgBox(this, QMessageBox::Warning, path + QStringLiteral("\r\nに書き込みできませんでした"));
}

void TfrmEditShortCut::mnuFileLoadClick()
{
    QString path;
    if (ChooseOpenFile && ChooseOpenFile(&path)) LoadRowsFromFile(path);
}

void TfrmEditShortCut::mnuEditClearClick()
{
    if (MsgBox(this, QMessageBox::Question, QStringLiteral("ショートカットキーを全てクリアします。よろしいですか？"),
               QMessageBox::Yes | QMessageBox::No)
        != QMessageBox::Yes)
        return;
    for (int r = 0; r < RowCount(); ++r) SetRowKey(r, QString());
}

void TfrmEditShortCut::mnuEditReLoadClick()
{
    if (MsgBox(this, QMessageBox::Question, QStringLiteral("最初からやり直します。よろしいですか？"),
               QMessageBox::Yes | QMessageBox::No)
        != QMessageBox::Yes)
        return;
    // The editor is reset before the rows are refilled, under m_loading so clearing the list does
    // not overwrite the selected row.
    m_loading = true;
    chkShift->setChecked(false);
    chkCtrl->setChecked(false);
    chkAlt->setChecked(false);
    lstShortCut->setCurrentRow(0);
    m_loading = false;
    // Re-reads every binding through m_shortCutOf, discarding all unsaved edits in the rows.
    FillRows();
}
