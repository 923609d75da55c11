/*
 * Implements the filter pane: a captioned list filled from filter.txt, a context menu built once
 * by BuildMenu, and the entry edits its actions call. Entries and SetEntries convert between the
 * list widget and a string list, which ReadListFile and WriteListFile move to and from files.
 * SelectedRow is the anchor for both insertion and deletion. filter.txt is written only by
 * SaveFilterFile; the menu's save action writes a file the user picks.
 */
#include "filter/FilterListPane.h"

#include "base/MsgBox.h"
#include "util/TextFile.h"

#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace {
// File-dialog filter shared by save, load and add-load: text files first, then all files.
const char kFilterFilter[] = "テキスト(*.txt);;全てのファイル(*)";
}

QString FilterFileNameWithExtension(const QString &chosen)
{
    // An empty name from a cancelled dialog comes back empty, and any name with a suffix is kept:
    // "list" becomes "list.txt", while "list.csv" stays as it is.
    if (chosen.isEmpty() || !QFileInfo(chosen).suffix().isEmpty()) return chosen;
    return chosen + QStringLiteral(".txt");
}

TFilterListPane::TFilterListPane(const QString &baseDir, QWidget *parent) : QWidget(parent), m_sBaseDir(baseDir)
{
    setObjectName(QStringLiteral("FilterPane"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    auto *caption = new QLabel(QStringLiteral("フィルター"), this);
    caption->setObjectName(QStringLiteral("pnlFilterCaption"));
    layout->addWidget(caption);
    lstFilter = new QListWidget(this);
    lstFilter->setObjectName(QStringLiteral("lstFilter"));
    lstFilter->setAccessibleName(QStringLiteral("フィルター"));
    lstFilter->setContextMenuPolicy(Qt::CustomContextMenu);
    layout->addWidget(lstFilter);
    // The default reads the clipboard each time the prompt opens, not once at construction;
    // callers may replace it.
    PromptText = [] { return QApplication::clipboard()->text(); };
    BuildMenu();
    SetEntries(ReadListFile(FilterFile()));

    // A right press selects the entry under the pointer first.
    connect(lstFilter, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        // A right press on empty space keeps the current selection and still opens the menu; the
        // position is mapped from the viewport, where the signal reports it.
        if (QListWidgetItem *item = lstFilter->itemAt(pos)) lstFilter->setCurrentItem(item);
        mnuPoplstFilter->popup(lstFilter->viewport()->mapToGlobal(pos));
    });
    connect(lstFilter, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) {
        // Only a click that leaves the item selected applies it, so a Ctrl-click that deselects
        // does not; nothing happens while OnApply is unset.
        if (item && item->isSelected() && OnApply) OnApply(item->text());
    });
}

void TFilterListPane::BuildMenu()
{
    mnuPoplstFilter = new QMenu(this);
    mnuPoplstFilter->setObjectName(QStringLiteral("mnuPoplstFilter"));
    // The action is stored through the reference, so the public mnu members point at the created
    // actions.
    auto add = [this](QAction *&action, const char *name, const QString &caption, std::function<void()> run) {
        action = mnuPoplstFilter->addAction(caption);
        action->setObjectName(QString::fromLatin1(name));
        connect(action, &QAction::triggered, this, std::move(run));
    };
    add(mnuFilterAdd, "mnuFilterAdd", QStringLiteral("リストに追加(&A)"), [this] { AskAndAdd(); });
    add(mnuFilterDelete, "mnuFilterDelete", QStringLiteral("選択行を削除(&D)"), [this] { DeleteSelected(); });
    mnuPoplstFilter->addSeparator();
    add(mnuFilterSave, "mnuFilterSave", QStringLiteral("リストをファイルに保存(&S)"), [this] {
        const QString chosen =
            QFileDialog::getSaveFileName(this, QString(), m_sBaseDir, QString::fromUtf8(kFilterFilter));
        if (chosen.isEmpty()) return;
        // The extension is added before writing, so the warning names the file actually attempted.
        const QString name = FilterFileNameWithExtension(chosen);
        if (!WriteListFile(name, Entries()))
            MsgBox(window(), QMessageBox::Warning, name + QStringLiteral("\r\nに書き込みできませんでした"));
    });
    add(mnuFilterLoad, "mnuFilterLoad", QStringLiteral("ファイルから読込(&L)"), [this] {
        const QString name =
            QFileDialog::getOpenFileName(this, QString(), m_sBaseDir, QString::fromUtf8(kFilterFilter));
        // Load replaces every entry; add-load below appends at the end whatever the selection.
        if (!name.isEmpty()) SetEntries(ReadListFile(name));
    });
    add(mnuFilterAddLoad, "mnuFilterAddLoad", QStringLiteral("ファイルから追加読込(&B)"), [this] {
        const QString name =
            QFileDialog::getOpenFileName(this, QString(), m_sBaseDir, QString::fromUtf8(kFilterFilter));
        if (!name.isEmpty()) lstFilter->addItems(ReadListFile(name));
    });
    mnuPoplstFilter->addSeparator();
    // Clear empties only the widget; filter.txt keeps its entries until SaveFilterFile runs.
    add(mnuFilterClear, "mnuFilterClear", QStringLiteral("リストをクリア(&E)"), [this] { lstFilter->clear(); });
}

QString TFilterListPane::FilterFile() const
{
    // Plain concatenation: the base folder must end with a separator, as in "/home/u/conf/" giving
    // "/home/u/conf/filter.txt".
    return m_sBaseDir + QStringLiteral("filter.txt");
}

QStringList TFilterListPane::Entries() const
{
    QStringList entries;
    for (int i = 0; i < lstFilter->count(); ++i) entries.append(lstFilter->item(i)->text());
    return entries;
}

void TFilterListPane::SetEntries(const QStringList &entries)
{
    lstFilter->clear();
    lstFilter->addItems(entries);
}

int TFilterListPane::SelectedRow() const
{
    int first = -1;
    // Takes the smallest row, whatever order selectedItems returns the items in.
    for (QListWidgetItem *item : lstFilter->selectedItems()) {
        const int row = lstFilter->row(item);
        if (first < 0 || row < first) first = row;
    }
    return first;
}

void TFilterListPane::AddEntry(const QString &entry)
{
    const int row = SelectedRow();
    // insertItem puts the new entry in front of the selection: with row 2 selected, the entry
    // lands at 2 and the old one moves to 3.
    if (row >= 0) lstFilter->insertItem(row, entry);
    else lstFilter->addItem(entry);
}

void TFilterListPane::DeleteSelected()
{
    const int row = SelectedRow();
    // Only the first selected row is removed, even with several selected; takeItem hands over the
    // item, so it is deleted here.
    if (row >= 0) delete lstFilter->takeItem(row);
}

void TFilterListPane::AskAndAdd()
{
    bool ok = false;
    const QString answer = QInputDialog::getText(window(), QStringLiteral("フィルタリストに追加"),
                                                 QStringLiteral("フィルターまたはフルパスを入力して下さい"),
                                                 QLineEdit::Normal, PromptText ? PromptText() : QString(), &ok);
    // Cancel adds nothing, while OK with an empty answer adds an empty entry.
    if (ok) AddEntry(answer);
}

bool TFilterListPane::SaveFilterFile() const
{
    return WriteListFile(FilterFile(), Entries());
}
