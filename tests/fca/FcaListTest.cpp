// The file copy assistance: the list's editing rules, its display texts,
// the log lines, and the page's drop, hover, keys, destination pop-up and
// list files.

#include "common/FileTree.h"
#include "common/PrivateHome.h"
#include "common/TestWait.h"

#include "common/MsgBoxCatcher.h"
#include "dnd/FileDropTarget.h"
#include "fca/FcaList.h"
#include "fca/FcaPane.h"
#include "shell/FileOperation.h"
#include "shell/ui/FileJobRunner.h"
#include "util/TextFile.h"

#include <QApplication>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTest>

#include <memory>

// Tests the file copy assistance list on its own and then the page built on it. TFcaList is
// checked for inserting and removing blanks by index, for sorting and adding that drop blanks and
// case-insensitive duplicates, and for display texts shortened to a pixel width, along with the
// log lines and list-file names. TFcaPane runs in a private home folder that holds src, dst and
// other folders and two files. Its operation, question-dialog, folder and list-work hooks are
// replaced, so drops, hovering, keys and the destination menu can be checked through the entries,
// the selection, the log and the files on disk.
TEST(FcaList, EditingRules)
{
    TFcaList list;
    list.SetEntries({"/a", "/b", "/c"});
    list.InsertBlanksBetweenAll();
    EXPECT_EQ(list.Entries(), QStringList({"/a", "", "/b", "", "/c"}));
    // Index 0 inserts in front of everything.
    list.InsertBlank(0);
    EXPECT_EQ(list.Entries(), QStringList({"", "/a", "", "/b", "", "/c"}));
    // The first entry is never examined: a blank first entry stays.
    list.DeleteBlanks();
    EXPECT_EQ(list.Entries(), QStringList({"", "/a", "/b", "/c"}));
    // An index below zero or equal to the count inserts nothing, and a delete at 9 removes
    // nothing, so the count stays 4.
    list.InsertBlank(-1);
    list.InsertBlank(4);
    list.Delete(9);
    EXPECT_EQ(list.Count(), 4);
    // Deleting at 0 removes the blank first entry that DeleteBlanks kept.
    list.Delete(0);
    EXPECT_EQ(list.Entries(), QStringList({"/a", "/b", "/c"}));
}

TEST(FcaList, SortDropsBlanksAndCaseDuplicates)
{
    TFcaList list;
    // One entry: no sort runs; adding the current folder to an empty list just adds it.
    list.AddPath(QStringLiteral("/z"));
    EXPECT_EQ(list.Entries(), QStringList({"/z"}));
    // A list with a single entry, even a blank one, is left as it is.
    list.SetEntries({""});
    list.Sort();
    EXPECT_EQ(list.Entries(), QStringList({""}));
    // The blanks go, /ALPHA goes as a case-insensitive duplicate of /alpha, and the rest are
    // ordered without regard to case, so /Zeta ends up last.
    list.SetEntries({"/Zeta", "", "/alpha", "/ALPHA", "/beta", ""});
    list.Sort();
    EXPECT_EQ(list.Entries(), QStringList({"/alpha", "/beta", "/Zeta"}));
    // Add-load keeps nothing blank either.
    list.AddLoad({"", "/Beta", "/gamma", ""});
    // /Beta matches /beta and adds nothing, while /gamma lands in its sorted place.
    EXPECT_EQ(list.Entries(), QStringList({"/alpha", "/beta", "/gamma", "/Zeta"}));
    // Dropped paths: only folders are added.
    list.AddFolders({"/file", "/delta", "/DELTA"}, [](const QString &p) { return p != QStringLiteral("/file"); });
    EXPECT_EQ(list.Entries(), QStringList({"/alpha", "/beta", "/delta", "/gamma", "/Zeta"}));
}

TEST(FcaList, DisplayTextsShortenOnlyWhatDoesNotFit)
{
    TFcaList list;
    const QString longPath = QStringLiteral("/home/user/Projects/Common Files/System/ado/msado15");
    list.SetEntries({"/short", "", longPath});
    // 9 points: a character counts 6.75 pixels; 200 pixels hold 29 of them.
    const QStringList texts = list.DisplayTexts(200, 9);
    EXPECT_EQ(texts[0], QStringLiteral("/short"));
    EXPECT_EQ(texts[1], QString());
    // The shortened text keeps "/.../" and as many trailing components as fit: this form has 23
    // characters, and adding "Common Files/" would make 36, more than 29.
    EXPECT_EQ(texts[2], QStringLiteral("/.../System/ado/msado15"));
    EXPECT_LE(texts[2].size(), 29);
    // Wide enough: the full path.
    EXPECT_EQ(list.DisplayTexts(1000, 9)[2], longPath);
    // Only the displayed text is shortened; the stored entry stays complete.
    EXPECT_EQ(list.Entries()[2], longPath);
}

TEST(FcaList, LogLines)
{
    // Each source path gets its own line, then one summary line naming the destination and the
    // verb, then a blank separator; a failure changes only the summary.
    EXPECT_EQ(FcaLogLines({"/s/a", "/s/b"}, QStringLiteral("/d"), QStringLiteral("コピー"), true),
              QStringList({"/s/a", "/s/b", "を /d へコピーしました", ""}));
    EXPECT_EQ(FcaLogLines({"/s/a"}, QStringLiteral("/d"), QStringLiteral("移動"), false),
              QStringList({"/s/a", "を /d へ移動しようとしましたが失敗しました", ""}));
    // .lst is appended only when the name has no extension.
    EXPECT_EQ(FcaListFileName(QStringLiteral("/x/list")), QStringLiteral("/x/list.lst"));
    EXPECT_EQ(FcaListFileName(QStringLiteral("/x/list.txt")), QStringLiteral("/x/list.txt"));
}

class FcaPaneTest : public PrivateHomeTest
{
protected:
    void SetUp() override
    {
        PrivateHomeTest::SetUp();
        // FBase is the decoded root plus /base/, the folder the pane is given for its list files.
        FBase = DecodeFileName(FRoot) + "/base/";
        ::mkdir(FRoot + "/base", 0755);
        for (const char *d : {"/src", "/dst", "/other"}) ::mkdir(FRoot + d, 0755);
        WriteBytes(FRoot + "/src/a.txt", "alpha");
        WriteBytes(FRoot + "/src/b.txt", "beta");
        FPane = std::make_unique<TFcaPane>(FBase);
        // The pane is sized and shown so its rows have real rectangles for the hover and key
        // tests.
        FPane->resize(300, 400);
        FPane->show();
    }
    void TearDown() override
    {
        // The pane is destroyed before the private home is torn down.
        FPane.reset();
        PrivateHomeTest::TearDown();
    }
    QString Path(const char *rel) const { return DecodeFileName(FRoot) + QString::fromUtf8(rel); }
    // The last lines of the log, so a check sees only what the latest operation wrote.
    QStringList LogTail(int lines) const { return FPane->LogLines().mid(FPane->LogLines().size() - lines); }

    QString FBase;
    TMsgBoxCatcher FBoxes;
    std::unique_ptr<TFcaPane> FPane;
};

TEST_F(FcaPaneTest, DropNeedsAnExistingSelectedDestination)
{
    FPane->List().SetEntries({Path("/dst"), QString(), Path("/gone")});
    FPane->Rebuild();
    int runs = 0;
    // Counts calls; any call would mean a drop got through to the operation.
    FPane->RunOperation = [&](const QStringList &, const QString &, bool) { return ++runs, true; };
    // No row is selected yet.
    FPane->DropOnDestination({Path("/src/a.txt")});
    EXPECT_EQ(FBoxes.texts.value(0), QStringLiteral("送り先を指定して下さい。"));
    // Row 1 is the blank entry, so the missing-folder text comes with an empty path.
    FPane->SelectRow(1);
    FPane->DropOnDestination({Path("/src/a.txt")});
    EXPECT_EQ(FBoxes.texts.value(1), QStringLiteral("フォルダが見つかりません。："));
    FPane->SelectRow(2);
    FPane->DropOnDestination({Path("/src/a.txt")});
    EXPECT_EQ(FBoxes.texts.value(2), QStringLiteral("フォルダが見つかりません。：") + Path("/gone"));
    // None of the three refused drops reached RunOperation.
    EXPECT_EQ(runs, 0);
}

// The log says what the engine did: a copy that went through, and one
// whose only item was skipped at a conflict.
TEST_F(FcaPaneTest, TheLogTellsTheEngineResult)
{
    FPane->List().SetEntries({Path("/dst")});
    FPane->Rebuild();
    FPane->SelectRow(0);
    // Every conflict question is answered with Skip; the previous dialog is restored at the end.
    const TFileQuestionDialog old =
        SetFileQuestionDialog([](QWidget *, const TFileQuestion &) { return TFileAnswer::faSkip; });
    FPane->DropOnDestination({Path("/src/a.txt")});
    EXPECT_TRUE(Exists(FRoot + "/dst/a.txt"));
    EXPECT_EQ(LogTail(3), QStringList({Path("/src/a.txt"), "を " + Path("/dst") + " へコピーしました", ""}));
    // The same file again: the conflict is skipped, nothing was copied.
    FPane->DropOnDestination({Path("/src/a.txt")});
    EXPECT_EQ(LogTail(2), QStringList({"を " + Path("/dst") + " へコピーしようとしましたが失敗しました", ""}));
    // Move mode moves.
    FPane->SetMoveMode(true);
    FPane->DropOnDestination({Path("/src/b.txt")});
    EXPECT_FALSE(Exists(FRoot + "/src/b.txt"));
    EXPECT_TRUE(Exists(FRoot + "/dst/b.txt"));
    EXPECT_EQ(LogTail(2), QStringList({"を " + Path("/dst") + " へ移動しました", ""}));
    SetFileQuestionDialog(old);
}

TEST_F(FcaPaneTest, HoverNeverSelectsABlankEntry)
{
    FPane->List().SetEntries({Path("/dst"), QString(), Path("/other")});
    FPane->Rebuild();
    QListWidget *list = FPane->lstFCADir;
    auto centre = [&](int row) { return list->visualItemRect(list->item(row)).center(); };
    // Hovering over a blank row, or over the empty space below the rows, keeps the previous
    // selection.
    FPane->HoverAt(centre(0));
    EXPECT_EQ(FPane->SelectedRow(), 0);
    FPane->HoverAt(centre(1));
    EXPECT_EQ(FPane->SelectedRow(), 0);
    FPane->HoverAt(centre(2));
    EXPECT_EQ(FPane->SelectedRow(), 2);
    FPane->HoverAt(QPoint(5, list->viewport()->height() - 2));
    EXPECT_EQ(FPane->SelectedRow(), 2);
}

TEST_F(FcaPaneTest, KeysNeedTheExactModifiers)
{
    FPane->List().SetEntries({"/a", "/b", "/c"});
    FPane->Rebuild();
    FPane->SelectRow(1);
    QListWidget *list = FPane->lstFCADir;
    // Ctrl+Alt+Space does nothing, Ctrl+Space inserts one blank before the selected row, and
    // Ctrl+Shift+Space puts a blank between every pair.
    QTest::keyClick(list, Qt::Key_Space, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(FPane->List().Entries(), QStringList({"/a", "/b", "/c"}));
    QTest::keyClick(list, Qt::Key_Space, Qt::ControlModifier);
    EXPECT_EQ(FPane->List().Entries(), QStringList({"/a", "", "/b", "/c"}));
    FPane->List().SetEntries({"/a", "/b", "/c"});
    FPane->Rebuild();
    QTest::keyClick(list, Qt::Key_Space, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(FPane->List().Entries(), QStringList({"/a", "", "/b", "", "/c"}));
    // Delete removes the selected entry and selects the one now there; the
    // last entry when the removed one was last.
    FPane->SelectRow(2);
    // Removing /b at row 2 moves the second blank up into that row, and row 2 stays selected.
    QTest::keyClick(list, Qt::Key_Delete, Qt::ShiftModifier);
    EXPECT_EQ(FPane->List().Entries(), QStringList({"/a", "", "", "/c"}));
    EXPECT_EQ(FPane->SelectedRow(), 2);
    FPane->SelectRow(3);
    QTest::keyClick(list, Qt::Key_Delete);
    EXPECT_EQ(FPane->SelectedRow(), 2);
    // Without a selection nothing goes and the last entry is selected.
    list->clearSelection();
    QTest::keyClick(list, Qt::Key_Delete);
    EXPECT_EQ(FPane->List().Count(), 3);
    EXPECT_EQ(FPane->SelectedRow(), 2);
}

TEST_F(FcaPaneTest, FoldersDroppedOnTheLogAreAddedSorted)
{
    // The list starts with a blank, which the sorted add removes.
    FPane->List().SetEntries({Path("/other"), QString()});
    FPane->Rebuild();
    ::mkdir(FRoot + "/Dst", 0755);
    // The file, the missing path and one of the two case-twin dst folders are not added; the other
    // joins and sorts before /other, which leaves two entries.
    FPane->AddDroppedFolders({Path("/src/a.txt"), Path("/dst"), Path("/Dst"), Path("/missing")});
    EXPECT_EQ(FPane->List().Entries().size(), 2);
    EXPECT_EQ(FPane->List().Entries().last(), Path("/other"));
    // The list widget is rebuilt to match.
    EXPECT_EQ(FPane->lstFCADir->count(), 2);
}

TEST_F(FcaPaneTest, DestinationPopupGreysTheCurrentFolderCaseSensitively)
{
    ::mkdir(FRoot + "/DST", 0755);
    // The entries hold the current folder, a blank, an uppercase twin that exists and a folder
    // that does not.
    FPane->List().SetEntries({Path("/dst"), QString(), Path("/DST"), Path("/missing")});
    FPane->CurrentFolder = [&] { return Path("/dst"); };
    FPane->TabFolders = [&] { return QStringList({Path("/other"), QString()}); };
    FPane->SelectedPaths = [] { return QStringList(); };
    // With nothing selected there is no menu at all.
    EXPECT_EQ(FPane->BuildDestinationMenu(true, FPane.get()), nullptr);
    FPane->SelectedPaths = [&] { return QStringList({Path("/src/a.txt")}); };
    std::unique_ptr<QMenu> menu(FPane->BuildDestinationMenu(false, nullptr));
    ASSERT_TRUE(menu);
    QStringList texts;
    QList<bool> enabled;
    for (QAction *a : menu->actions()) {
        texts.append(a->isSeparator() ? QStringLiteral("-") : a->text());
        enabled.append(a->isEnabled());
    }
    // Disabled are the title row, the current folder and the missing folder; /DST stays enabled
    // because the comparison with the current folder is case-sensitive. Blank entries and blank
    // tab folders give no item, and a separator comes before the tab folders.
    EXPECT_EQ(texts,
              QStringList({"コピー先を指定", Path("/dst"), Path("/DST"), Path("/missing"), "-", Path("/other")}));
    EXPECT_EQ(enabled, QList<bool>({false, false, true, false, true, true}));
    EXPECT_EQ(menu->property("mark").toInt(), 2);
    // Choosing a destination copies the selection and logs it, with the
    // list paused around it.
    QStringList calls;
    FPane->BeginListWork = [&] { calls.append("begin"); };
    FPane->EndListWork = [&] { calls.append("end"); };
    // Action 5 is the tab folder /other.
    menu->actions()[5]->trigger();
    // WaitUntil polls until both hooks have run, and only then are the copy and the log checked.
    ASSERT_TRUE(WaitUntil([&] { return calls.size() == 2; }));
    EXPECT_EQ(calls, QStringList({"begin", "end"}));
    EXPECT_TRUE(Exists(FRoot + "/other/a.txt"));
    EXPECT_EQ(LogTail(2), QStringList({"を " + Path("/other") + " へコピーしました", ""}));
}

TEST_F(FcaPaneTest, ListFilesSaveLoadAndAddLoad)
{
    // A plain save and load keep both the order and the blank.
    FPane->List().SetEntries({"/b", "", "/a"});
    const QString file = FBase + "mine.lst";
    ASSERT_TRUE(FPane->SaveListFile(file));
    FPane->Clear();
    FPane->LoadListFile(file);
    EXPECT_EQ(FPane->List().Entries(), QStringList({"/b", "", "/a"}));
    // Adding the same file merges it: duplicates and the blank drop out and the result is sorted.
    FPane->AddLoadListFile(file);
    EXPECT_EQ(FPane->List().Entries(), QStringList({"/a", "/b"}));
    // FolderList.lst is read when the page is made.
    ASSERT_TRUE(FPane->SaveFolderList());
    TFcaPane again(FBase);
    EXPECT_EQ(again.List().Entries(), QStringList({"/a", "/b"}));
    // A new pane's log holds only the hint line.
    EXPECT_EQ(again.LogLines(),
              QStringList({"ここにフォルダをドラッグ＆ドロップすると、上のフォルダリストに追加されます。"}));
}
