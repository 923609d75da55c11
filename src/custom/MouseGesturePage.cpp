/*
 * Builds the gesture page of the options dialog. The constructor lists each command that
 * OffersCommand accepts as a numbered row, then fills the gesture column from the gesture file,
 * matching lines to rows by the hidden command name. The arrow, backspace and clear buttons all go
 * through EditGesture, which rewrites the selected row's gesture text and marks the page changed.
 * These buttons stay disabled until a row is selected. The hosting dialog calls CheckDuplicates
 * first, then SaveOnOk, which writes the file only when something changed and then writes only the
 * non-empty gestures.
 */
#include "custom/MouseGesturePage.h"

#include "base/MsgBox.h"
#include "custom/CommandSet.h"
#include "custom/ReportList.h"
#include "custom/TTKMouseGestures.h"

#include <QAction>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

TMouseGesturePage::TMouseGesturePage(const QList<QAction *> &commands, const QString &baseDir, bool gestureOn,
                                     QWidget *parent)
    : QWidget(parent), m_sFileName(baseDir + QLatin1String(kMouseGestureFile))
{
    setObjectName(QStringLiteral("tsMouseGesture"));
    setWindowTitle(QStringLiteral("マウスジェスチャ"));
    auto *layout = new QHBoxLayout(this);

    // The fourth column has width 0, so TReportList hides it. It carries the objectName that RowOf
    // and SaveOnOk use as the command's key in the gesture file.
    lvMouseG = new TReportList({QStringLiteral("番号"), QStringLiteral("コマンド"), QStringLiteral("ジェスチャー"),
                                QStringLiteral("メニュー")},
                               {40, 200, 150, 0}, this);
    lvMouseG->setObjectName(QStringLiteral("lvMouseG"));
    lvMouseG->setAccessibleName(QStringLiteral("マウスジェスチャー"));
    layout->addWidget(lvMouseG, 1);

    auto *side = new QVBoxLayout;
    auto *arrows = new QGridLayout;
    // UpdateButtons enables the buttons only once a row is selected. Each button gets the width of
    // the "BS" label plus 24 pixels, so all six buttons have the same width.
    auto makeButton = [this](QPushButton *&button, const char *name, const QString &text, const QString &accessible) {
        button = new QPushButton(text, this);
        button->setObjectName(QString::fromLatin1(name));
        button->setAccessibleName(accessible);
        button->setAutoDefault(false);
        button->setEnabled(false);
        button->setFixedWidth(button->fontMetrics().horizontalAdvance(QStringLiteral("BS")) + 24);
    };
    makeButton(btnUpM, "btnUpM", TTTKMouseGestures::Up, QStringLiteral("上"));
    makeButton(btnLeftM, "btnLeftM", TTTKMouseGestures::Left, QStringLiteral("左"));
    makeButton(btnRightM, "btnRightM", TTTKMouseGestures::Right, QStringLiteral("右"));
    makeButton(btnDownM, "btnDownM", TTTKMouseGestures::Down, QStringLiteral("下"));
    makeButton(btnBackSpace, "btnBackSpace", QStringLiteral("BS"), QStringLiteral("最後の方向を消す"));
    makeButton(btnClearM, "btnClearM", QStringLiteral("消"), QStringLiteral("ジェスチャーを消す"));
    arrows->addWidget(btnUpM, 0, 1);
    arrows->addWidget(btnLeftM, 1, 0);
    arrows->addWidget(btnRightM, 1, 2);
    arrows->addWidget(btnDownM, 2, 1);
    arrows->addWidget(btnBackSpace, 3, 0);
    arrows->addWidget(btnClearM, 3, 2);
    side->addLayout(arrows);
    side->addStretch();
    chkIsMouseGOn = new QCheckBox(QStringLiteral("マウスジェスチャーを有効にする"), this);
    chkIsMouseGOn->setObjectName(QStringLiteral("chkIsMouseGOn"));
    chkIsMouseGOn->setChecked(gestureOn);
    side->addWidget(chkIsMouseGOn);
    layout->addLayout(side);

    connect(btnUpM, &QPushButton::clicked, this, [this] { AddSymbol(TTTKMouseGestures::Up); });
    connect(btnLeftM, &QPushButton::clicked, this, [this] { AddSymbol(TTTKMouseGestures::Left); });
    connect(btnRightM, &QPushButton::clicked, this, [this] { AddSymbol(TTTKMouseGestures::Right); });
    connect(btnDownM, &QPushButton::clicked, this, [this] { AddSymbol(TTTKMouseGestures::Down); });
    // qMin asks chopped for at most as many characters as the gesture has, so backspace on an
    // empty gesture leaves it empty. Each direction symbol is a single character, so one press
    // drops exactly the last direction.
    connect(btnBackSpace, &QPushButton::clicked, this,
            [this] { EditGesture([](QString g) { return g.chopped(qMin<qsizetype>(1, g.size())); }); });
    connect(btnClearM, &QPushButton::clicked, this, [this] { EditGesture([](QString) { return QString(); }); });
    connect(lvMouseG, &QTableWidget::itemSelectionChanged, this, &TMouseGesturePage::UpdateButtons);
    // A header click re-sorts the rows in place. lvMouseGSort carries the sort state from click to
    // click, so a second click on the same column reverses the order.
    connect(lvMouseG->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int column) { lvMouseG->ColumnClick(column, &lvMouseGSort); });

    // The numbers count only the offered commands, so they run 001, 002, ... without gaps even
    // where menu items are skipped.
    QList<QStringList> rows;
    for (QAction *command : commands) {
        if (OffersCommand(command))
            rows << QStringList{TReportList::NumberText(int(rows.size()) + 1), command->text(), QString(),
                                command->objectName()};
    }
    lvMouseG->SetRows(rows);
    // A line whose name has no row is dropped. If a name appears twice in the file, the later line
    // wins, because SetText overwrites the cell.
    for (const TGestureLine &line : ReadMouseGestureFile(m_sFileName)) {
        const int row = RowOf(line.name);
        if (row >= 0) lvMouseG->SetText(row, colGesture, line.gesture);
    }
}

bool TMouseGesturePage::OffersCommand(const QAction *command)
{
    const QString name = command->objectName();
    // Rejects separators (text "-"), sub-menu headers, items with a shared action, and any name
    // that contains mnuFileOpen or mnuHdnMenu in any case. For example, "mnuHdnMenu3" is rejected.
    return !name.isEmpty() && command->text() != QLatin1String("-") && !command->menu() && !ItemHasAction(command)
           && !name.contains(QLatin1String("mnuFileOpen"), Qt::CaseInsensitive)
           && !name.contains(QLatin1String("mnuHdnMenu"), Qt::CaseInsensitive);
}

bool TMouseGesturePage::GestureOn() const
{
    return chkIsMouseGOn->isChecked();
}

int TMouseGesturePage::RowOf(const QString &name) const
{
    // Names compare without regard to case. This is a linear scan and the first matching row wins.
    for (int r = 0; r < lvMouseG->rowCount(); ++r) {
        if (lvMouseG->Text(r, colName).compare(name, Qt::CaseInsensitive) == 0) return r;
    }
    return -1;
}

void TMouseGesturePage::UpdateButtons()
{
    const bool selected = lvMouseG->SelectedRow() >= 0;
    // The buttons follow the selection. Without a selected row, EditGesture would do nothing
    // anyway.
    for (QPushButton *b : {btnLeftM, btnUpM, btnRightM, btnDownM, btnBackSpace, btnClearM}) b->setEnabled(selected);
}

void TMouseGesturePage::EditGesture(const std::function<QString(QString)> &change)
{
    // The row index is read fresh on each call, so edits land on the right row after any
    // re-sorting.
    const int row = lvMouseG->SelectedRow();
    if (row < 0) return;
    lvMouseG->SetText(row, colGesture, change(lvMouseG->Text(row, colGesture)));
    // The flag is set even when the text does not change (clearing an empty gesture), so SaveOnOk
    // still rewrites the file.
    m_bIsChangeMG = true;
}

void TMouseGesturePage::AddSymbol(const QString &symbol)
{
    // For example, the gesture "↑" plus Right gives "↑→".
    EditGesture([&symbol](QString g) { return g + symbol; });
}

bool TMouseGesturePage::CheckDuplicates()
{
    // Only non-empty gestures count. If two rows both hold "↓→", the first of them is selected and
    // false keeps the dialog open.
    const int row = lvMouseG->DuplicateRow(colGesture);
    if (row < 0) return true;
    lvMouseG->SelectRow(row);
    MsgBox(this, QMessageBox::Warning, QStringLiteral("同じマウスジェスチャーを割り当てています。変更して下さい"));
    return false;
}

bool TMouseGesturePage::SaveOnOk()
{
    // The question comes only when gestures were edited while the switch is off. Answering No
    // leaves the switch off, but the file is still written below.
    if (!chkIsMouseGOn->isChecked() && m_bIsChangeMG
        && MsgBox(this, QMessageBox::Question, QStringLiteral("マウスジェスチャーを有効にしますか？"),
                  QMessageBox::Yes | QMessageBox::No)
               == QMessageBox::Yes)
        chkIsMouseGOn->setChecked(true);
    // With no gesture edits the file is left untouched, even if the switch alone was toggled.
    if (!m_bIsChangeMG) return true;
    QList<TGestureLine> lines;
    for (int r = 0; r < lvMouseG->rowCount(); ++r) {
        const QString gesture = lvMouseG->Text(r, colGesture);
        // Rows with an empty gesture are left out, so clearing a gesture removes its line from the
        // file. Lines are written in the list's current display order.
        if (!gesture.isEmpty()) lines.append(TGestureLine{lvMouseG->Text(r, colName), gesture});
    }
    if (WriteMouseGestureFile(m_sFileName, lines)) return true;
    // The message names the file. Returning false tells the dialog that saving failed after the
    // user has been told.
    MsgBox(this, QMessageBox::Warning, m_sFileName + QStringLiteral("\r\nに書き込みできませんでした"));
    return false;
}
