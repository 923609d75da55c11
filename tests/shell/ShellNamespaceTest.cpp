/*
 * Tests the shell namespace layer against real files under the fixture's private home directory
 * (FRoot). Each test builds folders, files, links, fifos or trash entries with POSIX calls, binds
 * a folder through FolderOf (bytes to QString, to item ID, to folder), and then checks listing,
 * names, kinds, sorting, renaming and selections. Item IDs from List must be released with
 * FreeAll, and those from EnumObjects lists are freed in loops. Some tests change the disk after
 * binding a folder (chmod, rmdir, utimensat) to show that the folder object then reports the new
 * state or fails.
 */
#include "shell/ShellNamespace.h"
#include "common/PrivateHome.h"
#include "shell/IconCache.h"
#include "shell/ItemID.h"
#include "shell/ListGuard.h"
#include "shell/ShellDataItem.h"
#include "shell/ShellFolder.h"
#include "shell/Volumes.h"
#include "util/PathText.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QMimeDatabase>
#include <QTemporaryDir>
#include <QThread>

#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Creates or truncates the file with mode 0644. An empty content skips the write and leaves a
// zero-length file.
void WriteFile(const QByteArray &path, const QByteArray &content = {})
{
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0) << path.constData();
    if (!content.isEmpty()) {
        ASSERT_EQ(::write(fd, content.constData(), size_t(content.size())), content.size());
    }
    ::close(fd);
}

// Reads the whole file in 256-byte chunks until read returns 0 or an error. A file that cannot be
// opened yields the text "<missing>", so rename tests can check that an old name is gone.
QByteArray ReadFile(const QByteArray &path)
{
    QByteArray out;
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return "<missing>";
    char buf[256];
    ssize_t n;
    while ((n = ::read(fd, buf, sizeof buf)) > 0) out.append(buf, n);
    ::close(fd);
    return out;
}

class ShellNamespaceTest : public PrivateHomeTest
{
protected:
    // Joins the fixture root and a relative path with one slash, e.g. Make("a") gives FRoot +
    // "/a".
    QByteArray Make(const QByteArray &relative) { return FRoot + '/' + relative; }

    // Lists a folder into name -> element copies (caller frees via guards).
    QMap<QByteArray, PItemIDList> List(const PShellFolder &folder, quint32 flags)
    {
        // Keys are the raw name bytes, so QMap returns them in byte order. This is why tests
        // compare keys() against a sorted list.
        QMap<QByteArray, PItemIDList> out;
        folder->EnumObjects(flags, [&](PItemIDList id) {
            out.insert(ElementName(id), id);
            return true;
        });
        return out;
    }
    static void FreeAll(QMap<QByteArray, PItemIDList> &map)
    {
        // Frees each stored ID and then clears the map, so no freed pointer stays behind in it.
        for (PItemIDList &p : map) FreeItemID(p);
        map.clear();
    }
};

// Returns an empty PShellFolder when the path does not parse to an ID, for example a missing path,
// so callers can ASSERT_TRUE on the result.
PShellFolder FolderOf(const QByteArray &path)
{
    TListGuard id(PathToItemID(DecodeFileName(path)));
    return id.p ? BindToFolder(id.p) : PShellFolder();
}

} // namespace

// The directory mixes awkward entries: a name that is not UTF-8, a name with a newline, a hidden
// file, a fifo, a link to a folder, a two-link loop and a dangling link.
TEST_F(ShellNamespaceTest, EnumeratesBadInputsWithoutHangingOrLosingNames)
{
    const QByteArray dir = Make("list");
    ASSERT_EQ(::mkdir(dir, 0755), 0);
    const QByteArray notUtf8("bad\xff\xfe.txt");
    const QByteArray newline("two\nlines");
    WriteFile(dir + "/file2");
    WriteFile(dir + "/file10", "0123456789");
    WriteFile(dir + '/' + notUtf8, "x");
    WriteFile(dir + '/' + newline);
    WriteFile(dir + "/.hidden");
    ASSERT_EQ(::mkdir(dir + "/sub", 0755), 0);
    ASSERT_EQ(::mkfifo(dir + "/pipe", 0644), 0);
    ASSERT_EQ(::symlink("sub", dir + "/linkdir"), 0);
    ASSERT_EQ(::symlink("loop2", dir + "/loop1"), 0);
    ASSERT_EQ(::symlink("loop1", dir + "/loop2"), 0);
    ASSERT_EQ(::symlink("nowhere", dir + "/dangling"), 0);

    PShellFolder folder = FolderOf(dir);
    ASSERT_TRUE(folder);
    auto all = List(folder, SHCONTF_FOLDERS | SHCONTF_NONFOLDERS);
    // ".hidden" is left out because the first listing does not pass SHCONTF_INCLUDEHIDDEN.
    QList<QByteArray> expected{"dangling", "file10", "file2", "linkdir", "loop1",
                               "loop2",    "pipe",   "sub",   notUtf8,   newline};
    // Byte order puts "file10" before "file2", since '1' sorts before '2', matching the QMap key
    // order.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(all.keys(), expected);
    auto kind = [&](const char *n) { return ElementKind(all.value(n)); };
    EXPECT_EQ(kind("sub"), ikFolder);
    EXPECT_EQ(kind("linkdir"), ikFolder); // a link to a folder is browsable
    EXPECT_EQ(kind("loop1"), ikFile);
    EXPECT_EQ(kind("pipe"), ikFile);
    TFsData d;
    ASSERT_TRUE(ReadFsData(all.value("linkdir"), d));
    EXPECT_TRUE(d.flags & efLink);
    ASSERT_TRUE(ReadFsData(all.value("loop1"), d));
    EXPECT_TRUE(d.flags & efDangling);
    ASSERT_TRUE(ReadFsData(all.value("file10"), d));
    // file10 was written with ten bytes ("0123456789").
    EXPECT_EQ(d.size, 10);
    EXPECT_TRUE(S_ISREG(d.mode));
    EXPECT_GT(d.mtime, 0);
    ASSERT_TRUE(ReadFsData(all.value("pipe"), d));
    EXPECT_TRUE(S_ISFIFO(d.mode));

    // Names come back as the exact bytes, and so do paths.
    EXPECT_EQ(folder->ChildPathBytes(all.value(notUtf8)), dir + '/' + notUtf8);
    // EncodeFileName reverses DecodeFileName, so the invalid bytes survive the trip through a
    // display name.
    EXPECT_EQ(EncodeFileName(folder->GetDisplayNameOf(all.value(notUtf8), SHGDN_INFOLDER)), notUtf8);
    EXPECT_EQ(folder->GetDisplayNameOf(all.value(newline), SHGDN_NORMAL), QStringLiteral("two\nlines"));

    // Icons and types of special files never open them.
    EXPECT_GE(folder->IconIndexOf(all.value("pipe")), 0);
    EXPECT_GE(folder->IconIndexOf(all.value("loop1")), 0);
    EXPECT_FALSE(folder->TypeNameOf(all.value("pipe")).isEmpty());
    FreeAll(all);

    auto withHidden = List(folder, SHCONTF_FOLDERS | SHCONTF_NONFOLDERS | SHCONTF_INCLUDEHIDDEN);
    EXPECT_TRUE(withHidden.contains(".hidden"));
    EXPECT_TRUE(TShellFolder::FileAttributesOf(withHidden.value(".hidden")) & faHidden);
    EXPECT_TRUE(folder->AttributesOf(withHidden.value(".hidden"), iaHidden) & iaHidden);
    FreeAll(withHidden);

    auto folders = List(folder, SHCONTF_FOLDERS);
    EXPECT_EQ(folders.keys(), (QList<QByteArray>{"linkdir", "sub"}));
    FreeAll(folders);

    // A stop request ends the listing.
    std::atomic_bool stop{true};
    int seen = 0;
    folder->EnumObjects(
        SHCONTF_FOLDERS | SHCONTF_NONFOLDERS,
        [&](PItemIDList id) {
            FreeItemID(id);
            ++seen;
            return true;
        },
        &stop);
    EXPECT_EQ(seen, 0);
}

// Expected names come from the system MIME database's comment for each type, so the check follows
// that database's language.
TEST_F(ShellNamespaceTest, NamesWithoutExtensionTypedByWholeNameGlobs)
{
    // Names that a MIME glob names whole get that type, in any case; other
    // names without an extension are plain files.
    const QByteArray dir = Make("globs");
    ASSERT_EQ(::mkdir(dir, 0755), 0);
    QMimeDatabase db;
    const struct
    {
        const char *name;
        const char *mime; // nullptr: no type of its own
    } cases[] = {{"Makefile", "text/x-makefile"},
                 {"makefile", "text/x-makefile"},
                 {"GNUmakefile", "text/x-makefile"},
                 {"zzz-no-such-glob", nullptr}};
    for (const auto &c : cases) WriteFile(dir + '/' + c.name);
    PShellFolder folder = FolderOf(dir);
    ASSERT_TRUE(folder);
    auto all = List(folder, SHCONTF_NONFOLDERS);
    for (const auto &c : cases) {
        const QMimeType type = c.mime ? db.mimeTypeForName(QString::fromLatin1(c.mime)) : QMimeType();
        // A type missing from this system's database cannot be checked and is skipped.
        if (c.mime && !type.isValid()) continue; // not in this system's database
        // A name with no matching glob falls back to the generic "ファイル" type name.
        const QString expected = c.mime ? type.comment() : QStringLiteral("ファイル");
        EXPECT_EQ(folder->TypeNameOf(all.value(c.name)).toStdString(), expected.toStdString()) << c.name;
    }
    FreeAll(all);
}

// The folder is bound while still readable, so only the later listing meets the locked directory.
TEST_F(ShellNamespaceTest, UnreadableFolderListsNothingAndFails)
{
    const QByteArray dir = Make("locked");
    ASSERT_EQ(::mkdir(dir, 0755), 0);
    WriteFile(dir + "/inside");
    PShellFolder folder = FolderOf(dir);
    ASSERT_TRUE(folder);
    ::chmod(dir, 0);
    // A user that bypasses permission bits, such as root, can still read the directory. The test
    // restores the mode and skips.
    if (::access(dir, R_OK) == 0) {
        ::chmod(dir, 0755);
        GTEST_SKIP() << "permissions do not apply to this user";
    }
    // The listing must return false and deliver no items at all, not a partial list.
    int seen = 0;
    EXPECT_FALSE(folder->EnumObjects(SHCONTF_FOLDERS | SHCONTF_NONFOLDERS, [&](PItemIDList id) {
        FreeItemID(id);
        ++seen;
        return true;
    }));
    EXPECT_EQ(seen, 0);
    ::chmod(dir, 0755);
}

// The folder object outlives its directory. Listing then fails, and parsing the same path now
// yields null.
TEST_F(ShellNamespaceTest, VanishedFolderFailsQuietly)
{
    const QByteArray dir = Make("gone");
    ASSERT_EQ(::mkdir(dir, 0755), 0);
    PShellFolder folder = FolderOf(dir);
    ASSERT_TRUE(folder);
    ASSERT_EQ(::rmdir(dir), 0);
    EXPECT_FALSE(folder->EnumObjects(SHCONTF_FOLDERS | SHCONTF_NONFOLDERS, [](PItemIDList id) {
        FreeItemID(id);
        return true;
    }));
    EXPECT_EQ(PathToItemID(DecodeFileName(dir)), nullptr);
}

TEST_F(ShellNamespaceTest, PathsRoundTripAndClassify)
{
    // The name holds a byte (0xff) that is not valid UTF-8, both in a folder name and in the
    // parent path of the file.
    const QByteArray odd("\xe3\x81\x82\xff odd");
    ASSERT_EQ(::mkdir(Make("a"), 0755), 0);
    ASSERT_EQ(::mkdir(Make("a/" + odd), 0755), 0);
    WriteFile(Make("a/" + odd + "/f.txt"));
    const QByteArray path = Make("a/" + odd + "/f.txt");

    TListGuard id(PathToItemID(DecodeFileName(path)));
    ASSERT_TRUE(id.p);
    EXPECT_EQ(ItemIDToPathBytes(id.p), path);
    EXPECT_EQ(ItemIDToPath(id.p), DecodeFileName(path));
    EXPECT_EQ(ItemIDType(id.p), itFile);
    // コンピューター > volume > ...: level 1 is the virtual folder, level 2 the volume.
    TListGuard first(CopyFirstItemID(id.p));
    EXPECT_EQ(ItemIDType(first.p), itMyComputer);
    // NextItemID steps past the level-1 computer element, so this copies the level-2 volume
    // element.
    PItemIDList twoRaw = CopyFirstItemID(NextItemID(PCItemIDList(id.p)));
    PItemIDList one = CopyFirstItemID(id.p);
    // Computer plus volume make a two-level ID, which classifies as a root drive.
    TListGuard two(AppendItemID(one, twoRaw));
    EXPECT_EQ(ItemIDLevel(two.p), 2);
    EXPECT_EQ(ItemIDType(two.p), itRootDrive);
    TListGuard parent(CopyParentItemID(id.p));
    EXPECT_EQ(ItemIDType(parent.p), itFolder);
    EXPECT_EQ(ItemIDToPathBytes(parent.p), Make("a/" + odd));

    // Cleaned forms parse to the same item; relative and missing paths fail.
    TListGuard messy(PathToItemID(DecodeFileName(FRoot + "//a/./" + odd + "/../" + odd + "/f.txt")));
    EXPECT_EQ(CompareItemIDs(messy.p, id.p), icSame);
    // toPercentEncoding("/") leaves the slashes unescaped and escapes the other bytes, giving a
    // file URL with the same path.
    TListGuard url(PathToItemID(QStringLiteral("file://") + DecodeFileName(QByteArray(path).toPercentEncoding("/"))));
    EXPECT_EQ(CompareItemIDs(url.p, id.p), icSame);
    EXPECT_EQ(PathToItemID(QStringLiteral("relative/path")), nullptr);
    EXPECT_EQ(PathToItemID(DecodeFileName(Make("a/missing"))), nullptr);
    EXPECT_EQ(PathToItemID(QString()), nullptr);

    // Level-2 folders below the desktop's home item are folders, not drives.
    PShellFolder desktop = DesktopFolder();
    // top[0] is the home place item (checked on the next line), and at least four fixed items are
    // expected.
    QList<PItemIDList> top = desktop->EnumObjects(SHCONTF_FOLDERS);
    ASSERT_GE(top.size(), 4);
    EXPECT_EQ(ElementKind(top[0]), ikPlace);
    PItemIDList sub = StatFsItemID(Make("a"), "a");
    PItemIDList home = CopyItemID(top[0]);
    TListGuard homeA(AppendItemID(home, sub));
    EXPECT_EQ(ItemIDType(homeA.p), itFolder);
    EXPECT_EQ(ItemIDToPathBytes(homeA.p), Make("a"));
    for (PItemIDList &p : top) FreeItemID(p);
}

TEST_F(ShellNamespaceTest, DesktopChildrenInOrder)
{
    WriteFile(Make("Desktop/note.txt"));
    ASSERT_EQ(::mkdir(Make("Desktop/dir"), 0755), 0);
    PShellFolder desktop = DesktopFolder();
    EXPECT_EQ(desktop->PathBytes(), Make("Desktop"));
    // The four fixed items come first in fixed order. The two filesystem entries may follow in any
    // order, so they are checked as a set.
    QList<PItemIDList> items = desktop->EnumObjects(SHCONTF_FOLDERS | SHCONTF_NONFOLDERS);
    QStringList names;
    for (PItemIDList p : items) names << desktop->GetDisplayNameOf(p, SHGDN_INFOLDER);
    ASSERT_EQ(names.size(), 6);
    EXPECT_EQ(names.mid(0, 4), (QStringList{"ホーム", "コンピューター", "ネットワーク", "ごみ箱"}));
    EXPECT_EQ(QSet<QString>(names.begin() + 4, names.end()), (QSet<QString>{"dir", "note.txt"}));
    // Sorting by name keeps the fixed items first.
    std::sort(items.begin(), items.end(),
              [&](PCItemIDList a, PCItemIDList b) { return desktop->CompareIDs(0, a, b) < 0; });
    names.clear();
    for (PItemIDList p : items) names << desktop->GetDisplayNameOf(p, SHGDN_INFOLDER);
    EXPECT_EQ(names, (QStringList{"ホーム", "コンピューター", "ネットワーク", "ごみ箱", "dir", "note.txt"}));
    EXPECT_EQ(ItemIDType(items[1]), itMyComputer);
    EXPECT_EQ(ItemIDType(items[2]), itNetWork);
    EXPECT_EQ(ItemIDType(items[3]), itBitBucket);
    EXPECT_EQ(desktop->GetDisplayNameOf(items[3], SHGDN_FORPARSING), QStringLiteral("trash:///"));
    EXPECT_EQ(ItemIDToPathBytes(items[5]), Make("Desktop/note.txt"));
    for (PItemIDList &p : items) FreeItemID(p);

    // Special folders.
    TListGuard drives(SpecialFolderItemID(csidlDrives)), bin(SpecialFolderItemID(csidlBitBucket));
    TListGuard parsedBin(PathToItemID(QStringLiteral("trash:///")));
    EXPECT_EQ(CompareItemIDs(bin.p, parsedBin.p), icSame);
    EXPECT_EQ(ItemIDType(drives.p), itMyComputer);
    TListGuard desk(SpecialFolderItemID(csidlDesktop));
    EXPECT_TRUE(IsDesktopItemID(desk.p));
    EXPECT_EQ(ItemIDToPathBytes(desk.p), Make("Desktop"));
    EXPECT_EQ(SpecialFolderPath(csidlDesktopDirectory), DecodeFileName(Make("Desktop")));
}

TEST_F(ShellNamespaceTest, CompareIDsColumns)
{
    // The file names and sizes are chosen so that each column gives a different order.
    const QByteArray dir = Make("sort");
    ASSERT_EQ(::mkdir(dir, 0755), 0);
    ASSERT_EQ(::mkdir(dir + "/zdir", 0755), 0);
    WriteFile(dir + "/file10", "1");
    WriteFile(dir + "/file2", "22222");
    WriteFile(dir + "/B.txt", "333");
    WriteFile(dir + "/a.png", "");
    PShellFolder folder = FolderOf(dir);
    ASSERT_TRUE(folder);
    QList<PItemIDList> items = folder->EnumObjects(SHCONTF_FOLDERS | SHCONTF_NONFOLDERS);
    auto order = [&](int column) {
        std::sort(items.begin(), items.end(),
                  [&](PCItemIDList a, PCItemIDList b) { return folder->CompareIDs(column, a, b) < 0; });
        QList<QByteArray> names;
        for (PItemIDList p : items) names << ElementName(p);
        return names;
    };
    // Name order puts folders first, ignores case ("a.png" before "B.txt"), and compares numbers
    // by value ("file2" before "file10").
    EXPECT_EQ(order(0), (QList<QByteArray>{"zdir", "a.png", "B.txt", "file2", "file10"}));
    // Column 1 sorts by size: a.png 0, file10 1, B.txt 3, file2 5 bytes, after the folder.
    EXPECT_EQ(order(1), (QList<QByteArray>{"zdir", "a.png", "file10", "B.txt", "file2"}));
    // Same name only when kind and name match; ok reports missing arguments.
    bool ok = true;
    // A null argument gives 0 and sets ok to false. Comparing an item with itself gives 0 with ok
    // true.
    EXPECT_EQ(folder->CompareIDs(0, items[0], nullptr, &ok), 0);
    EXPECT_FALSE(ok);
    EXPECT_EQ(folder->CompareIDs(0, items[1], items[1], &ok), 0);
    EXPECT_TRUE(ok);
    // Dates: set so that the name order is reversed.
    const struct
    {
        const char *name;
        time_t when;
    } times[] = {{"a.png", 3000}, {"B.txt", 2000}, {"file2", 1000}, {"file10", 500}};
    for (const auto &t : times) {
        struct timespec ts[2] = {{t.when, 0}, {t.when, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, dir + '/' + t.name, ts, 0), 0);
    }
    ::chmod(dir + "/file2", 0444);
    for (PItemIDList &p : items) FreeItemID(p);
    // The listing is taken again after the times and mode change, so the new IDs reflect them.
    items = folder->EnumObjects(SHCONTF_FOLDERS | SHCONTF_NONFOLDERS);
    // Date order runs from oldest to newest: file10 500, file2 1000, B.txt 2000, a.png 3000.
    EXPECT_EQ(order(3), (QList<QByteArray>{"zdir", "file10", "file2", "B.txt", "a.png"}));
    // file2 was made read-only (0444), so it sorts after the writable files, which keep name
    // order.
    EXPECT_EQ(order(6), (QList<QByteArray>{"zdir", "a.png", "B.txt", "file10", "file2"})); // read-only last
    EXPECT_EQ(order(4), order(6));
    for (int column : {2, 3, 4, 6}) {
        QList<QByteArray> names = order(column);
        EXPECT_EQ(names.first(), "zdir") << column; // folders first in every column
    }
    for (PItemIDList &p : items) FreeItemID(p);
}

TEST_F(ShellNamespaceTest, RenameNeverReplaces)
{
    const QByteArray dir = Make("ren");
    ASSERT_EQ(::mkdir(dir, 0755), 0);
    const QByteArray odd("n\xff\xfe");
    WriteFile(dir + '/' + odd, "mine");
    WriteFile(dir + "/taken", "other");
    PShellFolder folder = FolderOf(dir);
    ASSERT_TRUE(folder);
    // The item is built straight from a stat of the file and its byte name, without listing the
    // folder.
    TListGuard item(StatFsItemID(dir + '/' + odd, odd));
    ASSERT_TRUE(item.p);

    int error = 0;
    // Renaming onto an existing name returns null and reports EEXIST. Both files keep their
    // contents.
    EXPECT_EQ(folder->SetNameOf(item.p, QStringLiteral("taken"), &error), nullptr);
    EXPECT_EQ(error, EEXIST);
    EXPECT_EQ(ReadFile(dir + "/taken"), "other");
    EXPECT_EQ(ReadFile(dir + '/' + odd), "mine");

    // Empty names, names with a slash, ".." and "." are all refused, and the file is left
    // unchanged.
    for (const QString &bad : {QString(), QStringLiteral("a/b"), QStringLiteral(".."), QStringLiteral(".")}) {
        EXPECT_EQ(folder->SetNameOf(item.p, bad, &error), nullptr) << bad.toStdString();
        EXPECT_EQ(ReadFile(dir + '/' + odd), "mine");
    }

    // The new name is also not valid UTF-8. It goes in through DecodeFileName and must come back
    // as the same bytes.
    const QByteArray newName("m\xfd\xc3");
    TListGuard renamed(folder->SetNameOf(item.p, DecodeFileName(newName), &error));
    ASSERT_TRUE(renamed.p) << error;
    EXPECT_EQ(ElementName(renamed.p), newName);
    EXPECT_EQ(ReadFile(dir + '/' + newName), "mine");
    EXPECT_EQ(ReadFile(dir + '/' + odd), "<missing>");

    // A folder renamed onto an existing folder name also fails.
    ASSERT_EQ(::mkdir(dir + "/d1", 0755), 0);
    ASSERT_EQ(::mkdir(dir + "/d2", 0755), 0);
    TListGuard d1(StatFsItemID(dir + "/d1", "d1"));
    EXPECT_EQ(folder->SetNameOf(d1.p, QStringLiteral("d2"), &error), nullptr);
    EXPECT_EQ(error, EEXIST);
    // RenameNoReplace takes a folder path and two names and returns the error code directly, here
    // EEXIST for a folder onto an existing file name.
    EXPECT_EQ(RenameNoReplace(dir, "d1", "taken"), EEXIST);

    // Through an item: caches are cleared and the caption follows.
    TShellDataItem data(CopyItemID(renamed.p), folder);
    EXPECT_EQ(EncodeFileName(data.Caption()), newName);
    ASSERT_TRUE(data.Rename(QStringLiteral("plain")));
    EXPECT_EQ(data.Caption(), QStringLiteral("plain"));
    EXPECT_EQ(data.PathBytes(), dir + "/plain");
}

TEST_F(ShellNamespaceTest, TrashListsOriginalNames)
{
    const QByteArray trash = Make(".local/share/Trash");
    ASSERT_TRUE(QDir().mkpath(DecodeFileName(trash + "/files")));
    ASSERT_TRUE(QDir().mkpath(DecodeFileName(trash + "/info")));
    WriteFile(trash + "/files/x.2", "data");
    // The Path entry is percent-encoded. The listing must show its decoded bytes as the display
    // name, not the stored name "x.2".
    WriteFile(trash + "/info/x.2.trashinfo",
              "[Trash Info]\nPath=/orig/%E3%81%82%FF.txt\nDeletionDate=2024-01-01T10:00:00\n");
    TListGuard bin(SpecialFolderItemID(csidlBitBucket));
    PShellFolder folder = BindToFolder(bin.p);
    ASSERT_TRUE(folder);
    QList<PItemIDList> items = folder->EnumObjects(SHCONTF_FOLDERS | SHCONTF_NONFOLDERS);
    int found = 0;
    for (PItemIDList p : items) {
        // Only the entry backed by files/x.2 is checked, since other trash content may also be
        // listed.
        if (folder->ChildPathBytes(p) != trash + "/files/x.2") continue;
        ++found;
        EXPECT_EQ(EncodeFileName(folder->GetDisplayNameOf(p, SHGDN_INFOLDER)), QByteArray("\xe3\x81\x82\xff.txt"));
        // A trashed file reports file-system and can-delete but not folder, among the attributes
        // asked for.
        const quint32 a = folder->AttributesOf(p, iaFolder | iaFileSystem | iaCanDelete);
        EXPECT_EQ(a, quint32(iaFileSystem | iaCanDelete));
        // Joining the bin ID with the child ID gives an absolute ID that classifies as a file.
        TListGuard abs(ConcatItemIDs(bin.p, p));
        EXPECT_EQ(ItemIDType(abs.p), itFile);
    }
    EXPECT_EQ(found, 1);
    for (PItemIDList &p : items) FreeItemID(p);
}

#include "shell/ShellFolderItem.h"
#include "shell/ShellIDList.h"

TEST_F(ShellNamespaceTest, FolderItemsAndSelectionLists)
{
    const QByteArray dir = Make("items");
    ASSERT_EQ(::mkdir(dir, 0755), 0);
    ASSERT_EQ(::mkdir(dir + "/sub", 0755), 0);
    WriteFile(dir + "/f.txt", "abc");
    ASSERT_EQ(::symlink("f.txt", dir + "/link"), 0);

    // The desktop node: level 0, its own name, the desktop directory's path.
    TShellFolderItem desktop(nullptr, AllocItemID(2), AllocItemID(2));
    EXPECT_EQ(desktop.Level(), 0);
    EXPECT_EQ(desktop.ParentItemID(), nullptr);
    EXPECT_EQ(desktop.Caption(), QStringLiteral("デスクトップ"));
    EXPECT_EQ(desktop.PathBytes(), Make("Desktop"));
    EXPECT_EQ(desktop.ItemIDType(), itDeskTop);
    EXPECT_GE(desktop.ImageIndex(), 0);

    PItemIDList root = PathToItemID(DecodeFileName(dir + "/sub"));
    ASSERT_TRUE(root);
    // The item for sub gets its last element and the full ID, and reports the containing folder
    // through ParentItemID.
    TShellFolderItem sub(nullptr, CopyLastItemID(root), root);
    EXPECT_TRUE(sub.IsValid());
    EXPECT_EQ(sub.Caption(), QStringLiteral("sub"));
    EXPECT_EQ(sub.ItemIDType(), itFolder);
    EXPECT_TRUE(sub.HasShAttributesOf(iaFolder | iaFileSystem));
    EXPECT_FALSE(sub.HasShAttributesOf(iaHasSubFolder)); // checked for real on local disks
    EXPECT_EQ(ItemIDToPathBytes(sub.ParentItemID()), dir);
    EXPECT_GE(sub.SelectedIndex(), 0);
    EXPECT_NE(sub.SelectedIndex(), sub.ImageIndex()); // open and closed folder
    // After the rename, RootItemID follows the new path and the level still matches the ID's
    // depth.
    ASSERT_TRUE(sub.Rename(QStringLiteral("sub2")));
    EXPECT_EQ(ItemIDToPathBytes(sub.RootItemID()), dir + "/sub2");
    EXPECT_EQ(sub.Level(), ItemIDLevel(sub.RootItemID()));

    // A selection of two entries of one folder.
    TShellIDList2 selection;
    // The selection holds a parent folder ID and then child elements added one by one, indexed
    // from 0.
    selection.SetParentID(PathToItemID(DecodeFileName(dir)));
    selection.AddOwned(StatFsItemID(dir + "/f.txt", "f.txt"));
    selection.AddOwned(StatFsItemID(dir + "/link", "link"));
    EXPECT_EQ(selection.Count(), 2);
    EXPECT_EQ(selection.Path(1), DecodeFileName(dir + "/link"));
    // Out-of-range indexes give an empty path (index 2) or a null ID (index -1).
    EXPECT_EQ(selection.Path(2), QString());
    EXPECT_EQ(selection.ItemID(-1), nullptr);
    EXPECT_TRUE(selection.HasShAttributesOf(iaFileSystem | iaCanRename));
    EXPECT_FALSE(selection.HasShAttributesOf(iaLink)); // only one of them is a link
    // The form with an index checks one entry only. Entry 1 is the link.
    EXPECT_TRUE(selection.HasShAttributesOf(1, iaLink));
    // For two ordinary file-system entries the allowed drop effects are copy, move and link.
    EXPECT_EQ(selection.GetOKEffects(), quint32(iaCanCopy | iaCanMove | iaCanLink));
    TShellDataItem linkItem(CopyItemID(selection.ItemID(1)), selection.GetShellFolder());
    EXPECT_EQ(linkItem.OverlayIndex(), 1);
    EXPECT_EQ(linkItem.OverlayMask(), 512);
    // After Clear there are no entries, so no effects are allowed.
    selection.Clear();
    EXPECT_EQ(selection.GetOKEffects(), 0u);
}
