// The favorites store and the menu and tree builders, without a window.

#include "favorites/FavoriteBuild.h"
#include "favorites/FavoriteStore.h"
#include "util/TextFile.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <unistd.h>

namespace {

// "F" = folder, "f" = favorite; the level, then the title.
TRecordList MakeList(const QList<std::tuple<int, QString, bool>> &records)
{
    TRecordList list;
    // ResetFavoriteList leaves one leading record in place, so the case's first record is list
    // item 1; that is why the checks count from 1.
    ResetFavoriteList(list);
    for (const auto &[level, title, folder] : records) {
        TRecListItem item;
        item.iLevel = level;
        item.sTitle = title;
        // A folder keeps an empty path; a favorite gets "/p/" plus its title, which later shows as
        // the item's status tip.
        if (!folder) item.sPath = "/p/" + title;
        list.Add(item);
    }
    return list;
}

// "A[B[c]] d": the items below a menu, a sub-menu's items in brackets.
QString Shape(const QMenu *menu, int from)
{
    QStringList parts;
    // Actions before from are skipped, so the menu's fixed items stay out of the shape.
    const QList<QAction *> actions = menu->actions();
    for (int i = from; i < actions.size(); ++i) {
        QString part = actions[i]->text();
        // A sub-menu always gets brackets, so an empty folder reads "E[]".
        if (actions[i]->menu()) part += "[" + Shape(actions[i]->menu(), 0) + "]";
        parts << part;
    }
    return parts.join(' ');
}
QString Shape(const QTreeWidgetItem *node)
{
    QStringList parts;
    for (int i = 0; i < node->childCount(); ++i) {
        const QTreeWidgetItem *child = node->child(i);
        QString part = child->text(0);
        // Unlike the menu, a tree node with no children gets no brackets, so an empty folder reads
        // "E" here.
        if (child->childCount()) part += "[" + Shape(child) + "]";
        parts << part;
    }
    return parts.join(' ');
}

struct TLevelCase
{
    const char *what;
    QList<std::tuple<int, QString, bool>> records;
    const char *shape;     // menu and tree alike
    QStringList names;     // item names by record position from 1
};

} // namespace

TEST(FavoriteBuild, MenuAndTreeFollowTheLevels)
{
    // Top-level items go on with the menu's own numbering after its fixed items, so the first one
    // is _008; an item inside a folder adds "_" and its three-digit place in that folder, from
    // 000. In the second case F2 is the second top-level item, _009, and z is its second child,
    // _009_001. A level deeper than any open folder goes into the innermost one, and a drop of two
    // levels goes back out past both.
    const QList<TLevelCase> cases = {
        {"folder in folder, then a top-level favorite",
         {{0, "A", true}, {1, "B", true}, {2, "c", false}, {0, "d", false}},
         "A[B[c]] d",
         {"mnuFav2_008", "mnuFav2_008_000", "mnuFav2_008_000_000", "mnuFav2_009"}},
        {"two folders side by side",
         {{0, "F1", true}, {1, "x", false}, {0, "F2", true}, {1, "y", false}, {1, "z", false}},
         "F1[x] F2[y z]",
         {"mnuFav2_008", "mnuFav2_008_000", "mnuFav2_009", "mnuFav2_009_000", "mnuFav2_009_001"}},
        {"a level deeper than the open folders stays in the innermost",
         {{0, "F", true}, {3, "deep", false}, {0, "top", false}},
         "F[deep] top",
         {"mnuFav2_008", "mnuFav2_008_000", "mnuFav2_009"}},
        {"back two levels at once",
         {{0, "A", true}, {1, "B", true}, {2, "C", true}, {3, "c", false}, {1, "b", false}},
         "A[B[C[c]] b]",
         {"mnuFav2_008", "mnuFav2_008_000", "mnuFav2_008_000_000", "mnuFav2_008_000_000_000", "mnuFav2_008_001"}},
        {"an empty folder and favorites only", {{0, "E", true}, {0, "a", false}}, "E[] a",
         {"mnuFav2_008", "mnuFav2_009"}},
        {"nothing", {}, "", {}},
    };
    for (const TLevelCase &c : cases) {
        SCOPED_TRACE(c.what);
        TRecordList list = MakeList(c.records);
        QMenu menu;
        menu.setObjectName("mnuFav2");
        // The fixed items are added before the build so that numbering starts after them, as it
        // does in the main window's menu.
        for (int i = 0; i < kFavoriteMenuFixedItems; ++i) menu.addAction(QString("fixed%1").arg(i));
        QStringList opened;
        const QList<QAction *> items =
            BuildFavoriteMenu(&menu, list, true, [&](const QString &path) { opened << path; });
        EXPECT_EQ(Shape(&menu, kFavoriteMenuFixedItems), c.shape);
        // There is one action per record, the leading record included.
        ASSERT_EQ(items.size(), list.GetCount());
        for (int i = 1; i < list.GetCount(); ++i) {
            EXPECT_EQ(items[i]->objectName(), c.names[i - 1]);
            EXPECT_EQ(list.GetItem(i).sMenuName, c.names[i - 1]);
            // A folder's status tip is its empty path.
            EXPECT_EQ(items[i]->statusTip(), list.GetItem(i).sPath); // the hint is the path
            if (!list.GetItem(i).sPath.isEmpty()) {
                // Triggering a favorite passes its own path to the open callback.
                items[i]->trigger();
                EXPECT_EQ(opened.last(), list.GetItem(i).sPath);
            }
        }

        QTreeWidget tree;
        auto *root = new QTreeWidgetItem(&tree, {"お気に入り"});
        const QList<QTreeWidgetItem *> nodes = BuildFavoriteTree(root, list);
        // Brackets of empty folders are removed from both sides, because the tree shows no
        // brackets for them.
        EXPECT_EQ(Shape(root).replace("[]", ""), QString(c.shape).replace("[]", ""));
        // Each tree node leads back to its record index.
        for (int i = 1; i < nodes.size(); ++i) EXPECT_EQ(FavoriteIndexOf(nodes[i]), i);

        // Clearing keeps the fixed items only, and a rebuild names alike.
        ClearFavoriteMenu(&menu);
        EXPECT_EQ(menu.actions().size(), kFavoriteMenuFixedItems);
        BuildFavoriteMenu(&menu, list, true, {});
        for (int i = 1; i < list.GetCount(); ++i) EXPECT_EQ(list.GetItem(i).sMenuName, c.names[i - 1]);
    }
}

TEST(FavoriteBuild, ItemsCarryTheirKeyBinding)
{
    // Record 1 is a, record 2 is the folder F, and record 3 is b inside F.
    TRecordList list = MakeList({{0, "a", false}, {0, "F", true}, {1, "b", false}});
    list.GetItem(1).intShortCut = 0x4039; // Ctrl+9
    list.GetItem(3).intShortCut = 0x2070; // Shift+F1
    QMenu menu;
    menu.setObjectName("mnuFav2");
    // This menu has no fixed items, so a is mnuFav2_000.
    const QList<QAction *> items = BuildFavoriteMenu(&menu, list, true, {});
    EXPECT_EQ(items[1]->shortcut(), QKeySequence("Ctrl+9"));
    // The folder carries no key, so its shortcut is empty.
    EXPECT_TRUE(items[2]->shortcut().isEmpty());
    EXPECT_EQ(items[3]->shortcut(), QKeySequence("Shift+F1"));
    // The pop-up's root has no name: "_" and three digits, and the records'
    // names stay as they were.
    QMenu popup;
    // With false, names are built from the pop-up's empty object name, and no record's sMenuName
    // is written.
    BuildFavoriteMenu(&popup, list, false, {});
    EXPECT_EQ(popup.actions()[0]->objectName(), "_000");
    EXPECT_EQ(list.GetItem(1).sMenuName, "mnuFav2_000");
}

// ---------------------------------------------------------------------------
// The store

namespace {
struct HomeFixture : ::testing::Test
{
    // Each test gets its own home folder, which goes away with the fixture.
    QTemporaryDir home;
    QByteArray oldHome, oldConfig;
    void SetUp() override
    {
        // Both variables are saved and then pointed into the temporary home, so the default
        // favorites and user-dirs.dirs are read from there; .config is created so that file can be
        // written.
        oldHome = qgetenv("HOME");
        oldConfig = qgetenv("XDG_CONFIG_HOME");
        qputenv("HOME", QFile::encodeName(home.path()));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.path() + "/.config"));
        QDir(home.path()).mkpath(".config");
    }
    void TearDown() override
    {
        qputenv("HOME", oldHome);
        // A config variable that was empty or unset before the test is removed again.
        if (oldConfig.isEmpty()) qunsetenv("XDG_CONFIG_HOME");
        else qputenv("XDG_CONFIG_HOME", oldConfig);
    }
};
} // namespace

TEST_F(HomeFixture, MissingFileGivesTheDefaultFavorites)
{
    // The desktop and pictures folders use names taken from user-dirs.dirs, so the defaults follow
    // that file; Downloads has no line there and is still found under that name in home.
    QDir(home.path()).mkpath("Schreibtisch");
    QDir(home.path()).mkpath("Downloads");
    QDir(home.path()).mkpath("Bilder");
    ASSERT_TRUE(WriteTextFile(home.path() + "/.config/user-dirs.dirs",
                              "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\nXDG_PICTURES_DIR=\"$HOME/Bilder\"\n"
                              "XDG_MUSIC_DIR=\"$HOME/Musik\"\nXDG_VIDEOS_DIR=\"$HOME/\"\n"));
    TFavoriteStore store;
    int changes = 0;
    QObject::connect(&store, &TFavoriteStore::changed, [&] { ++changes; });
    // The file lies in a folder that does not exist, so the load falls back to the defaults.
    store.LoadFavorites(home.path() + "/none/Favorite2.ini");
    // The whole load emits changed once.
    EXPECT_EQ(changes, 1);
    QStringList lines = FormatFavoriteLines(store.FavoriteList);
    // Music is configured but missing, videos fall back to home: left out.
    EXPECT_EQ(lines, QStringList({"リンク", "\tホーム|" + home.path(), "\tデスクトップ|" + home.path() + "/Schreibtisch",
                                  "\tダウンロード|" + home.path() + "/Downloads", "\tピクチャ|" + home.path() + "/Bilder"}));
    // The leading record is not written out as a line.
    EXPECT_EQ(store.Item(0).sTitle, "ダミーデータ");
    // The link folder is record 1, and its four children are the link items.
    EXPECT_EQ(store.LinkFolder(), 1);
    ASSERT_EQ(store.LinkItems().size(), 4);
    EXPECT_EQ(store.LinkItems()[1].sTitle, "デスクトップ");
}

TEST_F(HomeFixture, ReadInterfaceAndAFileThatCannotBeRead)
{
    const QString file = home.path() + "/Favorite2.ini";
    // One tab per level; a line with "|" is a favorite with title and path, a line without one is
    // a folder.
    ASSERT_TRUE(WriteListFile(file, {"リンク", "\ta|/a", "\tsub", "\t\tb|/b", "\tc|/c", "top|/t", "リンク", "\td|/d"}));
    TFavoriteStore store;
    store.LoadFavorites(file);
    // Eight lines plus the leading record.
    EXPECT_EQ(store.Count(), 9);
    // Top level: the first "リンク" (1), top (6) and the second "リンク" (7); sub (3) and its child b
    // (4) belong to the first link folder, which holds 2, 3 and 5.
    EXPECT_EQ(store.FolderItems(0), QList<int>({1, 6, 7}));
    EXPECT_EQ(store.FolderItems(1), QList<int>({2, 3, 5}));
    EXPECT_EQ(store.FolderItems(3), QList<int>({4}));
    EXPECT_EQ(store.FolderItems(2), QList<int>()); // a favorite holds nothing
    // The last top-level "リンク" is the link bar's.
    EXPECT_EQ(store.LinkFolder(), 7);
    ASSERT_EQ(store.LinkItems().size(), 1);
    EXPECT_EQ(store.LinkItems()[0].sPath, "/d");

    // A file that is there but cannot be read is never replaced by
    // defaults or by an empty list.
    if (::geteuid() != 0) {
        QFile::setPermissions(file, QFileDevice::Permissions());
        store.LoadFavorites(file);
        // The unreadable file leaves only the leading record.
        EXPECT_EQ(store.Count(), 1);
        // Saving reports success but keeps the file: after the rights come back it still holds all
        // eight lines.
        EXPECT_TRUE(store.SaveFavorites(file));
        QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        EXPECT_EQ(ReadListFile(file).size(), 8);
    }
    // A folder in a favorite's place: loading fails the same way.
    const QString dirFile = home.path() + "/dir.ini";
    // Creates a directory named like the favorites file.
    QDir().mkpath(dirFile);
    store.LoadFavorites(dirFile);
    EXPECT_EQ(store.Count(), 1);
    // Saving over the directory reports success and leaves it a directory.
    EXPECT_TRUE(store.SaveFavorites(dirFile));
    EXPECT_TRUE(QFileInfo(dirFile).isDir());
    // Appending makes the list the user's again.
    store.Append("x", "/x");
    // After Append the save really writes and fails, because the target is a directory.
    EXPECT_FALSE(store.SaveFavorites(dirFile));
}
