// Rules of the tab set, captions, colours, histories and list files,
// without a window.

#include "base/TypeIni.h"
#include "tabs/History.h"
#include "tabs/TabCaption.h"
#include "tabs/TabLists.h"
#include "tabs/TabSet.h"
#include "util/PathText.h"
#include "util/RecordList.h"
#include "util/RecordListX.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

TEST(TabSet, InsertPositions)
{
    struct Case
    {
        int pos, count, active, expected;
    };
    const Case cases[] = {
        {0, 3, 1, 0}, {1, 3, 1, 3},  {2, 3, 1, 1},  {3, 3, 1, 2},
        {2, 3, 0, 0}, // left of the first tab: the new tab becomes the first
        {3, 3, 2, 3}, {2, 0, -1, 0}, {3, 0, -1, 0}, {7, 2, 0, 2},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TabInsertPosition(c.pos, c.count, c.active), c.expected)
            << c.pos << " " << c.count << " " << c.active;
}

TEST(TabSet, ModelKeepsTheActiveTabAndFindsPathsIgnoringCase)
{
    TTabSet tabs;
    QSignalSpy inserted(&tabs, &TTabSet::inserted);
    tabs.Insert(0, "/home/a");
    EXPECT_EQ(tabs.Active(), 0);
    tabs.Insert(0, "/home/B");
    EXPECT_EQ(tabs.ActivePath(), "/home/a"); // still the same tab
    EXPECT_EQ(tabs.Active(), 1);
    EXPECT_EQ(tabs.IndexOf("/HOME/b"), 0);
    EXPECT_EQ(tabs.IndexOf("/home/c"), -1);
    EXPECT_EQ(inserted.count(), 2);

    tabs.Insert(2, "/home/c");
    tabs.Swap(1, 2); // the active tab moves right and stays active
    EXPECT_EQ(tabs.Paths(), QStringList({"/home/B", "/home/c", "/home/a"}));
    EXPECT_EQ(tabs.ActivePath(), "/home/a");
    tabs.Remove(0);
    EXPECT_EQ(tabs.ActivePath(), "/home/a");
    tabs.Remove(1); // the active tab itself: the position is clamped
    EXPECT_EQ(tabs.Active(), 0);
    tabs.Remove(0);
    EXPECT_EQ(tabs.Active(), -1);
    tabs.Remove(0); // nothing left: no effect
    EXPECT_EQ(tabs.Count(), 0);
}

TEST(TabSet, SortIgnoresCaseAndKeepsTheActivePath)
{
    TTabSet tabs;
    tabs.Reset({"/x/b", "/x/A", "/x/c"}, 0);
    tabs.Sort();
    EXPECT_EQ(tabs.Paths(), QStringList({"/x/A", "/x/b", "/x/c"}));
    EXPECT_EQ(tabs.ActivePath(), "/x/b");
    // A path open twice: the last tab holding it becomes active.
    tabs.Reset({"/z", "/d", "/a", "/d"}, 1);
    tabs.Sort();
    EXPECT_EQ(tabs.Paths(), QStringList({"/a", "/d", "/d", "/z"}));
    EXPECT_EQ(tabs.Active(), 2);
}

TEST(TabSet, ClosingRules)
{
    // Substring, case-sensitive, last to first, one tab always left.
    struct Case
    {
        QStringList paths;
        QString path;
        QList<int> expected;
    };
    const Case cases[] = {
        {{"/w/data", "/w/data2", "/w/other", "/w/data/sub"}, "/w/data", {3, 1, 0}},
        {{"/w/data", "/w/data2"}, "/w/data", {1}}, // never the last tab
        {{"/w/Data", "/w/data2"}, "/w/data", {1}}, // case matters
        {{"/w/data"}, "/w/data", {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TabsBelowToClose(c.paths, c.path), c.expected) << c.paths.join(",").toStdString();

    // "Close all others": left of the kept tab first, then right of it.
    EXPECT_EQ(TabsOtherThanToClose(4, 2), QList<int>({0, 0, 1}));
    EXPECT_EQ(TabsOtherThanToClose(3, 0), QList<int>({1, 1}));
    EXPECT_EQ(TabsOtherThanToClose(1, 0), QList<int>());
    EXPECT_EQ(TabsOtherThanToClose(3, 5), QList<int>());
}

TEST(TabSet, PathForOpen)
{
    EXPECT_EQ(TabPathForOpen("", "/"), "/");
    EXPECT_EQ(TabPathForOpen("/", "/"), "/");
    EXPECT_EQ(TabPathForOpen("/usr/", "/"), "/usr");
    EXPECT_EQ(TabPathForOpen("/usr//", "/"), "/usr/"); // one delimiter only
    EXPECT_EQ(TabPathForOpen("ごみ箱", "/"), "ごみ箱");
}

TEST(TabCaption, Styles)
{
    TTypeIni s = DefaultTypeIni("/b/");
    s.TabCaption = false;
    const QString longPath = "/home/user/projects/brellin/src/tabs";
    struct Case
    {
        int fix;
        int size;
        QString path;
        QString expected;
    };
    const Case cases[] = {
        {5, 30, "/home/user/docs", "docs"}, {5, 30, "/", "/"},
        {5, 30, ":trash", ":trash"},        {5, 30, "ごみ箱", "ごみ箱"},
        {0, 100, longPath, longPath},       {1, 100, longPath, longPath},
    };
    for (const Case &c : cases) {
        s.PageCaptionFixType = c.fix;
        s.PageCaptionSize = c.size;
        EXPECT_EQ(TabCaptionFor(c.path, s, nullptr), c.expected) << c.fix << " " << c.path.toStdString();
    }
    // Shortened styles: every one fits the width and keeps the side it promises.
    s.PageCaptionSize = 20;
    for (int fix = 0; fix <= 4; ++fix) {
        s.PageCaptionFixType = fix;
        const QString caption = TabCaptionFor(longPath, s, nullptr);
        EXPECT_LE(caption.size(), 20) << fix;
        EXPECT_TRUE(caption.contains("...")) << fix << caption.toStdString();
        if (fix == 0 || fix == 1) EXPECT_TRUE(caption.startsWith("/home")) << caption.toStdString();
        if (fix == 2) EXPECT_TRUE(caption.endsWith("src/tabs")) << caption.toStdString();
    }
    // Windows paths keep working with their delimiter.
    s.PageCaptionFixType = 5;
    EXPECT_EQ(TabCaptionFor("C:\\", s, nullptr, u'\\'), "C:\\");
    EXPECT_EQ(TabCaptionFor("C:\\Work\\Data", s, nullptr, u'\\'), "Data");
}

TEST(TabCaption, FavoriteTitles)
{
    TTypeIni s = DefaultTypeIni("/b/");
    TRecordList favs;
    auto add = [&](const QString &title, const QString &path) {
        TRecListItem item;
        item.sTitle = title;
        item.sPath = path;
        favs.Add(item);
    };
    add("/srv/Data", "/srv/data"); // title equals its path: passed over
    add("Work", "/SRV/DATA");      // a later one with another title wins
    add("Other", "/srv/data");
    EXPECT_EQ(TabCaptionFor("/srv/data", s, &favs), "Work");
    s.TabCaption = false;
    EXPECT_EQ(TabCaptionFor("/srv/data", s, &favs), "data");
    s.TabCaption = true;
    EXPECT_EQ(TabCaptionFor("/srv/data2", s, &favs), "data2");
}

TEST(TabCaption, ColourListPrecedence)
{
    TRecordListX list;
    auto add = [&](const QString &path, TColor font, bool only) {
        TRecListItemX item;
        item.sPath = path;
        item.clFont = font;
        item.clBack = font + 1;
        item.bIsOnly = only;
        list.Add(item);
    };
    add("/w/A", 10, false); // A and everything containing it
    add("/w/A/B", 20, true);
    add("/w/exact", 30, true);
    add("", 40, false); // an empty path matches every tab
    struct Case
    {
        QString path;
        TColor font;
    };
    const Case cases[] = {
        {"/w/A/B", 10}, {"/w/a/b", 10}, {"/w/a", 10}, {"/w/EXACT", 30}, {"/w/exact/sub", 40}, {"/x", 40},
    };
    for (const Case &c : cases) {
        TColor font = -1, back = -1;
        EXPECT_TRUE(TabColorFor(c.path, list, &font, &back)) << c.path.toStdString();
        EXPECT_EQ(font, c.font) << c.path.toStdString();
        EXPECT_EQ(back, c.font + 1);
    }
    list.Delete(3);
    TColor font = 7, back = 8;
    EXPECT_FALSE(TabColorFor("/x", list, &font, &back));
    EXPECT_EQ(font, 7);
    EXPECT_EQ(TabColorIndexOf("/W/a/b", list), 1);
}

TEST(History, FolderHistory)
{
    TFolderHistory h;
    h.SetItems({"/c", "/b", "/a"});
    EXPECT_FALSE(h.Add("/x", 0)); // limit 0: stays as loaded
    EXPECT_EQ(h.Items(), QStringList({"/c", "/b", "/a"}));
    EXPECT_FALSE(h.Add("/c", 10)); // already on top
    EXPECT_EQ(h.Items(), QStringList({"/c", "/b", "/a"}));
    EXPECT_TRUE(h.Add("/A", 10)); // third moves to the top, case ignored
    EXPECT_EQ(h.Items(), QStringList({"/A", "/c", "/b"}));
    EXPECT_TRUE(h.Add("/d", 3)); // the oldest falls out
    EXPECT_EQ(h.Items(), QStringList({"/d", "/A", "/c"}));
    EXPECT_TRUE(h.Trim(2)); // the most recent stay
    EXPECT_EQ(h.Items(), QStringList({"/d", "/A"}));
    EXPECT_FALSE(h.Trim(5));
}

TEST(History, ClosedTabs)
{
    TClosedTabs c;
    for (const char *p : {"/1", "/2", "/3", "/4"}) c.Add(p, 3);
    EXPECT_EQ(c.Items(), QStringList({"/2", "/3", "/4"}));
    EXPECT_EQ(c.TakeLast(), "/4");
    EXPECT_EQ(c.TakeLast(), "/3");
    EXPECT_FALSE(c.Add("/5", 0));
    c.SetItems({"/a", "/b", "/c", "/d", "/e"});
    EXPECT_TRUE(c.Trim(2));
    EXPECT_EQ(c.Items(), QStringList({"/d", "/e"}));
    c.SetItems({});
    EXPECT_EQ(c.TakeLast(), QString());
}

struct ListFiles : ::testing::Test
{
    QTemporaryDir dir;
    QString Base() const { return dir.path() + "/"; }
    void WriteRaw(const QString &name, const QByteArray &bytes)
    {
        QFile f(Base() + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    static QByteArray Utf16(const QString &text, bool bom)
    {
        QByteArray out = bom ? QByteArray("\xFF\xFE", 2) : QByteArray();
        for (QChar c : text) {
            out.append(char(c.unicode() & 0xFF));
            out.append(char(c.unicode() >> 8));
        }
        return out;
    }
};

TEST_F(ListFiles, FormatWithAndWithoutByteOrderMark)
{
    const QString text = "/a\r\n/b c\n\r/ä\r";
    const QStringList expected{"/a", "/b c", "", "/ä"};
    WriteRaw("bom.lst", Utf16(text, true));
    WriteRaw("nobom.lst", Utf16(text, false));
    WriteRaw("utf8.lst", text.toUtf8()); // edited by hand on Linux
    EXPECT_EQ(ReadFolderList(Base() + "bom.lst"), expected);
    EXPECT_EQ(ReadFolderList(Base() + "nobom.lst"), expected);
    EXPECT_EQ(ReadFolderList(Base() + "utf8.lst"), expected);
    EXPECT_TRUE(ReadFolderList(Base() + "missing.lst").isEmpty());

    // Written: BOM, UTF-16 LE, CR LF, in order; a name that is not UTF-8 survives.
    const QString raw = DecodeFileName(QByteArray("/tmp/caf\xE9"));
    ASSERT_TRUE(WriteFolderList(Base() + "out.lst", {"/x", raw, "ごみ箱"}));
    QFile f(Base() + "out.lst");
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), Utf16("/x\r\n" + raw + "\r\nごみ箱\r\n", true));
    EXPECT_EQ(ReadFolderList(Base() + "out.lst"), QStringList({"/x", raw, "ごみ箱"}));
}

TEST_F(ListFiles, StartupRule)
{
    const QString real = dir.path();
    auto write = [&](const char *name, const QStringList &lines) {
        ASSERT_TRUE(WriteFolderList(Base() + name, lines));
    };
    // No files: the root folder.
    EXPECT_EQ(StartupFolderList(Base(), true, false, "/"), QStringList({"/"}));
    write("DirList.ini", {"/d1", "/d2", "/d1"});
    // Log wanted but missing, then empty: DirList.ini (duplicates kept).
    EXPECT_EQ(StartupFolderList(Base(), true, false, "/"), QStringList({"/d1", "/d2", "/d1"}));
    write("LogList.ini", {});
    EXPECT_EQ(StartupFolderList(Base(), true, false, "/"), QStringList({"/d1", "/d2", "/d1"}));
    // A non-empty log: DirList.ini is not read.
    write("LogList.ini", {"/l1"});
    EXPECT_EQ(StartupFolderList(Base(), true, false, "/"), QStringList({"/l1"}));
    EXPECT_EQ(StartupFolderList(Base(), false, false, "/"), QStringList({"/d1", "/d2", "/d1"}));
    // CheckDir: only existing folders; none left gives the root.
    EXPECT_EQ(StartupFolderList(Base(), false, true, "/"), QStringList({"/"}));
    write("DirList.ini", {"/nonexistent-brellin", real, "ごみ箱", Base() + "DirList.ini"});
    EXPECT_EQ(StartupFolderList(Base(), false, true, "/"), QStringList({real}));
}

TEST(ListFileNames, DefaultExtension)
{
    struct Case
    {
        QString chosen;
        int filter;
        QString expected;
    };
    const Case cases[] = {
        {"/d/tabs", 1, "/d/tabs.lst"},     {"/d/tabs", 2, "/d/tabs.ini"},     {"/d/tabs", 3, "/d/tabs.lst"},
        {"/d/tabs.txt", 2, "/d/tabs.txt"}, {"/d/tabs.lst", 2, "/d/tabs.lst"}, {"/d.x/tabs", 2, "/d.x/tabs.ini"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ListFileNameWithExtension(c.chosen, c.filter), c.expected) << c.chosen.toStdString();
}

} // namespace
