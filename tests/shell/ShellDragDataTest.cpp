/*
 * Tests that a file selection survives the trip into drag data and back, and that malformed drag
 * data is refused. The fixture creates empty files under the private home root. The first test
 * builds a shell ID list from them: the parent is taken from the first file, and one owned last
 * element is added per file. It then checks what MakeDragData writes under each MIME type, for
 * both copy and cut. The other tests hand-build ID list array blocks (a count, an offset table,
 * then the lists) for ParseShellIDListArray, which must refuse bad ones and leave its outputs
 * cleared; they also check that URI lists yield only local file paths.
 */
#include "shell/ShellDragData.h"
#include "common/PrivateHome.h"
#include "shell/ShellIDList.h"

#include <QMimeData>
#include <QtEndian>

#include <fcntl.h>
#include <memory>
#include <unistd.h>

namespace {

class ShellDragDataTest : public PrivateHomeTest
{
protected:
    // Creates an empty file directly under FRoot and returns its full path as raw bytes, so names
    // that are not valid UTF-8 pass through unchanged.
    QByteArray Touch(const QByteArray &name)
    {
        const QByteArray path = FRoot + '/' + name;
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        EXPECT_GE(fd, 0);
        ::close(fd);
        return path;
    }
};

// Encodes one 32-bit field of an ID list array block as four little-endian bytes; for example,
// U32(12) gives the bytes 0C 00 00 00.
QByteArray U32(quint32 v)
{
    char b[4];
    qToLittleEndian(v, b);
    return QByteArray(b, 4);
}

} // namespace

TEST_F(ShellDragDataTest, SelectionTravelsAsIdListsAndUrlsWithRawNames)
{
    // The names cover a space, an ampersand and a percent sign that URLs must escape, bytes that
    // are not UTF-8, and non-ASCII text.
    const QList<QByteArray> names = {"plain.txt", "with space & 100%.txt", "bad-\xff\xfe.bin", "日本語.txt"};
    TShellIDList2 selection;
    for (const QByteArray &name : names) {
        PItemIDList absolute = PathToItemID(DecodeFileName(Touch(name)));
        ASSERT_TRUE(absolute) << name.constData();
        // All files share one folder, so the parent taken from the first file serves for every
        // item.
        if (!selection.ParentID()) selection.SetParentID(CopyParentItemID(absolute));
        // The selection takes ownership of the copied last element; the absolute list is still
        // this loop's to free.
        selection.AddOwned(CopyLastItemID(absolute));
        FreeItemID(absolute);
    }

    for (bool cut : {false, true}) {
        // The caller owns the returned mime data; unique_ptr frees it after each pass.
        std::unique_ptr<QMimeData> data(MakeDragData(selection, cut));

        // ParseShellIDListArray allocates the parent and the items; this test frees each of them.
        PItemIDList parent = nullptr;
        QList<PItemIDList> items;
        ASSERT_TRUE(ParseShellIDListArray(data->data(kShellIDListArrayMime), &parent, &items));
        EXPECT_TRUE(ItemIDsEqualBytes(parent, selection.ParentID()));
        ASSERT_EQ(items.size(), names.size());
        for (int i = 0; i < items.size(); ++i) {
            // Names come back byte for byte, including the invalid UTF-8 one, and in selection
            // order.
            EXPECT_EQ(ElementName(items[i]), names[i]);
            FreeItemID(items[i]);
        }
        FreeItemID(parent);

        QList<QByteArray> expected;
        for (const QByteArray &name : names) expected << FRoot + '/' + name;
        EXPECT_EQ(PathsOfUriList(data->data(kUriListMime)), expected);
        const QByteArray gnome = data->data(kGnomeCopiedFilesMime);
        // The GNOME format is a verb line, "cut" or "copy", followed by the file URLs.
        EXPECT_TRUE(gnome.startsWith(cut ? "cut\nfile://" : "copy\nfile://")) << gnome.constData();
        // The part from the newline onward is parsed as an ordinary URI list, which must give the
        // same paths as the plain URI list.
        EXPECT_EQ(PathsOfUriList(gnome.mid(gnome.indexOf('\n'))), expected);
        EXPECT_EQ(data->data(kKdeCutSelectionMime), cut ? "1" : "0");
    }
}

TEST(ShellDragData, MalformedIdListArraysAreRefused)
{
    // A valid block of the desktop (empty list) and one virtual element.
    PItemIDList desktop = AllocItemID(2);
    // A block for the desktop parent with zero items; the desktop list is only its two-byte
    // terminator.
    const QByteArray good = MakeShellIDListArray(desktop, nullptr, 0);
    PItemIDList parent = nullptr;
    QList<PItemIDList> items;
    ASSERT_TRUE(ParseShellIDListArray(good, &parent, &items));
    // The parsed parent is that same empty list: two bytes, the terminator alone.
    EXPECT_EQ(ItemIDSize(parent), 2);
    EXPECT_TRUE(items.isEmpty());
    FreeItemID(parent);
    FreeItemID(desktop);

    // The two zero bytes that end every ID list.
    const QByteArray terminator("\0\0", 2);
    const struct
    {
        const char *what;
        QByteArray block;
    } cases[] = {
        {"empty", QByteArray()},
        {"short table", U32(1) + U32(12)},
        {"huge count", U32(0xFFFFFFFF) + U32(8) + terminator},
        {"offset inside the table", U32(0) + U32(0) + U32(0)},
        {"offset past the end", U32(0) + U32(100) + terminator},
        {"no terminator", U32(0) + U32(8) + QByteArray("\x05\x00\x01\x02\x03", 5)},
        {"element overruns", U32(0) + U32(8) + QByteArray("\xff\x00\x01", 3)},
        {"item list missing", U32(1) + U32(12) + U32(40) + terminator},
    };
    // Each case breaks one rule of the layout. "short table" declares one item, which needs three
    // 4-byte fields, but carries only two. "huge count" claims more offsets than the block holds.
    // "offset inside the table" points the parent at the header. "no terminator" ends mid-list.
    // "element overruns" has a length of 0xFF with three bytes left. "item list missing" points
    // its item at 40 in a 14-byte block.
    for (const auto &c : cases) {
        // The outputs are preset to non-empty values, so the checks below show that a refusal
        // resets them rather than leaving them untouched.
        parent = reinterpret_cast<PItemIDList>(1);
        items = {nullptr};
        EXPECT_FALSE(ParseShellIDListArray(c.block, &parent, &items)) << c.what;
        EXPECT_EQ(parent, nullptr) << c.what;
        EXPECT_TRUE(items.isEmpty()) << c.what;
    }
}

namespace {
// One file element serialized as a one-element list, so its bytes end with the two-byte
// terminator; the long-list case below chops that terminator off.
QByteArray FileElement(const QByteArray &name)
{
    PItemIDList e = MakeFsItemID(ikFile, TFsData(), name);
    const QByteArray bytes = ItemIDToBytes(e);
    FreeItemID(e);
    return bytes;
}
} // namespace

TEST(ShellDragData, ItemsThatLeaveTheirFolderOrOverlapAreRefused)
{
    PItemIDList tmp = MakeFsItemID(ikPlace, TFsData(), QByteArray("/tmp"));
    const QByteArray parent = ItemIDToBytes(tmp);
    FreeItemID(tmp);
    // Lays out a block as the parser expects: the count, then one offset for the parent and one
    // per item, then the lists themselves. The table is count+2 words, so with two items the
    // parent starts at 16 and the first item at 16 plus the parent's size.
    const auto block = [&](const QList<QByteArray> &items) {
        QByteArray out = U32(quint32(items.size()));
        quint32 at = 4u * quint32(items.size() + 2);
        out += U32(at);
        at += quint32(parent.size());
        for (const QByteArray &item : items) {
            out += U32(at);
            at += quint32(item.size());
        }
        out += parent;
        for (const QByteArray &item : items) out += item;
        return out;
    };
    PItemIDList p = nullptr;
    QList<PItemIDList> items;
    // Two distinct, well-formed file names under a /tmp place parent are accepted, as a baseline
    // for the refusals below.
    ASSERT_TRUE(ParseShellIDListArray(block({FileElement("a"), FileElement("b")}), &p, &items));
    ASSERT_EQ(items.size(), 2);
    FreeItemID(p);
    for (PItemIDList &item : items) FreeItemID(item);

    // Each of these names would let an item escape its folder or be cut short: parent and current
    // directory, empty, a slash inside, and an embedded NUL.
    for (const QByteArray &name : {QByteArray(".."), QByteArray("."), QByteArray(), QByteArray("../etc/passwd"),
                                   QByteArray("passwd\0.txt", 11)}) {
        EXPECT_FALSE(ParseShellIDListArray(block({FileElement("a"), FileElement(name)}), &p, &items))
            << name.toHex().constData();
        EXPECT_EQ(p, nullptr);
    }

    // Two offsets at one list are refused.
    QByteArray twice = block({FileElement("a"), FileElement("b")});
    // Bytes 12 to 15 hold the second item's offset; copying the first item's offset from bytes 8
    // to 11 over it makes both items name one list.
    twice.replace(12, 4, twice.mid(8, 4));
    EXPECT_FALSE(ParseShellIDListArray(twice, &p, &items));

    // A large block whose every offset points into one long list: refused,
    // and read once rather than once per offset.
    const int n = 50000;
    QByteArray longList;
    // Element bodies are packed with no terminators in between, so one terminator at the end
    // closes a list that can start at any element.
    for (int i = 0; i < n; ++i) longList += FileElement("x").chopped(2);
    longList += QByteArray("\0\0", 2);
    QByteArray hostile = U32(n);
    // The table is n+2 words; the parent and the first item both start at the long list, and item
    // i starts at its i-th element, so every offset is a valid list on its own.
    const quint32 listAt = 4u * quint32(n + 2);
    hostile += U32(listAt);
    for (int i = 0; i < n; ++i) hostile += U32(listAt + quint32(i) * quint32(FileElement("x").size() - 2));
    hostile += longList;
    EXPECT_FALSE(ParseShellIDListArray(hostile, &p, &items));

    // As many items each in its own list parse, every one.
    QList<QByteArray> many(n, FileElement("x"));
    ASSERT_TRUE(ParseShellIDListArray(block(many), &p, &items));
    EXPECT_EQ(items.size(), n);
    FreeItemID(p);
    for (PItemIDList &item : items) FreeItemID(item);
}

TEST(ShellDragData, UriListsGiveLocalPathsOnly)
{
    // Expected results, line by line: the comment and the blank line are skipped; localhost and an
    // empty host are local; another host, http, a %00 escape and a relative form are dropped; the
    // single-slash short form is kept.
    const QByteArray list = "# a comment\r\n"
                            "file:///home/u/a%20b\r\n"
                            "file://localhost/x/%FF%FE\r\n"
                            "file://elsewhere/y\r\n"
                            "http://example.com/z\r\n"
                            "file:/short/form\r\n"
                            "file:///nul%00inside\r\n"
                            "file:relative\r\n"
                            "\r\n";
    // Escapes are decoded to raw bytes, so %FF%FE becomes two bytes that are not UTF-8.
    EXPECT_EQ(PathsOfUriList(list), QList<QByteArray>({"/home/u/a b", "/x/\xff\xfe", "/short/form"}));
    // Encoding escapes the space as %20, the percent as %25 and the high byte as uppercase %FF,
    // while slashes stay as they are.
    EXPECT_EQ(FileUrlOfPath("/a b/%/\xff"), "file:///a%20b/%25/%FF");
}
