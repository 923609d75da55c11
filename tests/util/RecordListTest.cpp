/*
 * Tests the record lists behind favorites and tab colors: TRecordList and TRecordListX hold
 * records by index, and the favorite and tab color helpers turn them into text lines and files and
 * back. Favorites are written one line per record, with tabs giving the level and "|" splitting
 * title from path, while tab colors use four "|"-separated fields per line. Each test builds
 * records with Fav or brace initialisation, passes them through the format, parse, write or read
 * functions, and compares the result through Describe or field by field. Lists meant to hold
 * favorites are passed to ResetFavoriteList first, so their first record is the placeholder the
 * writer skips.
 */
#include "util/RecordList.h"
#include "util/RecordListX.h"
#include "util/TextFile.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Builds a favorite record by value; the default empty path is how these tests make a group.
TRecListItem Fav(int level, const QString &title, const QString &path = QString())
{
    TRecListItem item;
    item.iLevel = level;
    item.sTitle = title;
    item.sPath = path;
    return item;
}

// Renders each record as "level:title=path;" so a whole list compares as one string; menu name and
// shortcut are left out, so they never affect these comparisons.
QString Describe(const TRecordList &list)
{
    QString out;
    for (int i = 0; i < list.GetCount(); ++i) {
        const TRecListItem &it = list.GetItem(i);
        out += QStringLiteral("%1:%2=%3;").arg(it.iLevel).arg(it.sTitle, it.sPath);
    }
    return out;
}

} // namespace

TEST(RecordList, OwnsCopiesAndKeepsAddresses)
{
    TRecordList list;
    EXPECT_EQ(list.GetCount(), 0);
    EXPECT_EQ(list.Add(Fav(0, "a")), 0);
    EXPECT_EQ(list.Add(Fav(0, "c")), 1);
    // Held by reference across the Insert and Delete calls below; the later address checks require
    // that inserting or deleting other records never moves this one.
    TRecListItem &c = list.GetItem(1);
    list.Insert(1, Fav(1, "b"));
    list.Insert(3, Fav(0, "d"));
    EXPECT_EQ(Describe(list), "0:a=;1:b=;0:c=;0:d=;");
    EXPECT_EQ(&c, &list.GetItem(2)); // records do not move when others are inserted
    list.GetItem(2).sPath = "/c";    // changed in place
    list.Delete(0);
    EXPECT_EQ(Describe(list), "1:b=;0:c=/c;0:d=;");
    EXPECT_EQ(&c, &list.GetItem(1));

    // Exchange swaps two positions; Move takes the record at 0 out and puts it at 2, shifting the
    // ones between down, so d,c,b becomes c,b,d.
    list.Exchange(0, 2);
    EXPECT_EQ(Describe(list), "0:d=;0:c=/c;1:b=;");
    list.Move(0, 2);
    EXPECT_EQ(Describe(list), "0:c=/c;1:b=;0:d=;");

    TRecordList copy = list; // a deep copy, as the options dialog edits one
    copy.GetItem(0).sTitle = "changed";
    EXPECT_EQ(list.GetItem(0).sTitle, "c");
    copy = list;
    EXPECT_EQ(Describe(copy), Describe(list));
    list.Clear();
    EXPECT_EQ(list.GetCount(), 0);
    EXPECT_EQ(copy.GetCount(), 3);
}

TEST(RecordList, FavoriteLinesReadBackToTheSameTree)
{
    TRecordList list;
    // ResetFavoriteList leaves one placeholder record at index 0, so the added records start at
    // index 1 and lines[0] is the first of them.
    ResetFavoriteList(list);
    list.Add(Fav(0, QStringLiteral("リンク")));
    list.Add(Fav(1, "Home", "/home/user"));
    list.Add(Fav(1, "Sub group"));
    list.Add(Fav(2, "Deep", "/srv/deep"));
    list.Add(Fav(2, "Empty group"));
    list.Add(Fav(0, "Top", "/"));
    // The bar in the title, the bar in the path and the tab in the title check that the line
    // format survives its own separators.
    list.Add(Fav(0, "Title | with bar", "/tmp"));
    list.Add(Fav(0, "Pipe path", "/data/a|b/c"));
    list.Add(Fav(0, "Tab\tinside", "/x"));

    const QStringList lines = FormatFavoriteLines(list);
    EXPECT_EQ(lines.first(), QStringLiteral("リンク"));
    // One tab per level, then "title|path"; a group line is just its title.
    EXPECT_EQ(lines[1], "\tHome|/home/user");
    EXPECT_EQ(lines[3], "\t\tDeep|/srv/deep");
    EXPECT_EQ(lines.size(), list.GetCount() - 1); // the placeholder is not written

    TRecordList back;
    ResetFavoriteList(back);
    ParseFavoriteLines(lines, back);
    EXPECT_EQ(Describe(back), Describe(list));
    // Parsing into a reset list keeps its placeholder, so index 0 is still the dummy title and
    // Describe matches the original including it.
    EXPECT_EQ(back.GetItem(0).sTitle, QStringLiteral("ダミーデータ"));
}

TEST(RecordList, FavoriteLevelsFollowTheRunningDepth)
{
    struct Case
    {
        QStringList lines;
        QString want;
    };
    const Case cases[] = {
        // group, two children with one tab, top-level line
        {{"G", "\tA|/a", "\tB|/b", "T|/t"}, "0:G=;1:A=/a;1:B=/b;0:T=/t;"},
        // three tabs right after a top-level group: deeper than the running depth -> top
        {{"G", "\t\t\tX|/x"}, "0:G=;0:X=/x;"},
        // an untabbed line after a group still goes to the top level
        {{"G", "A|/a"}, "0:G=;0:A=/a;"},
        // fewer tabs than the depth: the level follows the tabs
        {{"G", "\tH", "\t\tA|/a", "\tB|/b"}, "0:G=;1:H=;2:A=/a;1:B=/b;"},
        // an empty line is an empty group
        {{"", "\tA|/a"}, "0:=;1:A=/a;"},
        // title up to the last "|": a group title with "|" reads as a favorite
        {{"a|b|/p"}, "0:a|b=/p;"},
        {{"grp|x"}, "0:grp=x;"},
        // "|/" starts the path even when the path holds "|"
        {{"t|/p|q"}, "0:t=/p|q;"},
        {{"t|"}, "0:t=;"},
        {{}, ""},
    };
    // Each case parses into a fresh list without ResetFavoriteList, so no placeholder appears and
    // the result is only what the lines give; no lines give an empty list.
    for (const Case &c : cases) {
        TRecordList list;
        ParseFavoriteLines(c.lines, list);
        EXPECT_EQ(Describe(list), c.want) << c.lines.join(u'/').toStdString();
    }
}

TEST(RecordList, FavoriteFileRoundTripAndMissingFile)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QString path = tmp.filePath("Favorite2.ini");

    TRecordList list;
    ResetFavoriteList(list);
    // A missing file reports false and leaves the list as reset, with only its placeholder.
    EXPECT_FALSE(ReadFavoriteFile(path, list));
    EXPECT_EQ(list.GetCount(), 1);

    list.Add(Fav(0, QStringLiteral("グループ")));
    TRecListItem withMenu = Fav(1, QStringLiteral("文書"), QStringLiteral("/home/u/文書"));
    withMenu.sMenuName = "mnuFav_1";
    withMenu.intShortCut = 0x4041;
    list.Add(withMenu);
    ASSERT_TRUE(WriteFavoriteFile(path, list));

    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    // The file starts with the UTF-16 little-endian byte order mark; the decoded text shows CRLF
    // ends, a tab per level and no line for the placeholder.
    EXPECT_TRUE(bytes.startsWith("\xFF\xFE"));
    EXPECT_EQ(DecodeTextBytes(bytes), QStringLiteral("グループ\r\n\t文書|/home/u/文書\r\n"));

    TRecordList back;
    ResetFavoriteList(back);
    ASSERT_TRUE(ReadFavoriteFile(path, back));
    ASSERT_EQ(back.GetCount(), 3);
    EXPECT_EQ(Describe(back), QStringLiteral("0:ダミーデータ=;0:グループ=;1:文書=/home/u/文書;"));
    EXPECT_TRUE(back.GetItem(2).sMenuName.isEmpty()); // menu names and keys are not stored
    EXPECT_EQ(back.GetItem(2).intShortCut, 0);

    // A file edited by hand: UTF-8 without a mark, LF ends, no final line end.
    QFile hand(tmp.filePath("hand.ini"));
    ASSERT_TRUE(hand.open(QIODevice::WriteOnly));
    hand.write("Group\n\tA|/a\n\tB|/b");
    hand.close();
    // Not reset, so the read fills an empty list and Describe shows no placeholder; the reader
    // accepts UTF-8 without a mark and LF ends.
    TRecordList handList;
    ASSERT_TRUE(ReadFavoriteFile(hand.fileName(), handList));
    EXPECT_EQ(Describe(handList), "0:Group=;1:A=/a;1:B=/b;");
}

TEST(RecordList, TabColorLines)
{
    struct Case
    {
        QString line;
        bool kept;
        QString path;
        TColor font, back;
        bool only;
    };
    // Each line holds path, font color, back color and flag; the last three fields are taken from
    // the right, so a path may hold "|". Colors read as names such as clRed or as "$" and hex
    // digits, unreadable ones fall back to the defaults, and the flag is true only for "1" in
    // these cases.
    const Case cases[] = {
        {"/home/u|clRed|clBtnFace|1", true, "/home/u", clRed, clBtnFace, true},
        {"/home/u|$00112233|clWindowText|0", true, "/home/u", 0x112233, clWindowText, false},
        {"/x|clBlue|clWhite|yes", true, "/x", clBlue, clWhite, false},
        {"|clRed|clBlue|1", true, "", clRed, clBlue, true}, // empty path: every tab
        {"/x|nonsense|$zz|0", true, "/x", TabColorDefaultFont, TabColorDefaultBack, false},
        {"/a|b|clRed|clBlue|1", true, "/a|b", clRed, clBlue, true}, // path with "|"
        {"/a||clRed|clBlue|0", true, "/a|", clRed, clBlue, false},
        {"/x|clRed|clBlue", false, {}, 0, 0, false},  // three fields
        {"/x|clRed|clBlue|", false, {}, 0, 0, false}, // trailing "|" adds no field
        {"", false, {}, 0, 0, false},
    };
    for (const Case &c : cases) {
        TRecordListX list;
        // One line per parse, so a rejected line shows as a count of zero rather than as an error.
        ParseTabColorLines({c.line}, list);
        ASSERT_EQ(list.GetCount(), c.kept ? 1 : 0) << c.line.toStdString();
        if (!c.kept) continue;
        const TRecListItemX &it = list.GetItem(0);
        EXPECT_EQ(it.sPath, c.path) << c.line.toStdString();
        EXPECT_EQ(it.clFont, c.font) << c.line.toStdString();
        EXPECT_EQ(it.clBack, c.back) << c.line.toStdString();
        EXPECT_EQ(it.bIsOnly, c.only) << c.line.toStdString();
    }
}

TEST(RecordList, TabColorFileRoundTrip)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QString path = tmp.filePath("TabColor.ini");

    TRecordListX list;
    EXPECT_FALSE(ReadTabColorFile(path, list));
    EXPECT_EQ(list.GetCount(), 0);

    // Fields in order: path, font color, back color, only flag.
    TRecListItemX a{"/home/u/Projects", clRed, clBtnFace, true};
    TRecListItemX b{QStringLiteral("/data/日本|語"), 0x00123456, clWindowText, false};
    list.Add(a);
    list.Add(b);
    ASSERT_TRUE(WriteTabColorFile(path, list));

    // The written lines show named colors kept as names, other values as "$" plus eight hex
    // digits, and the path with "|" written as it is.
    EXPECT_EQ(ReadListFile(path), (QStringList{"/home/u/Projects|clRed|clBtnFace|1",
                                               QStringLiteral("/data/日本|語|$00123456|clWindowText|0")}));

    TRecordListX back;
    ASSERT_TRUE(ReadTabColorFile(path, back));
    ASSERT_EQ(back.GetCount(), 2);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(back.GetItem(i).sPath, list.GetItem(i).sPath);
        EXPECT_EQ(back.GetItem(i).clFont, list.GetItem(i).clFont);
        EXPECT_EQ(back.GetItem(i).clBack, list.GetItem(i).clBack);
        EXPECT_EQ(back.GetItem(i).bIsOnly, list.GetItem(i).bIsOnly);
    }
}
