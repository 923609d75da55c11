// The find bar over a real file list: show-only and hide (folders too),
// highlight without hiding, Enter cycling the modes, Escape closing, the
// saved conditions, the filter list's entries, and the row filter of the
// list keeping order, selection and the items set aside across refilters
// and sorts.

#include "common/FileTree.h"
#include "common/PrivateHome.h"
#include "common/TestWait.h"

#include "common/MsgBoxCatcher.h"
#include "filter/FilterListPane.h"
#include "filter/FindBar.h"
#include "shell/ShellFileItem.h"
#include "shell/ui/ShellListModel.h"
#include "shell/ui/ShellListViewEx.h"
#include "util/TextFile.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QInputDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <memory>
#include <random>

// Fixture that lists a folder of five files and two folders in a list view and puts a find bar
// over it. The bar's saved-conditions file lies under the base folder and does not exist at the
// start.
class FindBarTest : public PrivateHomeTest
{
protected:
    void SetUp() override
    {
        PrivateHomeTest::SetUp();
        FBase = FRoot + "/base";
        FDirPath = FRoot + "/dir";
        ASSERT_EQ(::mkdir(FBase, 0755), 0);
        ASSERT_EQ(::mkdir(FDirPath, 0755), 0);
        for (const char *name : {"notes.txt", "TXTREADME", "report.log", "photo.jpg", "data.Txt"})
            WriteBytes(FDirPath + '/' + name, "x");
        for (const char *name : {"txtfolder", "other"}) ::mkdir(FDirPath + '/' + name, 0755);
        FView = std::make_unique<TShellListViewEx>();
        FView->SetOptionFile(DecodeFileName(FRoot) + "/brellin.ini");
        FView->resize(640, 400);
        FView->show();
        PItemIDList id = PathToItemID(DecodeFileName(FDirPath));
        ASSERT_TRUE(id);
        FView->SetNameSpace(id);
        FreeItemID(id);
        // Seven rows: five files and two folders.
        ASSERT_TRUE(WaitUntil([&] { return !FView->IsBusy() && FView->FileList()->Count() == 7; }));
        // The bar is built after the listing is complete.
        FBar = std::make_unique<TFindBar>(FView.get(), DecodeFileName(FBase) + "/search.ini");
    }
    void TearDown() override
    {
        FBar.reset();
        FView.reset();
        PrivateHomeTest::TearDown();
    }
    // Captions of the rows shown, sorted, so checks do not depend on the view's order.
    QStringList Rows() const
    {
        QStringList rows;
        for (int r = 0; r < FView->FileList()->Count(); ++r) rows.append(FView->FileList()->FileItem(r)->Caption());
        rows.sort();
        return rows;
    }
    // Selects all and types over it, so the text goes through the bar's editing path as typed
    // keys.
    void Type(const QString &text)
    {
        FBar->cmbFind->lineEdit()->selectAll();
        QTest::keyClicks(FBar->cmbFind->lineEdit(), text);
    }

    QByteArray FBase, FDirPath;
    std::unique_ptr<TShellListViewEx> FView;
    std::unique_ptr<TFindBar> FBar;
};

TEST_F(FindBarTest, StartsHiddenWithAllAndTheDefaultConditions)
{
    EXPECT_FALSE(FBar->IsShown());
    EXPECT_TRUE(FBar->tbtnDispAll->isChecked());
    // With no saved file, the list holds an empty entry and *.txt, and no condition is set.
    EXPECT_EQ(FBar->SavedConditions(), QStringList({"", "*.txt"}));
    EXPECT_EQ(FBar->Condition(), QString());
    // A saved file replaces the defaults, sorted, the first one selected.
    ASSERT_TRUE(WriteListFile(DecodeFileName(FBase) + "/search.ini", {"zeta", "Alpha", "*.c"}));
    TFindBar other(FView.get(), DecodeFileName(FBase) + "/search.ini");
    EXPECT_EQ(other.SavedConditions(), QStringList({"*.c", "Alpha", "zeta"}));
    EXPECT_EQ(other.Condition(), QStringLiteral("*.c"));
}

TEST_F(FindBarTest, ShowOnlyAndHideFilterFilesAndFoldersAlike)
{
    FBar->SetShown(true);
    FBar->SetCondition(QStringLiteral("txt"));
    FBar->SetMode(TFindMode::fmDisp);
    // Without a wildcard, txt matches anywhere in the name, regardless of case, and folders are
    // filtered like files.
    EXPECT_EQ(Rows(), QStringList({"TXTREADME", "data.Txt", "notes.txt", "txtfolder"}));
    // The model has exactly the shown rows.
    EXPECT_EQ(FView->Model()->rowCount(), 4);
    EXPECT_TRUE(FView->FileList()->IsConsistent());
    FBar->SetMode(TFindMode::fmUnDisp);
    // Hide keeps exactly the rows that show-only dropped.
    EXPECT_EQ(Rows(), QStringList({"other", "photo.jpg", "report.log"}));
    // Typing changes the rows at once, without listing again.
    Type(QStringLiteral("*.log;*.jpg"));
    EXPECT_FALSE(FView->IsBusy());
    EXPECT_EQ(Rows(), QStringList({"TXTREADME", "data.Txt", "notes.txt", "other", "txtfolder"}));
    // "all" with a condition neither hides nor colours; so does a hidden bar.
    FBar->SetMode(TFindMode::fmAll);
    EXPECT_EQ(FView->FileList()->Count(), 7);
    FBar->SetMode(TFindMode::fmDisp);
    // Show-only with the same text keeps report.log and photo.jpg.
    EXPECT_EQ(FView->FileList()->Count(), 2);
    FBar->SetShown(false);
    EXPECT_EQ(FView->FileList()->Count(), 7);
    // An empty condition filters nothing.
    FBar->SetShown(true);
    Type(QString());
    // Sets the edit text directly as well, so the text is surely empty.
    FBar->cmbFind->setEditText(QString());
    EXPECT_EQ(FView->FileList()->Count(), 7);
}

TEST_F(FindBarTest, ARefillAndASortKeepTheFilterAndTheItemsSetAside)
{
    FBar->SetShown(true);
    FBar->SetCondition(QStringLiteral("*.txt"));
    FBar->SetMode(TFindMode::fmDisp);
    EXPECT_EQ(Rows(), QStringList({"data.Txt", "notes.txt"}));
    // A new file arrives with a refill; the filter applies to it.
    WriteBytes(FDirPath + "/new.txt", "x");
    // AllCount counts the set-aside items too; 9 means both new files are in.
    WriteBytes(FDirPath + "/new.doc", "x");
    FView->RefreshFiles();
    ASSERT_TRUE(WaitUntil([&] { return !FView->IsBusy() && FView->FileList()->AllCount() == 9; }));
    EXPECT_EQ(Rows(), QStringList({"data.Txt", "new.txt", "notes.txt"}));
    // Sorted descending while items are set aside: they come back in order.
    FView->Sort(hcName, false);
    FBar->SetMode(TFindMode::fmAll);
    ASSERT_EQ(FView->FileList()->Count(), 9);
    EXPECT_TRUE(FView->FileList()->IsConsistent());
    // The selection of rows still shown survives a refilter.
    const int row = [&] {
        // Finds notes.txt in the full list, to select it before filtering again.
        for (int r = 0; r < 9; ++r)
            if (FView->FileList()->FileItem(r)->Caption() == QStringLiteral("notes.txt")) return r;
        return -1;
    }();
    ASSERT_GE(row, 0);
    FView->SetRowSelected(row, true);
    FBar->SetMode(TFindMode::fmDisp);
    // Only the selected row that stays shown keeps its selection after the refilter.
    ASSERT_EQ(FView->SelCount(), 1);
    const QList<int> selected = FView->SelectedRows(FView->FileList()->Count());
    EXPECT_EQ(FView->FileList()->FileItem(selected.value(0))->Caption(), QStringLiteral("notes.txt"));
}

TEST_F(FindBarTest, HighlightColoursWithoutHiding)
{
    FBar->SetShown(true);
    // *.txt matches data.Txt and notes.txt, regardless of case, but not TXTREADME.
    FBar->SetCondition(QStringLiteral("*.txt"));
    FBar->SetMode(TFindMode::fmHighLight);
    EXPECT_EQ(FView->FileList()->Count(), 7);
    int coloured = 0;
    for (int r = 0; r < 7; ++r) {
        TShellListDrawState state;
        bool defaultDraw = true, subItemDraw = true;
        Q_EMIT FView->OnCustomDrawItem(FView.get(), r, state, defaultDraw, subItemDraw);
        const QString caption = FView->FileList()->FileItem(r)->Caption();
        const bool want = caption.endsWith(QStringLiteral(".txt"), Qt::CaseInsensitive);
        // The draw signal gives matching rows a cyan background and leaves the others unset.
        EXPECT_EQ(state.BackColor == QColor(0, 255, 255), want) << caption.toStdString();
        coloured += want;
    }
    EXPECT_EQ(coloured, 2);
    // Not while the bar is hidden.
    FBar->SetShown(false);
    // With the bar hidden, no background colour is set.
    TShellListDrawState state;
    bool a = true, b = true;
    Q_EMIT FView->OnCustomDrawItem(FView.get(), 0, state, a, b);
    EXPECT_FALSE(state.BackColor.isValid());
}

TEST_F(FindBarTest, EnterCyclesTheModesAndEscapeCloses)
{
    FView->window()->show();
    FBar->SetShown(true);
    const TFindMode start = FBar->Mode();
    // Enter moves from all through highlight, show-only and hide, and back to all.
    const TFindMode expected[] = {TFindMode::fmHighLight, TFindMode::fmDisp, TFindMode::fmUnDisp, TFindMode::fmAll};
    for (TFindMode want : expected) {
        QTest::keyClick(FBar->cmbFind->lineEdit(), Qt::Key_Return);
        EXPECT_EQ(FBar->Mode(), want);
    }
    EXPECT_EQ(FBar->Mode(), start);
    EXPECT_TRUE(FBar->tbtnDispAll->isChecked());
    // Escape in the text box hides the bar.
    QTest::keyClick(FBar->cmbFind->lineEdit(), Qt::Key_Escape);
    EXPECT_FALSE(FBar->IsShown());
    // Toggle shows it again with "all" pressed.
    FBar->SetMode(TFindMode::fmDisp);
    // Toggle shows the bar again and resets the mode to all.
    FBar->Toggle();
    EXPECT_TRUE(FBar->IsShown());
    EXPECT_EQ(FBar->Mode(), TFindMode::fmAll);
}

TEST_F(FindBarTest, SaveIgnoresCaseDuplicatesAndEmptyConditions)
{
    const QString ini = DecodeFileName(FBase) + "/search.ini";
    // *.TXT differs from the saved *.txt only in case, so saving reports success but adds nothing
    // and writes no file.
    FBar->SetCondition(QStringLiteral("*.TXT"));
    EXPECT_TRUE(FBar->SaveCondition());
    EXPECT_EQ(FBar->SavedConditions(), QStringList({"", "*.txt"}));
    EXPECT_FALSE(QFile::exists(ini));
    FBar->SetCondition(QString());
    // An empty condition is not saved either.
    FBar->SaveCondition();
    EXPECT_FALSE(QFile::exists(ini));
    FBar->SetCondition(QStringLiteral("*.log"));
    EXPECT_TRUE(FBar->SaveCondition());
    // A new condition is added, and the whole list is written in sorted order, the empty entry
    // included.
    EXPECT_EQ(ReadListFile(ini), QStringList({"", "*.log", "*.txt"}));
    EXPECT_EQ(FBar->Condition(), QStringLiteral("*.log"));
}

// The cached answers and the narrowing of a longer word give what matching
// every name would give, over a run of keystrokes that narrow and widen.
TEST_F(FindBarTest, CachedAnswersAgreeWithMatchingEveryName)
{
    // A fixed seed gives the same 300 names each run; each name is six letters from a five-letter
    // set, followed by its index, so names are unique.
    std::mt19937 random(7);
    for (int i = 0; i < 300; ++i) {
        QByteArray name;
        for (int k = 0; k < 6; ++k) name += "abcAB"[random() % 5];
        WriteBytes(FDirPath + "/" + name + QByteArray::number(i), "x");
    }
    FView->RefreshFiles();
    // 307 rows: the seven fixture entries and the 300 new files.
    ASSERT_TRUE(WaitUntil([&] { return !FView->IsBusy() && FView->FileList()->Count() == 307; }));
    FBar->SetShown(true);
    for (TFindMode mode : {TFindMode::fmDisp, TFindMode::fmUnDisp}) {
        FBar->SetMode(mode);
        // The sequence narrows and widens the word so that both the cached answers and the
        // narrowed search are used.
        for (const char *text : {"a", "ab", "abc", "abca", "abc", "ab", "b", "ba", "bab", "ba", "a*1", "a", ""}) {
            FBar->SetCondition(QString::fromLatin1(text));
            FBar->Refresh();
            int want = 0;
            TShellFileList *list = FView->FileList();
            for (int r = 0; r < list->Count(); ++r)
                EXPECT_TRUE(FBar->Filter().Accepts(list->FileItem(r)->Caption())) << text;
            const TWildMatchList matcher(QString::fromLatin1(text));
            QDir dir(DecodeFileName(FDirPath));
            for (const QString &entry : dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot))
                want += (QByteArray(text).isEmpty() || matcher.Match(entry) == (mode == TFindMode::fmDisp));
            EXPECT_EQ(list->Count(), want) << text;
        }
    }
}

// Fixture whose base path ends in a slash, where the pane looks for filter.txt.
class FilterPaneTest : public PrivateHomeTest
{
protected:
    void SetUp() override
    {
        PrivateHomeTest::SetUp();
        FBase = DecodeFileName(FRoot) + "/";
    }
    QString FBase;
};

TEST_F(FilterPaneTest, LoadsFilterTxtAddsBeforeTheSelectionAndSaves)
{
    ASSERT_TRUE(WriteListFile(FBase + "filter.txt", {"*.txt", "/tmp"}));
    TFilterListPane pane(FBase);
    EXPECT_EQ(pane.Entries(), QStringList({"*.txt", "/tmp"}));
    // With no row selected, a new entry goes at the end.
    pane.AddEntry(QStringLiteral("end"));
    pane.lstFilter->setCurrentRow(1);
    // With row 1 selected, the new entry is inserted before it; an empty entry is allowed.
    pane.AddEntry(QString());
    EXPECT_EQ(pane.Entries(), QStringList({"*.txt", "", "/tmp", "end"}));
    // The selection stayed on "/tmp", which moved down one row.
    pane.DeleteSelected();
    // Deleting removes /tmp, the selected row.
    EXPECT_EQ(pane.Entries(), QStringList({"*.txt", "", "end"}));
    EXPECT_TRUE(pane.SaveFilterFile());
    EXPECT_EQ(ReadListFile(FBase + "filter.txt"), QStringList({"*.txt", "", "end"}));
    // .txt is added only when the name has no extension.
    EXPECT_EQ(FilterFileNameWithExtension(QStringLiteral("/a/list")), QStringLiteral("/a/list.txt"));
    EXPECT_EQ(FilterFileNameWithExtension(QStringLiteral("/a/list.lst")), QStringLiteral("/a/list.lst"));
}

TEST_F(FilterPaneTest, TheAddPromptStartsWithTheClipboardText)
{
    TFilterListPane pane(FBase);
    // The prompt's starting text comes from PromptText, replaced here so the test does not depend
    // on the clipboard.
    pane.PromptText = [] { return QStringLiteral("*.cpp"); };
    // trigger() blocks inside the input dialog, so a timer finds the visible dialog after 50 ms,
    // checks its title, label and starting text, and accepts it.
    QTimer::singleShot(50, [] {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            auto *dialog = qobject_cast<QInputDialog *>(w);
            if (!dialog || !dialog->isVisible()) continue;
            EXPECT_EQ(dialog->windowTitle(), QStringLiteral("フィルタリストに追加"));
            EXPECT_EQ(dialog->labelText(), QStringLiteral("フィルターまたはフルパスを入力して下さい"));
            EXPECT_EQ(dialog->textValue(), QStringLiteral("*.cpp"));
            dialog->accept();
        }
    });
    pane.mnuFilterAdd->trigger();
    // Accepting adds the starting text as the only entry.
    EXPECT_EQ(pane.Entries(), QStringList({"*.cpp"}));
}
