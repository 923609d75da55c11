// The tree and the file list linked: who follows whom.

#include "common/PrivateHome.h"
#include "common/TestWait.h"
#include "shell/ShellNamespace.h"
#include "shell/ui/ShellListViewEx.h"
#include "shell/ui/ShellTreeViewEx.h"
#include "util/PathText.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

class ShellTreeLinkTest : public PrivateHomeTest
{
protected:
    static QString Text(const QByteArray &path) { return DecodeFileName(path); }
    static bool ListShows(TShellListViewEx &list, const QByteArray &path)
    {
        return WaitUntil([&] { return !list.IsBusy() && EncodeFileName(list.Path()) == path; });
    }
};

} // namespace

TEST_F(ShellTreeLinkTest, TreeAndListFollowEachOther)
{
    const QByteArray a = FRoot + "/a";
    for (const QByteArray &d : {a, a + "/b", a + "/b/c", a + "/.h"}) ASSERT_EQ(::mkdir(d, 0755), 0);
    auto tree = std::make_unique<TShellTreeViewEx>();
    TShellListViewEx list;
    tree->SetIncludeHidden(false);
    tree->SetShellListView(&list);
    EXPECT_EQ(list.ShellTreeView(), tree.get());
    EXPECT_FALSE(list.IncludeHidden());
    EXPECT_TRUE(ListShows(list, FRoot + "/Desktop")); // the tree's folder: the desktop

    // Tree to list.
    tree->SetPath(Text(a));
    ASSERT_TRUE(ListShows(list, a));
    EXPECT_EQ(list.FileList()->Count(), 1); // "b"; ".h" is hidden

    // List to tree: a folder opened in the list selects its node.
    const int row = list.FindCaption(QStringLiteral("b"), 0, false, false);
    ASSERT_GE(row, 0);
    list.ActivateRow(row);
    EXPECT_EQ(tree->Path(), Text(a + "/b"));
    ASSERT_TRUE(ListShows(list, a + "/b"));
    EXPECT_EQ(tree->UndoList().size(), 2); // the desktop, a

    // Back: the list goes with the tree.
    tree->Undo();
    ASSERT_TRUE(ListShows(list, a));

    // Hidden items switched on either side reach the other.
    list.SetIncludeHidden(true);
    EXPECT_TRUE(tree->IncludeHidden());
    ASSERT_TRUE(WaitUntil([&] { return !list.IsBusy() && list.FileList()->Count() == 2; }));
    tree->SetIncludeHidden(false);
    EXPECT_FALSE(list.IncludeHidden());

    // Unlinked, and a tree that goes leaves no link behind.
    tree->SetShellListView(nullptr);
    EXPECT_EQ(list.ShellTreeView(), nullptr);
    tree->SetShellListView(&list);
    tree.reset();
    EXPECT_EQ(list.ShellTreeView(), nullptr);
}
