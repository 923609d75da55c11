// Folder menus: sub-folders as cascading sub-menus, filled when they open.

#include "shell/ui/FolderMenu.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>

namespace {

// Turns a menu into one string per action, with "-" for separators, so a whole menu can be
// compared in one check, separators included.
QStringList Texts(QMenu *menu)
{
    QStringList texts;
    for (QAction *a : menu->actions()) texts << (a->isSeparator() ? QStringLiteral("-") : a->text());
    return texts;
}

} // namespace

TEST(FolderMenu, SubFoldersCascadeAndOpen)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString root = dir.path();
    // c gets two sub-folders so its sub-menu has something to fill. .hidden shows up only when the
    // hidden flag is true.
    for (const char *name : {"b", "A", "c/deep", "c/other", ".hidden"}) ASSERT_TRUE(QDir(root).mkpath(name));
    QFile file(root + "/file.txt");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_TRUE(QFile::link(root + "/b", root + "/blink")); // a link to a folder is a folder

    QStringList opened;
    QMenu menu;
    FillFolderMenu(&menu, root + "/", false, [&](const QString &path) { opened << path; });
    // Only folders appear, in this order, including the link to b. file.txt and .hidden are left
    // out.
    EXPECT_EQ(Texts(&menu), QStringList({"A", "b", "blink", "c"}));
    QMenu *c = menu.actions().at(3)->menu();
    ASSERT_TRUE(c);
    EXPECT_EQ(c->menuAction()->toolTip(), root + "/c");
    EXPECT_EQ(Texts(c), QStringList({root + "/c"})); // never empty before it opens
    // Emitting aboutToShow stands in for the user opening the sub-menu, which is when its entries
    // are filled.
    Q_EMIT c->aboutToShow();
    EXPECT_EQ(Texts(c), QStringList({root + "/c", "-", "deep", "other"}));
    // The first entry is the folder itself, and triggering it passes that folder's path to the
    // callback.
    c->actions().first()->trigger();
    EXPECT_EQ(opened, QStringList({root + "/c"}));
    // Opening again lists afresh, without piling up entries.
    ASSERT_TRUE(QDir(root).mkpath("c/new"));
    Q_EMIT c->aboutToShow();
    EXPECT_EQ(Texts(c), QStringList({root + "/c", "-", "deep", "new", "other"}));
    // A folder without sub-folders still offers itself.
    QMenu *deep = c->actions().at(2)->menu();
    Q_EMIT deep->aboutToShow();
    EXPECT_EQ(Texts(deep), QStringList({root + "/c/deep"}));

    // Filling the same menu again replaces its entries instead of adding to them.
    FillFolderMenu(&menu, root, true, [](const QString &) {});
    EXPECT_EQ(Texts(&menu), QStringList({".hidden", "A", "b", "blink", "c"}));
}

TEST(FolderMenu, AtMostThreeHundredEntries)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // One folder more than the limit, so any cut-off shows.
    for (int i = 0; i < MaxFolderMenuEntries + 1; ++i) ASSERT_TRUE(QDir(dir.path()).mkdir(QString("f%1").arg(i)));
    const QStringList names = SubFolderNames(dir.path(), false);
    // The default cap is expected to be 300.
    EXPECT_EQ(names.size(), 300);
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end(), [](const QString &a, const QString &b) {
        return a.mid(1).toInt() < b.mid(1).toInt(); // natural order
    }));
    // INT_MAX as the limit lets all 301 folders through.
    EXPECT_EQ(SubFolderNames(dir.path(), false, INT_MAX).size(), 301);
    EXPECT_TRUE(SubFolderNames(dir.path() + "/missing", false).isEmpty());
}
