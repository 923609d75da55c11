// Folder menus, the drive bar and the link bar.

#include "ToolsFixture.h"

#include "tools/DriveBar.h"
#include "tools/FolderMenus.h"
#include "tools/LinkBar.h"
#include "util/RecordList.h"

#include <QComboBox>
#include <QDir>
#include <QMouseEvent>
#include <QToolBar>

#include <condition_variable>
#include <mutex>

namespace {
// "Favorite2.ini": a group, then the folder "リンク" with two favorites.
bool WriteFavoriteFileLines(const QString &base)
{
    // The tab-indented lines become favorites inside the folder row "リンク" above them, which is
    // what the link bar test reads back, and "その他" stays at the top level.
    TRecordList list;
    ResetFavoriteList(list);
    ParseFavoriteLines({"リンク", "\tホーム|/home", "\tテンポラリ|/tmp", "その他|/usr"}, list);
    return WriteFavoriteFile(base + "/Favorite2.ini", list);
}
} // namespace

TEST(FolderMenu, RowsAndColumnBreaks)
{
    // 768 pixels of height with rows of 19 give 38 rows per column; a zero height or a zero row
    // height falls back to 10 rows.
    EXPECT_EQ(FolderMenuRows(768, 19), 38);
    EXPECT_EQ(FolderMenuRows(0, 19), 10);
    EXPECT_EQ(FolderMenuRows(768, 0), 10);
    // With 300 entries and 38 rows, a break comes every 38 entries, giving 7 breaks and 8 columns;
    // exactly 38 entries need no break, and 39 need one.
    EXPECT_EQ(FolderMenuColumnBreaks(300, 38), QList<int>({38, 76, 114, 152, 190, 228, 266}));
    EXPECT_EQ(FolderMenuColumnBreaks(38, 38), QList<int>());
    EXPECT_EQ(FolderMenuColumnBreaks(39, 38), QList<int>({38}));
}

TEST(FolderMenu, ListsAtMost300FoldersSortedWithoutCase)
{
    QTemporaryDir dir;
    // 301 folders named with three zero-padded digits, plus one plain file, show that the listing
    // stops at 300 folders and skips files.
    for (int i = 0; i < 301; ++i) ASSERT_TRUE(QDir(dir.path()).mkdir(QString("d%1").arg(i, 3, 10, QChar('0'))));
    QFile(dir.path() + "/file.txt").open(QIODevice::WriteOnly);
    EXPECT_EQ(ListSubFolders(dir.path(), false).size(), 300);

    QTemporaryDir small;
    // ".hidden" appears only when the second argument is true, "Zfile" never does, and the sort
    // ignores case, so "Alpha" comes before "beta".
    for (const char *name : {"beta", "Alpha", "gamma", ".hidden"}) ASSERT_TRUE(QDir(small.path()).mkdir(name));
    QFile(small.path() + "/Zfile").open(QIODevice::WriteOnly);
    EXPECT_EQ(ListSubFolders(small.path(), false), QStringList({"Alpha", "beta", "gamma"}));
    EXPECT_EQ(ListSubFolders(small.path(), true), QStringList({".hidden", "Alpha", "beta", "gamma"}));
    EXPECT_TRUE(ListSubFolders(small.path() + "/missing", true).isEmpty());
}

class FolderMenusTest : public ToolsFixture
{
protected:
    void SetUp() override
    {
        ToolsFixture::SetUp();
        // OpenFolder is replaced so that every path a menu entry opens is collected in FOpened for
        // the tests to check.
        menus = new TFolderMenus(FHost, Menu("mnuDir"), FWindow.get());
        menus->OpenFolder = [this](const QString &p) { FOpened.append(p); };
        // "b" has the sub-folder "deep", while "A" and "deep" have none; the tests rely on this
        // shape.
        ASSERT_TRUE(QDir().mkpath(Base() + "/top/b/deep"));
        ASSERT_TRUE(QDir().mkpath(Base() + "/top/A"));
    }
    QStringList Texts(QMenu *menu)
    {
        QStringList out;
        for (QAction *a : menu->actions()) out.append(a->text());
        return out;
    }
    TFolderMenus *menus = nullptr;
};

TEST_F(FolderMenusTest, EntriesArriveFromAWorkerAndEachHasOneEmptyChild)
{
    QMenu *link = menus->mnuTBarLink();
    ASSERT_EQ(link->objectName(), "mnuTBarLink");
    // Filling runs on a worker, so the menu is polled until the two sorted names arrive; each
    // entry keeps its full path in the "hint" property.
    menus->FillFolderMenu(link, Base() + "/top");
    ASSERT_TRUE(WaitUntil([&] { return Texts(link) == QStringList({"A", "b"}); }));
    QAction *b = link->actions()[1];
    EXPECT_EQ(b->property("hint").toString(), Base() + "/top/b");
    ASSERT_TRUE(b->menu());
    EXPECT_EQ(Texts(b->menu()), QStringList({""}));

    // A sub-menu is filled when it opens; a folder without sub-folders
    // shows one empty entry.
    Q_EMIT b->menu()->aboutToShow();
    // Emitting aboutToShow is what starts the listing of a sub-menu; until then it holds only the
    // empty entry checked above.
    ASSERT_TRUE(WaitUntil([&] { return Texts(b->menu()) == QStringList({"deep"}); }));
    QMenu *deep = b->menu()->actions()[0]->menu();
    Q_EMIT deep->aboutToShow();
    ASSERT_TRUE(WaitUntil([&] { return Texts(deep) == QStringList({""}); }));
    // The empty entry of a folder without sub-folders is disabled, so nothing can be opened from
    // it.
    EXPECT_FALSE(deep->actions()[0]->isEnabled());
}

TEST_F(FolderMenusTest, AFolderThatDoesNotAnswerShowsAnEllipsisAndNeverBlocks)
{
    std::mutex lock;
    std::condition_variable cv;
    bool release = false;
    // This Lister blocks its worker thread on the condition variable until release is set, while
    // the test thread and its event loop keep running.
    menus->Lister = [&](const QString &, bool) {
        std::unique_lock<std::mutex> hold(lock);
        cv.wait(hold, [&] { return release; }); // a dead mount
        return QStringList({"late"});
    };
    QMenu *link = menus->mnuTBarLink();
    menus->FillFolderMenu(link, "/net/dead");
    // FillFolderMenu returns at once with one disabled ellipsis entry while the listing is still
    // pending.
    EXPECT_EQ(Texts(link), QStringList({"…"}));
    EXPECT_FALSE(link->actions()[0]->isEnabled());
    QTest::qWait(100); // the event loop runs meanwhile
    EXPECT_EQ(Texts(link), QStringList({"…"}));
    // Filled again before the first answer: only the newer listing counts.
    menus->Lister = [](const QString &, bool) { return QStringList({"fresh"}); };
    // A second fill of the same menu supersedes the first one; the blocked first listing still
    // finishes later, and its "late" result must be dropped.
    menus->FillFolderMenu(link, "/net/alive");
    ASSERT_TRUE(WaitUntil([&] { return Texts(link) == QStringList({"fresh"}); }));
    {
        // Setting release under the lock lets the waiting predicate see it; the notify follows
        // once the lock is released.
        std::lock_guard<std::mutex> hold(lock);
        release = true;
    }
    cv.notify_all();
    // The wait gives the first worker time to deliver "late", so the next check proves the older
    // answer was ignored.
    QTest::qWait(100);
    EXPECT_EQ(Texts(link), QStringList({"fresh"}));
}

TEST_F(FolderMenusTest, ClickSpaceAndRightButtonOpenTheEntry)
{
    QMenu *link = menus->mnuTBarLink();
    menus->FillFolderMenu(link, Base() + "/top");
    ASSERT_TRUE(WaitUntil([&] { return link->actions().size() == 2; }));
    // The menu has to be shown and exposed before synthetic clicks can land on the geometry of an
    // action.
    link->popup(QPoint(10, 10));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(link));
    QAction *b = link->actions()[1];
    const QPoint at = link->actionGeometry(b).center();
    QTest::mouseClick(link, Qt::LeftButton, {}, at);
    EXPECT_EQ(FOpened, QStringList({Base() + "/top/b"}));
    // A left click opens the entry and closes the menu.
    EXPECT_FALSE(link->isVisible());

    link->popup(QPoint(10, 10));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(link));
    // Entries are sorted, so index 0 is "A", and Space opens the active entry.
    link->setActiveAction(link->actions()[0]);
    QTest::keyClick(link, Qt::Key_Space);
    EXPECT_EQ(FOpened.last(), Base() + "/top/A");

    link->popup(QPoint(10, 10));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(link));
    // The right button is checked through FShownItems, which receives the path of the entry under
    // the pointer.
    QTest::mouseClick(link, Qt::RightButton, {}, link->actionGeometry(link->actions()[1]).center());
    EXPECT_EQ(FShownItems, QStringList({Base() + "/top/b"}));
}

TEST_F(FolderMenusTest, FolderListShowsTheVolumes)
{
    QMenu *dir = Menu("mnuDir");
    // Showing the menu rebuilds the drive entries; only visible actions are compared, because the
    // first action, "mnuDmy", stays in the menu but hidden.
    Q_EMIT dir->aboutToShow();
    const QStringList roots = DriveEntries();
    QStringList shown;
    for (QAction *a : dir->actions())
        if (a->isVisible()) shown.append(a->property("hint").toString());
    EXPECT_EQ(shown, roots);
    EXPECT_EQ(dir->actions()[0]->objectName(), "mnuDmy"); // still a command, hidden
    Q_EMIT dir->aboutToShow();                            // filled again, not added to
    // A second show replaces the entries instead of appending them, so the count stays one above
    // the number of roots.
    EXPECT_EQ(dir->actions().size(), roots.size() + 1);
}

TEST(DriveBar, IdentifiersAreStableNamesOfTheMountPoint)
{
    EXPECT_EQ(DriveIdentifier("/"), "_");
    EXPECT_EQ(DriveIdentifier("/media/usb"), "_media_usb");
    // Letters stay as they are, each slash becomes "_", and other bytes become "Z" plus two hex
    // digits; "Z" itself is escaped too, as "/mnt/Zip" shows.
    EXPECT_EQ(DriveIdentifier("/media/My-Stick"), "_media_MyZ2DStick");
    EXPECT_EQ(DriveIdentifier("/mnt/Zip"), "_mnt_Z5Aip");
    // A literal underscore must not produce the same name as a slash.
    EXPECT_NE(DriveIdentifier("/a_b"), DriveIdentifier("/a/b"));
    // A non-ASCII name is escaped byte by byte in its UTF-8 form.
    EXPECT_EQ(DriveIdentifier("/mnt/\xe3\x81\x82"), "_mnt_ZE3Z81Z82");
}

TEST_F(FolderMenusTest, DriveBarFollowsTheVolumes)
{
    QToolBar bar;
    QComboBox combo;
    combo.setEditable(true);
    QList<TVolume> volumes;
    TVolume root;
    root.mountPoint = "/";
    TVolume stick;
    stick.mountPoint = "/media/u/STICK";
    stick.removable = true;
    volumes = {root, stick};
    TDriveBar drives(FHost, &bar, Menu("mnuFavDrive"), &combo, menus);
    // VolumeSource decides what Refresh sees, so removing a volume from the list simulates an
    // unmount; AfterRebuild counts each rebuild.
    drives.VolumeSource = [&] { return volumes; };
    int rebuilt = 0;
    drives.AfterRebuild = [&] { ++rebuilt; };
    drives.Refresh();
    ASSERT_EQ(bar.actions().size(), 2);
    // A button shows the last part of its mount point and keeps the full mount point as its
    // tooltip.
    EXPECT_EQ(bar.actions()[1]->text(), "STICK");
    EXPECT_EQ(bar.actions()[1]->toolTip(), "/media/u/STICK");
    QMenu *fav = Menu("mnuFavDrive");
    ASSERT_EQ(fav->actions().size(), 2);
    // Command names are "mnuFavDrive" followed by DriveIdentifier, and they are registered with
    // the host, where FindCommand finds them.
    EXPECT_EQ(fav->actions()[0]->objectName(), "mnuFavDrive_");
    EXPECT_EQ(fav->actions()[1]->objectName(), "mnuFavDrive_media_u_STICK");
    EXPECT_EQ(FHost.FindCommand("mnuFavDrive_media_u_STICK"), fav->actions()[1]);
    EXPECT_EQ(combo.count(), 2);
    // Refilling the address box keeps the current folder as its text.
    EXPECT_EQ(combo.currentText(), FFolder);
    bar.actions()[1]->trigger();
    fav->actions()[0]->trigger();
    EXPECT_EQ(FOpened, QStringList({"/media/u/STICK", "/"}));

    // Unmounted: gone from the bar, the menu and the address box.
    volumes.removeLast();
    drives.Refresh();
    EXPECT_EQ(bar.actions().size(), 1);
    EXPECT_EQ(fav->actions().size(), 1);
    EXPECT_EQ(combo.count(), 1);
    // Each Refresh ran exactly one rebuild.
    EXPECT_EQ(rebuilt, 2);
}

TEST(LinkBar, ButtonsComeFromTheLastTopLevelLinkFolder)
{
    const QList<TLinkRecord> records = {
        {-1, "placeholder", ""},  {0, "リンク", ""},                  // an earlier link folder: not used
        {1, "old", "/old"},       {0, "リンク", ""},                  // 4: the last one
        {1, "one", "/one"},       {1, "two", "/two"}, {1, "sub", ""}, // a sub-folder gives no button ...
        {2, "inside", "/inside"},                                     // ... and ends the walk
        {1, "three", "/three"},   {0, "other", ""},
    };
    // Only the last top-level "リンク" row without a path counts; its direct children give buttons
    // until the first child without a path. Each button keeps the index of its record: "one" at 4
    // and "two" at 5.
    EXPECT_EQ(LinkBarButtons(records), QList<TLinkButton>({{4, "one", "/one"}, {5, "two", "/two"}}));
    // A "リンク" row that has a path is a favorite, and the title has to match exactly, so "Links"
    // gives nothing.
    EXPECT_TRUE(LinkBarButtons({{0, "リンク", "/a path"}, {1, "x", "/x"}}).isEmpty()); // a favorite, no folder
    EXPECT_TRUE(LinkBarButtons({{0, "Links", ""}, {1, "x", "/x"}}).isEmpty());
}

TEST_F(FolderMenusTest, LinkBarBuildsFromTheFavoritesFile)
{
    ASSERT_TRUE(WriteFavoriteFileLines(Base()));
    QToolBar bar;
    TLinkBar links(FHost, &bar, menus);
    links.Source = [this] { return LinkRecordsOfFile(Base() + "/Favorite2.ini"); };
    links.Rebuild();
    ASSERT_EQ(bar.actions().size(), 2);
    // A button name is "tBarLinkBtn" followed by the record index of its favorite.
    EXPECT_EQ(bar.actions()[0]->objectName(), "tBarLinkBtn2");
    EXPECT_EQ(bar.actions()[0]->text(), "ホーム");
    EXPECT_EQ(bar.actions()[1]->toolTip(), "/tmp");
    bar.actions()[1]->trigger();
    EXPECT_EQ(FOpened, QStringList({"/tmp"}));
    links.Rebuild(); // the favorites refresh frees the old buttons first
    // Rebuilding replaces the buttons, so the count stays at two instead of doubling.
    EXPECT_EQ(bar.actions().size(), 2);
}
