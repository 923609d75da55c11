/*
 * Tests the folder combo box: the skeleton of rows that InitData builds from the desktop and the
 * home folder, the rows inserted when a deeper path is shown, their removal when a row is picked,
 * and its position saved to an ini file. Each test starts from a private home holding a small
 * folder tree, with the option file inside that home. The helpers read both the box's strings and
 * its parallel list of combo items, so the tests can check that the two stay in step.
 */
#include "shell/ui/ShellComboBoxEx.h"

#include "common/PrivateHome.h"
#include "util/IniFile.h"
#include "util/PathText.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// SetUp creates the folders before InitData runs, so the skeleton built there already lists docs,
// music and .secret. The option file is set first for the same reason.
class ShellComboBoxExTest : public PrivateHomeTest
{
protected:
    void SetUp() override
    {
        PrivateHomeTest::SetUp();
        for (const char *dir : {"/docs", "/docs/a", "/docs/a/b", "/music", "/.secret"})
            ASSERT_EQ(::mkdir(FRoot + dir, 0755), 0);
        FBox.SetOptionFile(DecodeFileName(FRoot) + "/brellin.ini");
        FBox.InitData();
    }
    QStringList Texts() const
    {
        QStringList texts;
        for (int i = 0; i < FBox.count(); ++i) texts << FBox.itemText(i);
        return texts;
    }
    // Counts only rows added for a shown path. Skeleton rows report false, so 0 means the box
    // holds just its skeleton.
    int Inserted() const
    {
        int n = 0;
        for (int i = 0; i < FBox.ShellComboList()->Count(); ++i) n += FBox.ShellComboList()->ComboItem(i)->Inserted();
        return n;
    }
    // Builds an item ID for the path, hands it to the box, and then frees the ID it allocated.
    void Show(const QByteArray &path)
    {
        PItemIDList id = PathToItemID(DecodeFileName(path));
        ASSERT_TRUE(id);
        FBox.SetNameSpace(id);
        FreeItemID(id);
    }

    TShellComboBoxEx FBox;
};

TEST_F(ShellComboBoxExTest, SkeletonIsTheDesktopItsChildrenAndTheHomeFolders)
{
    ASSERT_TRUE(FBox.Initialized());
    const TShellComboList *list = FBox.ShellComboList();
    ASSERT_GE(list->Count(), 5);
    // The combo list and the Qt items must have the same length, since row i of one describes
    // string i of the other.
    EXPECT_EQ(list->Count(), FBox.count()); // rows and strings stay aligned
    EXPECT_EQ(list->ComboItem(0)->Level(), 0);
    EXPECT_EQ(FBox.currentIndex(), 0);
    EXPECT_EQ(Inserted(), 0);
    // The home folder first, its folders below it (hidden ones too).
    EXPECT_EQ(list->ComboItem(1)->Path(), DecodeFileName(FRoot));
    const QStringList texts = Texts();
    EXPECT_TRUE(texts.contains("docs"));
    EXPECT_TRUE(texts.contains("music"));
    EXPECT_TRUE(texts.contains(".secret"));
    EXPECT_TRUE(texts.contains("ごみ箱"));
    EXPECT_EQ(list->FirstChild(1), 2);
    // Row 1 is the home folder, so its first child is at level 2 and is expected to be indented by
    // 24.
    EXPECT_EQ(list->ComboItem(list->FirstChild(1))->Indent(), 24);
    // Hierarchy walks over the order.
    const int next = list->NextSibling(1);
    ASSERT_GT(next, 1);
    EXPECT_EQ(list->ComboItem(next)->Level(), 1);
    EXPECT_EQ(list->PrevSibling(next), 1);
    // The subtree of row 1 ends exactly where its next sibling begins, so no deeper row lies
    // between them.
    EXPECT_EQ(list->SubtreeEnd(1), next);
    EXPECT_EQ(list->ComboItem(list->LastChild(1))->Level(), 2);
    EXPECT_GE(FBox.RowHeight(), 18);
}

TEST_F(ShellComboBoxExTest, APathIsInsertedBelowItsAncestorsAndTrimmedByPicks)
{
    Show(FRoot + "/docs/a/b");
    EXPECT_EQ(FBox.Path(), DecodeFileName(FRoot + "/docs/a/b"));
    const int inserted = Inserted();
    // docs is a skeleton row, so at least a and b must be inserted below it.
    EXPECT_GE(inserted, 2);
    const int b = FBox.currentIndex();
    // The inserted ancestor sits directly above the current row and is one level shallower.
    const int a = b - 1;
    EXPECT_EQ(FBox.itemText(a), "a");
    EXPECT_TRUE(FBox.ShellComboList()->ComboItem(a)->Inserted());
    EXPECT_EQ(FBox.ShellComboList()->ComboItem(b)->Level(), FBox.ShellComboList()->ComboItem(a)->Level() + 1);

    // The same folder again changes nothing.
    Show(FRoot + "/docs/a/b");
    EXPECT_EQ(Inserted(), inserted);

    // Picking an inserted ancestor drops what is below it.
    QSignalSpy picked(&FBox, &TShellComboBoxEx::folderPicked);
    // PickRow emits folderPicked once and drops only the rows below the pick, here just b.
    FBox.PickRow(a);
    EXPECT_EQ(picked.size(), 1);
    EXPECT_EQ(FBox.Path(), DecodeFileName(FRoot + "/docs/a"));
    EXPECT_EQ(Inserted(), inserted - 1);

    // Picking the desktop removes every inserted item.
    FBox.PickRow(0);
    EXPECT_EQ(Inserted(), 0);
    EXPECT_EQ(FBox.currentIndex(), 0);
    EXPECT_EQ(FBox.ShellComboList()->Count(), FBox.count());

    // A pick of a skeleton folder after a path: the path goes.
    Show(FRoot + "/docs/a/b");
    EXPECT_GT(Inserted(), 0);
    // indexOf returns a qsizetype, hence the cast. music is a skeleton row, so every inserted row
    // goes.
    FBox.PickRow(int(Texts().indexOf("music")));
    EXPECT_EQ(FBox.Path(), DecodeFileName(FRoot + "/music"));
    EXPECT_EQ(Inserted(), 0);
    // The desktop itself has no row to find.
    PItemIDList desktop = AllocItemID(2);
    EXPECT_EQ(FBox.FindOrInsert(desktop), -1);
    EXPECT_EQ(FBox.FindOrInsert(nullptr), -1);
    FreeItemID(desktop);
}

TEST_F(ShellComboBoxExTest, PositionSettings)
{
    // No "Combo" section exists yet, so this loads the defaults: the origin and a width of 300.
    FBox.LoadSetting("Combo");
    EXPECT_EQ(FBox.pos(), QPoint(0, 0));
    EXPECT_EQ(FBox.width(), 300);
    FBox.move(12, 34);
    FBox.resize(222, FBox.height());
    FBox.SaveSetting("Combo");
    const TMemIniFile ini(FBox.OptionFile());
    EXPECT_EQ(ini.ReadInteger("Combo", "Left", -1), 12);
    EXPECT_EQ(ini.ReadInteger("Combo", "Top", -1), 34);
    EXPECT_EQ(ini.ReadInteger("Combo", "Width", -1), 222);
}

} // namespace
