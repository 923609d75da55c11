#include "shell/IconCache.h"
#include "shell/ListGuard.h"
#include "shell/ItemID.h"
#include "shell/ShellDataItem.h"
#include "shell/ShellFolder.h"
#include "shell/PrivateHome.h"
#include "shell/ShellNamespace.h"
#include "shell/Volumes.h"
#include "util/PathText.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>

#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

void WriteFile(const QByteArray &path, const QByteArray &content = {})
{
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0) << path.constData();
    if (!content.isEmpty()) {
        ASSERT_EQ(::write(fd, content.constData(), size_t(content.size())), content.size());
    }
    ::close(fd);
}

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
    QByteArray Make(const QByteArray &relative) { return FRoot + '/' + relative; }

    // Lists a folder into name -> element copies (caller frees via guards).
    QMap<QByteArray, PItemIDList> List(const PShellFolder &folder, quint32 flags)
    {
        QMap<QByteArray, PItemIDList> out;
        folder->EnumObjects(flags, [&](PItemIDList id) {
            out.insert(ElementName(id), id);
            return true;
        });
        return out;
    }
    static void FreeAll(QMap<QByteArray, PItemIDList> &map)
    {
        for (PItemIDList &p : map) FreeItemID(p);
        map.clear();
    }

};

PShellFolder FolderOf(const QByteArray &path)
{
    TListGuard id(PathToItemID(DecodeFileName(path)));
    return id.p ? BindToFolder(id.p) : PShellFolder();
}

} // namespace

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
    QList<QByteArray> expected{"dangling", "file10", "file2", "linkdir", "loop1", "loop2", "pipe", "sub", notUtf8, newline};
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
    EXPECT_EQ(d.size, 10);
    EXPECT_TRUE(S_ISREG(d.mode));
    EXPECT_GT(d.mtime, 0);
    ASSERT_TRUE(ReadFsData(all.value("pipe"), d));
    EXPECT_TRUE(S_ISFIFO(d.mode));

    // Names come back as the exact bytes, and so do paths.
    EXPECT_EQ(folder->ChildPathBytes(all.value(notUtf8)), dir + '/' + notUtf8);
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
    folder->EnumObjects(SHCONTF_FOLDERS | SHCONTF_NONFOLDERS, [&](PItemIDList id) { FreeItemID(id); ++seen; return true; }, &stop);
    EXPECT_EQ(seen, 0);
}

TEST_F(ShellNamespaceTest, UnreadableFolderListsNothingAndFails)
{
    const QByteArray dir = Make("locked");
    ASSERT_EQ(::mkdir(dir, 0755), 0);
    WriteFile(dir + "/inside");
    PShellFolder folder = FolderOf(dir);
    ASSERT_TRUE(folder);
    ::chmod(dir, 0);
    if (::access(dir, R_OK) == 0) {
        ::chmod(dir, 0755);
        GTEST_SKIP() << "permissions do not apply to this user";
    }
    int seen = 0;
    EXPECT_FALSE(folder->EnumObjects(SHCONTF_FOLDERS | SHCONTF_NONFOLDERS, [&](PItemIDList id) { FreeItemID(id); ++seen; return true; }));
    EXPECT_EQ(seen, 0);
    ::chmod(dir, 0755);
}

TEST_F(ShellNamespaceTest, VanishedFolderFailsQuietly)
{
    const QByteArray dir = Make("gone");
    ASSERT_EQ(::mkdir(dir, 0755), 0);
    PShellFolder folder = FolderOf(dir);
    ASSERT_TRUE(folder);
    ASSERT_EQ(::rmdir(dir), 0);
    EXPECT_FALSE(folder->EnumObjects(SHCONTF_FOLDERS | SHCONTF_NONFOLDERS, [](PItemIDList id) { FreeItemID(id); return true; }));
    EXPECT_EQ(PathToItemID(DecodeFileName(dir)), nullptr);
}

TEST_F(ShellNamespaceTest, PathsRoundTripAndClassify)
{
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
    PItemIDList twoRaw = CopyFirstItemID(NextItemID(PCItemIDList(id.p)));
    PItemIDList one = CopyFirstItemID(id.p);
    TListGuard two(AppendItemID(one, twoRaw));
    EXPECT_EQ(ItemIDLevel(two.p), 2);
    EXPECT_EQ(ItemIDType(two.p), itRootDrive);
    TListGuard parent(CopyParentItemID(id.p));
    EXPECT_EQ(ItemIDType(parent.p), itFolder);
    EXPECT_EQ(ItemIDToPathBytes(parent.p), Make("a/" + odd));

    // Cleaned forms parse to the same item; relative and missing paths fail.
    TListGuard messy(PathToItemID(DecodeFileName(FRoot + "//a/./" + odd + "/../" + odd + "/f.txt")));
    EXPECT_EQ(CompareItemIDs(messy.p, id.p), icSame);
    TListGuard url(PathToItemID(QStringLiteral("file://") + DecodeFileName(QByteArray(path).toPercentEncoding("/"))));
    EXPECT_EQ(CompareItemIDs(url.p, id.p), icSame);
    EXPECT_EQ(PathToItemID(QStringLiteral("relative/path")), nullptr);
    EXPECT_EQ(PathToItemID(DecodeFileName(Make("a/missing"))), nullptr);
    EXPECT_EQ(PathToItemID(QString()), nullptr);

    // Level-2 folders below the desktop's home item are folders, not drives.
    PShellFolder desktop = DesktopFolder();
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
    QList<PItemIDList> items = desktop->EnumObjects(SHCONTF_FOLDERS | SHCONTF_NONFOLDERS);
    QStringList names;
    for (PItemIDList p : items) names << desktop->GetDisplayNameOf(p, SHGDN_INFOLDER);
    ASSERT_EQ(names.size(), 6);
    EXPECT_EQ(names.mid(0, 4), (QStringList{"ホーム", "コンピューター", "ネットワーク", "ごみ箱"}));
    EXPECT_EQ(QSet<QString>(names.begin() + 4, names.end()), (QSet<QString>{"dir", "note.txt"}));
    // Sorting by name keeps the fixed items first.
    std::sort(items.begin(), items.end(), [&](PCItemIDList a, PCItemIDList b) { return desktop->CompareIDs(0, a, b) < 0; });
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
        std::sort(items.begin(), items.end(), [&](PCItemIDList a, PCItemIDList b) { return folder->CompareIDs(column, a, b) < 0; });
        QList<QByteArray> names;
        for (PItemIDList p : items) names << ElementName(p);
        return names;
    };
    EXPECT_EQ(order(0), (QList<QByteArray>{"zdir", "a.png", "B.txt", "file2", "file10"}));
    EXPECT_EQ(order(1), (QList<QByteArray>{"zdir", "a.png", "file10", "B.txt", "file2"}));
    // Same name only when kind and name match; ok reports missing arguments.
    bool ok = true;
    EXPECT_EQ(folder->CompareIDs(0, items[0], nullptr, &ok), 0);
    EXPECT_FALSE(ok);
    EXPECT_EQ(folder->CompareIDs(0, items[1], items[1], &ok), 0);
    EXPECT_TRUE(ok);
    // Dates: set so that the name order is reversed.
    const struct { const char *name; time_t when; } times[] = {{"a.png", 3000}, {"B.txt", 2000}, {"file2", 1000}, {"file10", 500}};
    for (const auto &t : times) {
        struct timespec ts[2] = {{t.when, 0}, {t.when, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, dir + '/' + t.name, ts, 0), 0);
    }
    ::chmod(dir + "/file2", 0444);
    for (PItemIDList &p : items) FreeItemID(p);
    items = folder->EnumObjects(SHCONTF_FOLDERS | SHCONTF_NONFOLDERS);
    EXPECT_EQ(order(3), (QList<QByteArray>{"zdir", "file10", "file2", "B.txt", "a.png"}));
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
    TListGuard item(StatFsItemID(dir + '/' + odd, odd));
    ASSERT_TRUE(item.p);

    int error = 0;
    EXPECT_EQ(folder->SetNameOf(item.p, QStringLiteral("taken"), &error), nullptr);
    EXPECT_EQ(error, EEXIST);
    EXPECT_EQ(ReadFile(dir + "/taken"), "other");
    EXPECT_EQ(ReadFile(dir + '/' + odd), "mine");

    for (const QString &bad : {QString(), QStringLiteral("a/b"), QStringLiteral(".."), QStringLiteral(".")}) {
        EXPECT_EQ(folder->SetNameOf(item.p, bad, &error), nullptr) << bad.toStdString();
        EXPECT_EQ(ReadFile(dir + '/' + odd), "mine");
    }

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
    EXPECT_EQ(RenameNoReplace(dir, "d1", "taken"), EEXIST);

    // Through an item: caches are cleared and the caption follows.
    TShellDataItem data(CopyItemID(renamed.p), folder);
    EXPECT_EQ(EncodeFileName(data.Caption()), newName);
    ASSERT_TRUE(data.Rename(QStringLiteral("plain")));
    EXPECT_EQ(data.Caption(), QStringLiteral("plain"));
    EXPECT_EQ(data.PathBytes(), dir + "/plain");
}

TEST(TrashInfo, InfoFileOfAFilesEntry)
{
    EXPECT_EQ(TrashInfoFileOf("/h/.local/share/Trash/files/a b"), "/h/.local/share/Trash/info/a b.trashinfo");
    EXPECT_EQ(TrashInfoFileOf("/v/.Trash-1000/files/x"), "/v/.Trash-1000/info/x.trashinfo");
    EXPECT_EQ(TrashInfoFileOf("/h/elsewhere/x"), "");
    EXPECT_EQ(TrashInfoFileOf("/h/Trash/files/"), "");
}

// The per-volume trash folders are used only when they pass the trash
// specification's checks; a shared .Trash that is a link, lacks the sticky
// bit, or holds a $uid folder that is a link, is skipped.
TEST(TrashInfo, VolumeTrashFoldersAreChecked)
{
    const QByteArray uid = QByteArray::number(::getuid());
    const auto make = [](const QByteArray &path, mode_t mode) {
        EXPECT_EQ(::mkdir(path.constData(), mode), 0) << path.constData();
        ::chmod(path.constData(), mode);
    };
    enum Shared { Good, NotSticky, Link, UidLink };
    for (Shared shared : {Good, NotSticky, Link, UidLink}) {
        for (bool ownTrashIsLink : {false, true}) {
            QTemporaryDir dir;
            const QByteArray top = QFile::encodeName(dir.path());
            const QByteArray elsewhere = top + "/elsewhere";
            make(elsewhere, 01777);
            make(elsewhere + "/" + uid, 0700);
            if (shared == Link) {
                ASSERT_EQ(::symlink(elsewhere.constData(), (top + "/.Trash").constData()), 0);
            } else {
                make(top + "/.Trash", shared == NotSticky ? 0777 : 01777);
                if (shared == UidLink)
                    ASSERT_EQ(::symlink((elsewhere + "/" + uid).constData(), (top + "/.Trash/" + uid).constData()), 0);
                else
                    make(top + "/.Trash/" + uid, 0700);
            }
            if (ownTrashIsLink)
                ASSERT_EQ(::symlink(elsewhere.constData(), (top + "/.Trash-" + uid).constData()), 0);
            else
                make(top + "/.Trash-" + uid, 0700);

            QList<QByteArray> expected;
            if (shared == Good) expected << top + "/.Trash/" + uid;
            if (!ownTrashIsLink) expected << top + "/.Trash-" + uid;
            EXPECT_EQ(VolumeTrashDirs(top), expected) << shared << ownTrashIsLink;
        }
    }
    // Another user's $topdir/.Trash-$uid (root can make one) is skipped.
    if (::getuid() == 0) {
        QTemporaryDir dir;
        const QByteArray own = QFile::encodeName(dir.path()) + "/.Trash-0";
        make(own, 0700);
        ASSERT_EQ(::chown(own.constData(), 65534, 65534), 0);
        EXPECT_TRUE(VolumeTrashDirs(QFile::encodeName(dir.path())).isEmpty());
    }
}

TEST_F(ShellNamespaceTest, TrashListsOriginalNames)
{
    const QByteArray trash = Make(".local/share/Trash");
    ASSERT_TRUE(QDir().mkpath(DecodeFileName(trash + "/files")));
    ASSERT_TRUE(QDir().mkpath(DecodeFileName(trash + "/info")));
    WriteFile(trash + "/files/x.2", "data");
    WriteFile(trash + "/info/x.2.trashinfo", "[Trash Info]\nPath=/orig/%E3%81%82%FF.txt\nDeletionDate=2024-01-01T10:00:00\n");
    TListGuard bin(SpecialFolderItemID(csidlBitBucket));
    PShellFolder folder = BindToFolder(bin.p);
    ASSERT_TRUE(folder);
    QList<PItemIDList> items = folder->EnumObjects(SHCONTF_FOLDERS | SHCONTF_NONFOLDERS);
    int found = 0;
    for (PItemIDList p : items) {
        if (folder->ChildPathBytes(p) != trash + "/files/x.2") continue;
        ++found;
        EXPECT_EQ(EncodeFileName(folder->GetDisplayNameOf(p, SHGDN_INFOLDER)), QByteArray("\xe3\x81\x82\xff.txt"));
        const quint32 a = folder->AttributesOf(p, iaFolder | iaFileSystem | iaCanDelete);
        EXPECT_EQ(a, quint32(iaFileSystem | iaCanDelete));
        TListGuard abs(ConcatItemIDs(bin.p, p));
        EXPECT_EQ(ItemIDType(abs.p), itFile);
    }
    EXPECT_EQ(found, 1);
    for (PItemIDList &p : items) FreeItemID(p);
}

TEST(Volumes, MountInfoTable)
{
    const QByteArray text =
        "22 28 0:21 / /proc rw,relatime - proc proc rw\n"
        "28 1 254:0 / / rw,relatime - ext4 /dev/vda rw\n"
        "29 28 0:26 / /mnt/sandbox ro - tmpfs none ro\n"
        "30 28 8:1 / /media/me/USB\\040Stick rw - vfat /dev/sdb1 rw\n"
        "31 28 0:40 / /mnt/nas rw shared:1 - nfs4 server:/export rw\n"
        "32 28 254:0 /var/lib/x /etc/hosts rw - ext4 /dev/vda rw\n"
        "33 28 8:2 / /data rw - xfs /dev/sdc1 rw\n"
        "34 28 8:3 / /data rw - btrfs /dev/sdd1 rw\n"
        "35 28 0:50 / /run/user/1000 rw - tmpfs tmpfs rw\n"
        "36 28 0:51 / /home/me/remote rw - fuse.sshfs me@host: rw\n"
        "garbage line\n";
    const QList<TVolume> v = ParseMountInfo(text);
    QList<QByteArray> points;
    for (const TVolume &x : v) points << x.mountPoint;
    EXPECT_EQ(points, (QList<QByteArray>{"/", "/data", "/home/me/remote", "/media/me/USB Stick", "/mnt/nas", "/mnt/sandbox"}));
    EXPECT_EQ(v[1].fsType, "btrfs"); // the later mount hides the earlier one
    EXPECT_TRUE(v[2].network);
    EXPECT_TRUE(v[3].removable);
    EXPECT_TRUE(v[4].network);
    EXPECT_FALSE(v[0].network);
    EXPECT_EQ(VolumeDisplayName(v[3]), QStringLiteral("USB Stick (/media/me/USB Stick)"));
    // A path belongs to the volume with the longest mount-point prefix.
    const struct { const char *path, *volume; } owners[] = {
        {"/", "/"}, {"/data", "/data"}, {"/data/x/y", "/data"}, {"/data2/x", "/"},
        {"/mnt/nas/a", "/mnt/nas"}, {"/media/me/USB Stick/d", "/media/me/USB Stick"},
    };
    for (const auto &o : owners) {
        TVolume found;
        ASSERT_TRUE(VolumeOfPathIn(v, o.path, found));
        EXPECT_EQ(found.mountPoint, QByteArray(o.volume)) << o.path;
    }
    TVolume none;
    EXPECT_FALSE(VolumeOfPathIn(v, "relative", none));
    // "/" is always there, even from an unreadable table.
    EXPECT_EQ(ParseMountInfo(QByteArray()).size(), 1);
}

// ---- the 30 ms icon rule ---------------------------------------------------

namespace {

// A folder whose content lookup blocks until released and counts calls.
class TSlowIconFolder : public TShellFolder
{
public:
    std::atomic<int> calls{0};
    std::atomic<bool> release{false};

    PCItemIDList AbsoluteID() const override { return FAbs; }
    QByteArray PathBytes() const override { return "/nonexistent"; }
    PItemIDList ParseDisplayName(const QString &) const override { return nullptr; }
    bool EnumObjects(quint32, const TEnumSink &, const std::atomic_bool *) const override { return true; }
    int FastIconIndexOf(PCItemIDList, bool) const override { return -1; }
    int IconIndexOf(PCItemIDList, bool) const override
    {
        const_cast<std::atomic<int> &>(calls).fetch_add(1);
        QElapsedTimer t;
        t.start();
        while (!release.load() && t.elapsed() < 20000) QThread::msleep(2);
        return 7;
    }
    ~TSlowIconFolder() override { FreeItemID(FAbs); }

protected:
    quint32 ElementAttributes(PCItemIDList, quint32) const override { return iaFileSystem; }
    QString ElementDisplayName(PCItemIDList, quint32) const override { return QStringLiteral("x"); }
    PShellFolder BindToChild(PCItemIDList) const override { return {}; }

private:
    PItemIDList FAbs = AllocItemID(2);
};

PItemIDList FileElement(const char *name)
{
    TFsData d;
    return MakeFsItemID(ikFile, d, QByteArray(name));
}

bool WaitFor(const std::function<bool()> &done)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > 20000) return false;
        QThread::msleep(5);
    }
    return true;
}

} // namespace

TEST(IconSlot, FirstReadUnknownLaterReadFoundWithoutSecondLookup)
{
    auto *slow = new TSlowIconFolder;
    PShellFolder folder(slow);
    TShellDataItem item(FileElement("a.unknownext"), folder);
    EXPECT_EQ(item.ImageIndex(), -1); // the lookup is still blocked after the short wait
    EXPECT_EQ(item.ImageIndex(), -1); // still running: no second lookup
    slow->release = true;
    ASSERT_TRUE(WaitFor([&] { return item.ImageIndex() >= 0; }));
    EXPECT_EQ(item.ImageIndex(), 7);
    EXPECT_EQ(slow->calls.load(), 1);
}

TEST(IconSlot, ItemMayGoAwayWhileItsLookupRuns)
{
    auto *slow = new TSlowIconFolder;
    PShellFolder folder(slow);
    {
        TShellDataItem item(FileElement("b"), folder);
        EXPECT_EQ(item.ImageIndex(), -1);
    }
    // A new item, likely at the same address, must not receive the old answer
    // as its own: its own lookup gives the index.
    TShellDataItem again(FileElement("c"), folder);
    EXPECT_EQ(again.ImageIndex(), -1);
    slow->release = true;
    ASSERT_TRUE(WaitFor([&] { return again.ImageIndex() >= 0; }));
    EXPECT_EQ(slow->calls.load(), 2);
}

TEST(IconSlot, FastAnswerNeedsNoLookup)
{
    TShellDataItem item(FileElement("picture.png"), DesktopFolder());
    const int index = item.ImageIndex();
    ASSERT_GE(index, 0);
    EXPECT_FALSE(TIconCache::Instance().IconName(index).isEmpty());
    EXPECT_EQ(item.ImageIndex(), index);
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
    TShellFolderItem sub(nullptr, CopyLastItemID(root), root);
    EXPECT_TRUE(sub.IsValid());
    EXPECT_EQ(sub.Caption(), QStringLiteral("sub"));
    EXPECT_EQ(sub.ItemIDType(), itFolder);
    EXPECT_TRUE(sub.HasShAttributesOf(iaFolder | iaFileSystem));
    EXPECT_FALSE(sub.HasShAttributesOf(iaHasSubFolder)); // checked for real on local disks
    EXPECT_EQ(ItemIDToPathBytes(sub.ParentItemID()), dir);
    EXPECT_GE(sub.SelectedIndex(), 0);
    EXPECT_NE(sub.SelectedIndex(), sub.ImageIndex()); // open and closed folder
    ASSERT_TRUE(sub.Rename(QStringLiteral("sub2")));
    EXPECT_EQ(ItemIDToPathBytes(sub.RootItemID()), dir + "/sub2");
    EXPECT_EQ(sub.Level(), ItemIDLevel(sub.RootItemID()));

    // A selection of two entries of one folder.
    TShellIDList2 selection;
    selection.SetParentID(PathToItemID(DecodeFileName(dir)));
    selection.AddOwned(StatFsItemID(dir + "/f.txt", "f.txt"));
    selection.AddOwned(StatFsItemID(dir + "/link", "link"));
    EXPECT_EQ(selection.Count(), 2);
    EXPECT_EQ(selection.Path(1), DecodeFileName(dir + "/link"));
    EXPECT_EQ(selection.Path(2), QString());
    EXPECT_EQ(selection.ItemID(-1), nullptr);
    EXPECT_TRUE(selection.HasShAttributesOf(iaFileSystem | iaCanRename));
    EXPECT_FALSE(selection.HasShAttributesOf(iaLink)); // only one of them is a link
    EXPECT_TRUE(selection.HasShAttributesOf(1, iaLink));
    EXPECT_EQ(selection.GetOKEffects(), quint32(iaCanCopy | iaCanMove | iaCanLink));
    TShellDataItem linkItem(CopyItemID(selection.ItemID(1)), selection.GetShellFolder());
    EXPECT_EQ(linkItem.OverlayIndex(), 1);
    EXPECT_EQ(linkItem.OverlayMask(), 512);
    selection.Clear();
    EXPECT_EQ(selection.GetOKEffects(), 0u);
}
