/*
 * These tests cover the item ID list helpers. They check null and empty (desktop) lists, copies of
 * the first, last and parent parts, joining by concat and append, and the byte layout of a file
 * element. They also check identity compare and the validation of bytes that come from outside.
 * ListOf builds lists by appending freshly made elements to an empty list. NamesOf walks a list
 * element by element with NextItemID. TListGuard frees each result, so a failed assertion leaks
 * nothing.
 */
#include "shell/ItemID.h"
#include "shell/ListGuard.h"
#include "shell/ShellFolder.h"

#include <gtest/gtest.h>

#include <QByteArray>

namespace {

// Builds a list of file elements named by the given names.
PItemIDList ListOf(std::initializer_list<const char *> names)
{
    // Two bytes give the empty list: only the terminator, level 0.
    PItemIDList out = AllocItemID(2);
    for (const char *n : names) {
        TFsData d;
        // efStat with a size makes each element carry stat data, which identity ignores.
        d.flags = efStat;
        d.size = 7;
        PItemIDList e = MakeFsItemID(ikFile, d, QByteArray(n));
        // AppendItemID nulls both arguments and returns the joined list, so out must take the
        // result and e needs no free.
        out = AppendItemID(out, e);
    }
    return out;
}

QList<QByteArray> NamesOf(PCItemIDList list)
{
    QList<QByteArray> out;
    // On an empty list ElementSize is 0, so no names are read; otherwise the walk stops when
    // NextItemID gives null after the last element.
    for (PCItemIDList e = ElementSize(list) ? list : nullptr; e; e = NextItemID(e)) out.append(ElementName(e));
    return out;
}

} // namespace

// A null list has size 0 and level -1, every copy or concat of it is null, it is not the desktop,
// and comparing two nulls gives icFailed.
TEST(ItemID, MissingListsGiveNothing)
{
    PItemIDList none = nullptr;
    EXPECT_EQ(ItemIDSize(nullptr), 0);
    EXPECT_EQ(ItemIDLevel(nullptr), -1);
    EXPECT_EQ(NextItemID(PCItemIDList(nullptr)), nullptr);
    EXPECT_EQ(CopyItemID(nullptr), nullptr);
    EXPECT_EQ(CopyFirstItemID(nullptr), nullptr);
    EXPECT_EQ(CopyLastItemID(nullptr), nullptr);
    EXPECT_EQ(CopyParentItemID(nullptr), nullptr);
    EXPECT_EQ(ConcatItemIDs(nullptr, nullptr), nullptr);
    EXPECT_FALSE(IsDesktopItemID(nullptr));
    EXPECT_EQ(CompareItemIDs(nullptr, nullptr), icFailed);
    EXPECT_EQ(AllocItemID(0), nullptr);
    FreeItemID(none); // tolerated
    EXPECT_EQ(none, nullptr);
}

// The two-byte list is level 0 and is the desktop, but it has no element, so first, last and
// parent are all null.
TEST(ItemID, EmptyListIsTheDesktop)
{
    TListGuard empty(AllocItemID(2));
    EXPECT_EQ(ItemIDSize(empty.p), 2);
    EXPECT_EQ(ItemIDLevel(empty.p), 0);
    EXPECT_TRUE(IsDesktopItemID(empty.p));
    EXPECT_EQ(CopyFirstItemID(empty.p), nullptr);
    EXPECT_EQ(CopyLastItemID(empty.p), nullptr);
    EXPECT_EQ(CopyParentItemID(empty.p), nullptr);
    EXPECT_EQ(NextItemID(PCItemIDList(empty.p)), nullptr);
}

TEST(ItemID, OperationsTable)
{
    struct TCase
    {
        std::initializer_list<const char *> names;
        // A one-element list has no parent, so CopyParentItemID gives null there.
        QList<QByteArray> first, last, parent; // empty parent: nothing
    };
    const TCase cases[] = {
        {{"a"}, {"a"}, {"a"}, {}},
        {{"a", "b"}, {"a"}, {"b"}, {"a"}},
        {{"a", "bb", "ccc"}, {"a"}, {"ccc"}, {"a", "bb"}},
    };
    for (const TCase &c : cases) {
        TListGuard list(ListOf(c.names));
        SCOPED_TRACE(NamesOf(list.p).join('/').constData());
        EXPECT_EQ(ItemIDLevel(list.p), int(c.names.size()));
        // Each copy gets its own guard, so a failed check further down does not leak it.
        TListGuard first(CopyFirstItemID(list.p)), last(CopyLastItemID(list.p)), parent(CopyParentItemID(list.p));
        EXPECT_EQ(NamesOf(first.p), c.first);
        EXPECT_EQ(ItemIDLevel(first.p), 1);
        EXPECT_EQ(NamesOf(last.p), c.last);
        if (c.parent.isEmpty()) EXPECT_EQ(parent.p, nullptr);
        else EXPECT_EQ(NamesOf(parent.p), c.parent);
        TListGuard copy(CopyItemID(list.p));
        EXPECT_TRUE(ItemIDsEqualBytes(copy.p, list.p));
        // NextItemID of the last element gives nothing.
        EXPECT_EQ(NextItemID(LastElement(list.p)), nullptr);
        // Concat: size1 + size2 - 2, one terminator.
        TListGuard other(ListOf({"x", "y"}));
        TListGuard cat(ConcatItemIDs(list.p, other.p));
        // Each list ends with a 2-byte terminator and the join keeps one: sizes S1 and S2 give S1
        // + S2 - 2.
        EXPECT_EQ(ItemIDSize(cat.p), ItemIDSize(list.p) + ItemIDSize(other.p) - 2);
        EXPECT_EQ(ItemIDLevel(cat.p), int(c.names.size()) + 2);
        EXPECT_EQ(NamesOf(cat.p).last(), "y");
    }
}

// After the call both argument variables are null, so the result is the only owner; with a null
// first argument, the result holds just the second list.
TEST(ItemID, AppendFreesInputsAndCopiesTheOther)
{
    PItemIDList a = ListOf({"a"}), b = ListOf({"b"});
    TListGuard ab(AppendItemID(a, b));
    EXPECT_EQ(a, nullptr);
    EXPECT_EQ(b, nullptr);
    EXPECT_EQ(NamesOf(ab.p), (QList<QByteArray>{"a", "b"}));
    PItemIDList none = nullptr, c = ListOf({"c"});
    TListGuard onlyC(AppendItemID(none, c));
    EXPECT_EQ(c, nullptr);
    EXPECT_EQ(NamesOf(onlyC.p), (QList<QByteArray>{"c"}));
}

// The first two bytes are a little-endian count of the element's own bytes, kIdNameOffset plus the
// name length. Kind, flags and the size, also little-endian, sit at fixed offsets: size
// 0x123456789 puts 0x89 at kIdSizeOffset and 0x01 four bytes later.
TEST(ItemID, ElementLayoutCarriesStatDataAndRawName)
{
    TFsData d;
    d.flags = efStat | efLink;
    d.mode = 0100644;
    d.size = 0x123456789LL;
    d.mtime = 1700000000123456789LL;
    d.atime = -5;
    d.crtime = 42;
    // Name bytes are stored as given; they need not be UTF-8, and a newline is allowed.
    const QByteArray name("caf\xc3\xa9\xff\nx", 8); // not UTF-8, with a newline
    TListGuard e(MakeFsItemID(ikFile, d, name));
    const quint8 *p = ItemIDBytes(e.p);
    EXPECT_EQ(p[0] | (p[1] << 8), kIdNameOffset + name.size());
    EXPECT_EQ(p[kIdKindOffset], ikFile);
    EXPECT_EQ(p[kIdFlagsOffset], efStat | efLink);
    EXPECT_EQ(p[kIdSizeOffset], 0x89);
    EXPECT_EQ(p[kIdSizeOffset + 4], 0x01);
    TFsData r;
    ASSERT_TRUE(ReadFsData(e.p, r));
    EXPECT_EQ(r.mode, d.mode);
    EXPECT_EQ(r.size, d.size);
    EXPECT_EQ(r.mtime, d.mtime);
    EXPECT_EQ(r.atime, d.atime);
    EXPECT_EQ(r.crtime, d.crtime);
    EXPECT_EQ(ElementName(e.p), name);
    // ItemIDSize adds the 2-byte terminator to the element's count.
    EXPECT_EQ(ItemIDSize(e.p), kIdNameOffset + int(name.size()) + 2);
    // An element may not outgrow its 16-bit count.
    EXPECT_EQ(MakeFsItemID(ikFile, d, QByteArray(70000, 'a')), nullptr);
}

// Sizes and mtime differ yet compare as the same item; names that differ only in case do not, and
// that comparison still succeeds.
TEST(ItemID, IdentityIgnoresStatData)
{
    TFsData a, b;
    a.flags = b.flags = efStat;
    a.size = 1;
    b.size = 2;
    b.mtime = 99;
    TListGuard x(MakeFsItemID(ikFile, a, QByteArray("n"))), y(MakeFsItemID(ikFile, b, QByteArray("n")));
    TListGuard z(MakeFsItemID(ikFile, a, QByteArray("N")));
    EXPECT_EQ(CompareItemIDs(x.p, y.p), icSame);
    EXPECT_NE(CompareItemIDs(x.p, z.p), icSame);
    EXPECT_NE(CompareItemIDs(x.p, z.p), icFailed);
}

// Valid bytes round-trip to an equal list. Each bad case below is rejected both by the check and
// by the parser.
TEST(ItemID, BytesFromOutsideAreChecked)
{
    TListGuard list(ListOf({"a", "bc"}));
    const QByteArray good = ItemIDToBytes(list.p);
    EXPECT_EQ(good.size(), ItemIDSize(list.p));
    TListGuard back(ItemIDFromBytes(good.constData(), good.size()));
    EXPECT_TRUE(ItemIDsEqualBytes(back.p, list.p));

    const QByteArray cases[] = {
        QByteArray(),                          // nothing
        QByteArray("\x00", 1),                 // half a terminator
        good.left(good.size() - 1),            // terminator cut
        good.left(10),                         // element cut
        QByteArray("\x01\x00\x00\x00", 4),     // count below the minimum
        QByteArray("\x05\x00\x05\x00\x00", 5), // file element without its fixed part
        QByteArray("\xff\xff\x05\x00\x00", 5), // count past the end
        good + QByteArray("xx"),               // bytes after the terminator
    };
    for (const QByteArray &bad : cases) {
        EXPECT_FALSE(IsValidItemIDBytes(bad.constData(), bad.size())) << bad.toHex().constData();
        EXPECT_EQ(ItemIDFromBytes(bad.constData(), bad.size()), nullptr);
    }
    // Two zero bytes alone form a valid list: the desktop.
    EXPECT_TRUE(IsValidItemIDBytes("\0\0", 2)); // the desktop
}

// Names from outside must stay inside their parent: a crafted element would
// otherwise make "/tmp" + ".." or a path cut short at a NUL.
TEST(ItemID, ElementNamesFromOutsideStayInTheirFolder)
{
    // File and folder names must be non-empty, must not be "." or "..", and may hold no slash or
    // NUL. Place and volume names must be absolute, with no ".." and no NUL. A trash item may
    // carry at most one NUL between two paths.
    const struct
    {
        quint8 kind;
        QByteArray name;
        bool valid;
    } cases[] = {
        {ikFile, "a", true},
        {ikFolder, "...", true},
        {ikFile, ".hidden", true},
        {ikFile, "bad\xff", true},
        {ikFile, "", false},
        {ikFolder, ".", false},
        {ikFolder, "..", false},
        {ikFile, "../etc/passwd", false},
        {ikFile, "a/b", false},
        {ikFile, QByteArray("a\0b", 3), false},
        {ikPlace, "/home/u", true},
        {ikVolume, "/", true},
        {ikPlace, "home", false},
        {ikPlace, "/tmp/../etc", false},
        {ikVolume, QByteArray("/mnt\0x", 7), false},
        {ikTrashItem, QByteArray("/t/files/a\0/home/a", 18), true},
        {ikTrashItem, "/t/files/a", true},
        {ikTrashItem, QByteArray("/t/files/../a\0/x", 16), false},
        {ikTrashItem, QByteArray("/t/files/a\0/x\0y", 15), false},
    };
    // Each name is checked alone and also after an "x" element, so the check does not depend on
    // position.
    for (const auto &c : cases) {
        TListGuard list(MakeFsItemID(c.kind, TFsData(), c.name));
        const QByteArray bytes = ItemIDToBytes(list.p);
        EXPECT_EQ(IsValidItemIDBytes(bytes.constData(), bytes.size()), c.valid)
            << int(c.kind) << " " << c.name.toHex().constData();
        // In the middle of a longer list too.
        TListGuard longer(ListOf({"x"}));
        // A copy, since AppendItemID nulls its argument while list is still owned by its guard.
        PItemIDList copy = CopyItemID(list.p);
        longer.p = AppendItemID(longer.p, copy);
        const QByteArray more = ItemIDToBytes(longer.p);
        EXPECT_EQ(ItemIDFromBytes(more.constData(), more.size()) != nullptr, c.valid) << c.name.toHex().constData();
        // The parse is repeated only so that its result can be freed.
        if (PItemIDList back = ItemIDFromBytes(more.constData(), more.size())) FreeItemID(back);
    }
}
