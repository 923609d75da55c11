/*
 * Tests the system helpers: delimiter handling, text splitting, file-time conversion, kernel and
 * OS description parsing, mount-table volume labels, shell path normalisation, shortcut resolution
 * and recursive listing. Pure functions are checked against tables of inputs. Filesystem cases use
 * the SysHelpers fixture, which builds folders, files and symlinks under a canonical temporary
 * path with POSIX calls, so names holding bytes that are invalid in UTF-8 can be made and removed.
 * Helpers that take their system inputs as parameters (mount table text, label folder, version
 * fields, release text) are fed fixed text. Each real-system variant is only called to check that
 * it runs, or to check the rough shape of its result.
 */
#include "util/uSub.h"

#include "shell/ShellPaths.h"
#include "shell/Volumes.h"
#include "util/PathText.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimeZone>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Each test gets a fresh temporary folder. Relative names are appended straight to base, so
// expected paths are built the same way the helpers see them.
class SysHelpers : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tmp.isValid());
        // canonicalPath resolves any link within the temporary path, so expectations built from
        // base match results that have been canonicalised.
        base = QDir(tmp.path()).canonicalPath() + u'/';
    }
    void TearDown() override
    {
        // QDir cannot name entries whose names are not valid UTF-8; empty the
        // folder with POSIX calls before QTemporaryDir removes it.
        ::nftw(
            EncodeFileName(base).constData(),
            [](const char *path, const struct stat *, int, struct FTW *ftw) {
                // Level 0 is the folder itself, which is left for QTemporaryDir. FTW_DEPTH visits
                // children before their folder, so each folder is empty when removed, and FTW_PHYS
                // removes links instead of following them.
                if (ftw->level > 0) ::remove(path);
                return 0;
            },
            16, FTW_DEPTH | FTW_PHYS);
    }
    // POSIX calls so that names which are not valid UTF-8 can be made too.
    void mkdir(const QString &rel)
    {
        // Creates each component in turn and ignores errors from ones that already exist, then
        // asserts that the final folder is there.
        QString path = base;
        for (const QString &part : rel.split(u'/', Qt::SkipEmptyParts)) {
            path += part + u'/';
            ::mkdir(EncodeFileName(path).constData(), 0755);
        }
        struct stat st;
        ASSERT_EQ(::stat(EncodeFileName(path).constData(), &st), 0) << rel.toStdString();
    }
    void file(const QString &rel, const QByteArray &content = QByteArray())
    {
        // Creates or truncates the file and writes all the content in one call; a short write
        // fails the assertion.
        const int fd = ::open(EncodeFileName(base + rel).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0) << rel.toStdString();
        ASSERT_EQ(::write(fd, content.constData(), size_t(content.size())), content.size());
        ::close(fd);
    }
    void symlink(const QString &target, const QString &rel)
    {
        // The target is stored as given, so a relative target resolves from the link's own folder.
        ASSERT_EQ(::symlink(EncodeFileName(target).constData(), EncodeFileName(base + rel).constData()), 0)
            << rel.toStdString();
    }

    QTemporaryDir tmp;
    QString base; // canonical, with trailing "/"
};

} // namespace

TEST(SysHelpersPure, TrailingDelimiter)
{
    struct Case
    {
        const char *path;
        QChar delim;
        const char *include, *exclude;
    };
    // Include adds one delimiter unless one is already there, and Exclude strips one. A bare "/"
    // root stays as it is, but "C:\" loses its delimiter because only the root "/" is kept. An
    // empty path stays empty, and a doubled delimiter loses just one.
    const Case cases[] = {
        {"/home/a", u'/', "/home/a/", "/home/a"},
        {"/home/a/", u'/', "/home/a/", "/home/a"},
        {"/", u'/', "/", "/"}, // the root stays a path
        {"", u'/', "", ""},
        {"C:\\", u'\\', "C:\\", "C:"},
        {"C:\\dir", u'\\', "C:\\dir\\", "C:\\dir"},
        {"C:\\dir\\\\", u'\\', "C:\\dir\\\\", "C:\\dir\\"}, // one delimiter only
    };
    for (const Case &c : cases) {
        EXPECT_EQ(IncludeLastBackslash(QString::fromUtf8(c.path), c.delim), QString::fromUtf8(c.include)) << c.path;
        EXPECT_EQ(ExcludeLastBackslash(QString::fromUtf8(c.path), c.delim), QString::fromUtf8(c.exclude)) << c.path;
    }
}

TEST(SysHelpersPure, SystemFolders)
{
    // The legacy folder queries map to fixed POSIX places, each ending in "/" except the system
    // folder. The quick-launch folder is the user's applications location.
    EXPECT_EQ(GetWindowsDir(), "/");
    EXPECT_EQ(GetSystemDir(), "/usr/bin");
    EXPECT_EQ(GetTempDir(), QDir::tempPath() + "/");
    EXPECT_EQ(GetQuickLaunchDir(), QStandardPaths::writableLocation(QStandardPaths::ApplicationsLocation) + "/");
    EXPECT_TRUE(GetQuickLaunchDir().endsWith("/applications/"));
    EXPECT_TRUE(IsNT5OrLater());
}

TEST(SysHelpersPure, SplitText)
{
    struct Case
    {
        const char *text, *sep;
        QStringList want;
    };
    // One trailing separator adds no empty item, but a leading or doubled one does. "|" alone
    // gives one empty item and empty text gives none. A separator may be several characters and
    // must match whole, and an empty separator returns the text unsplit.
    const Case cases[] = {
        {"a|b|", "|", {"a", "b"}}, {"|a", "|", {"", "a"}}, {"a||b", "|", {"a", "", "b"}}, {"", "|", {}},
        {"abc", "|", {"abc"}},     {"|", "|", {""}},       {"a<>b<>", "<>", {"a", "b"}},  {"a<b", "<>", {"a<b"}},
        {"abc", "", {"abc"}}, // no separator: no endless loop
    };
    for (const Case &c : cases)
        EXPECT_EQ(SplitText(QString::fromUtf8(c.text), QString::fromUtf8(c.sep)), c.want) << c.text;
}

TEST(SysHelpersPure, DoubleNullList)
{
    // An empty list is a single NUL. Otherwise each item ends in NUL and one more NUL closes the
    // list.
    EXPECT_EQ(MakeDoubleNullList({}), QString(1, QChar(u'\0')));
    const QString list = MakeDoubleNullList({"/a", "/b c"});
    EXPECT_EQ(list, QStringLiteral("/a") + QChar(u'\0') + "/b c" + QChar(u'\0') + QChar(u'\0'));
}

TEST(SysHelpersPure, FileTimeConversion)
{
    // 2020-01-01T00:00:00Z is 132223104000000000 ticks after 1601.
    const quint64 ticks = 132223104000000000ULL;
    // The low and high 32-bit halves of the 64-bit tick count, as FileTime holds them.
    const FileTime ft{quint32(ticks & 0xFFFFFFFFu), quint32(ticks >> 32)};
    const QDateTime dt = FileTimeToLocalDateTime(ft);
    ASSERT_TRUE(dt.isValid());
    // The result is in local time yet is the same instant as the UTC value, and converting back
    // gives both halves exactly.
    EXPECT_EQ(dt.timeSpec(), Qt::LocalTime);
    EXPECT_EQ(dt.toUTC(), QDateTime(QDate(2020, 1, 1), QTime(0, 0), QTimeZone::utc()));
    const FileTime back = DateTimeToFileTime(dt);
    EXPECT_EQ(back.dwLowDateTime, ft.dwLowDateTime);
    EXPECT_EQ(back.dwHighDateTime, ft.dwHighDateTime);

    // Either half zero means "no time".
    EXPECT_FALSE(FileTimeToLocalDateTime(FileTime{0, ft.dwHighDateTime}).isValid());
    EXPECT_FALSE(FileTimeToLocalDateTime(FileTime{ft.dwLowDateTime, 0}).isValid());
    EXPECT_FALSE(FileTimeToLocalDateTime(FileTime{}).isValid());
    // A value with the top bit of the high half set, at least 2^63 ticks, gives no time either.
    EXPECT_FALSE(FileTimeToLocalDateTime(FileTime{1, 0x80000000u}).isValid());
    // An invalid date-time converts to zero in both halves, the same value that means no time.
    const FileTime none = DateTimeToFileTime(QDateTime());
    EXPECT_EQ(none.dwLowDateTime, 0u);
    EXPECT_EQ(none.dwHighDateTime, 0u);
}

TEST(SysHelpersPure, KernelVersionNumber)
{
    struct Case
    {
        const char *release;
        int want;
    };
    // Major, minor and patch are packed as major*1000000 + minor*10000 + patch, so "5.15.153"
    // gives 5000000 + 150000 + 153 = 5150153. Missing parts count as 0, anything from the first
    // non-digit or a fourth part on is ignored, and text without a leading number gives 0.
    const Case cases[] = {
        {"6.1.0-18-amd64", 6010000},
        {"5.15.153.1-microsoft-standard-WSL2", 5150153},
        {"4.19", 4190000},
        {"3", 3000000},
        {"", 0},
        {"abc", 0},
    };
    for (const Case &c : cases) EXPECT_EQ(OSVersionNumberFrom(QString::fromUtf8(c.release)), c.want) << c.release;
    // The running kernel must be newer than 2.0.0.
    EXPECT_GT(OSVersionNumber(), 2000000);
}

TEST(SysHelpersPure, LinuxDescription)
{
    struct Case
    {
        const char *text, *want;
    };
    // Only the PRETTY_NAME line counts. Its value may be double-quoted, single-quoted or bare, and
    // backslash escapes inside double quotes are undone. Without that line the result is empty.
    const Case cases[] = {
        {"NAME=\"Debian\"\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n", "Debian GNU/Linux 12 (bookworm)"},
        {"PRETTY_NAME='Arch Linux'\n", "Arch Linux"},
        {"PRETTY_NAME=Plain\n", "Plain"},
        {"PRETTY_NAME=\"Say \\\"hi\\\"\"\n", "Say \"hi\""},
        {"NAME=x\n", ""},
        {"", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(OsReleasePrettyName(QString::fromUtf8(c.text)), QString::fromUtf8(c.want)) << c.text;

    // Only the outer shape of the live description is checked, since its content depends on the
    // machine.
    const QString description = GetOSDescription();
    EXPECT_TRUE(description.startsWith("Linux ")) << description.toStdString();
    EXPECT_TRUE(description.endsWith("]")) << description.toStdString();
}

TEST(SysHelpersPure, WindowsDescriptionTable)
{
    struct Case
    {
        TOSVersionInputs in;
        const char *want;
    };
    // Builds inputs for the NT platform (platformId 2) with a fixed build number, optional
    // architecture, suite mask, product info type and service pack, and the availability flags
    // left at their defaults.
    auto nt = [](quint32 major, quint32 minor, int productType, int arch = 0, quint32 suite = 0, quint32 info = 0,
                 const char *sp = "") {
        TOSVersionInputs in;
        in.major = major;
        in.minor = minor;
        in.build = 1000;
        in.platformId = 2;
        in.productType = productType;
        in.processorArchitecture = arch;
        in.suiteMask = suite;
        in.productInfoType = info;
        in.servicePack = QString::fromUtf8(sp);
        return in;
    };
    // Builds inputs for the 9x platform (platformId 1, major 4) with the extended and product-info
    // sources marked unavailable. Only the low 16 bits of build count, so 0x04000457 keeps 0x0457
    // = 1111 and matches build 1111, and 0x040A08AE keeps 0x08AE = 2222.
    auto w9x = [](quint32 minor, quint32 build) {
        TOSVersionInputs in;
        in.major = 4;
        in.minor = minor;
        in.build = build;
        in.platformId = 1;
        in.extendedAvailable = false;
        in.productInfoAvailable = false;
        return in;
    };
    // The R2 flag on 5.2 enterprise x64 server inputs inserts "R2" into the name.
    TOSVersionInputs r2 = nt(5, 2, 3, 9, 0x02);
    r2.isR2 = true;
    // Each variant marks one source unavailable and loses only the detail that source supplies.
    // Without product info, 7 drops its edition but keeps "(x64)". Without extended info, NT 4.0
    // reads as Server despite productType 1. Without native system info, "(x64)" is dropped. A
    // failed basic query gives empty text.
    TOSVersionInputs noInfo = nt(6, 1, 1, 9, 0, 3);
    noInfo.productInfoAvailable = false;
    TOSVersionInputs noExtended = nt(4, 0, 1, 0, 0, 0, "Service Pack 6");
    noExtended.extendedAvailable = false;
    TOSVersionInputs noNative = nt(6, 1, 1, 9, 0, 1);
    noNative.nativeSystemInfoAvailable = false;
    TOSVersionInputs win32s;
    win32s.major = 3;
    win32s.minor = 10;
    win32s.platformId = 0;
    TOSVersionInputs failed;
    failed.basicAvailable = false;

    // Unknown NT versions print major.minor with WorkStation or Server. For a 5.2 server the suite
    // bits are tested in order, so 0x82 reads Datacenter. Architecture 9 adds x64 wording and 6
    // Itanium wording. A service pack is trimmed and bracketed, and a blank one is left out. An
    // unknown product info type leaves only the trailing space.
    const Case cases[] = {
        {nt(6, 1, 1, 9, 0, 3, "Service Pack 1"), "Windows 7 Home Premium(x64) [Service Pack 1]"},
        {nt(5, 1, 1, 0, 0, 0, "Service Pack 3"), "WindowsXP Professional [Service Pack 3]"},
        {nt(6, 2, 1), "WindowsNT6.2 WorkStation"},
        {nt(10, 0, 3), "WindowsNT10.0 Server"},
        {nt(5, 1, 1, 0, 0x200), "WindowsXP Home Edition"},
        {nt(5, 1, 3), "WindowsServer 2003"},
        {nt(5, 0, 1, 0, 0, 0, "Service Pack 4"), "Windows2000 Professional [Service Pack 4]"},
        {nt(5, 0, 3), "Windows2000 Server"},
        {nt(5, 0, 2), "Windows2000 Server"},
        {nt(5, 2, 1, 9), "WindowsXP Professional x64 Edition"},
        {nt(5, 2, 1, 0), "WindowsNT5.2 WorkStation"},
        {nt(5, 2, 3, 6, 0x80), "WindowsServer 2003 Datacenter Edition for Itanium-based Systems"},
        {nt(5, 2, 3, 6, 0x02), "WindowsServer 2003 Enterprise Edition for Itanium-based Systems"},
        {nt(5, 2, 2, 6, 0x400), "WindowsServer 2003 Standard Edition for Itanium-based Systems"},
        {nt(5, 2, 3, 9, 0x80), "WindowsServer 2003 Datacenter x64 Edition"},
        {nt(5, 2, 3, 9, 0x02), "WindowsServer 2003 Enterprise x64 Edition"},
        {nt(5, 2, 3, 9, 0x400), "WindowsServer 2003 Standard x64 Edition"},
        {nt(5, 2, 3, 0, 0x82), "WindowsServer 2003 Datacenter Edition"}, // tested in order
        {nt(5, 2, 2, 0, 0x402), "WindowsServer 2003 Enterprise Edition"},
        {nt(5, 2, 3, 0, 0x400), "WindowsServer 2003 Web Edition"},
        {nt(5, 2, 3, 0, 0, 0, "Service Pack 2"), "WindowsServer 2003 Standard Edition [Service Pack 2]"},
        {r2, "WindowsServer 2003 R2 Enterprise x64 Edition"},
        {nt(6, 0, 1, 0, 0, 1), "Windows Vista Ultimate"},
        {nt(6, 0, 1, 0, 0, 6), "Windows Vista Business"},
        {nt(6, 1, 1, 0, 0, 16), "Windows 7 Business N"},
        {nt(6, 1, 1, 0, 0, 7), "Windows 7 "}, // a server product name
        {nt(6, 0, 3, 6, 0, 8), "WindowsServer 2008 Datacenter Edition(IA64)"},
        {nt(6, 1, 2, 9, 0, 13), "WindowsServer 2008 R2 Standard Edition(Core)(x64)"},
        {nt(6, 1, 3, 0, 0, 25), "WindowsServer 2008 R2 Small Business Server Premium Edition"},
        {nt(6, 0, 3, 0, 0, 99), "WindowsServer 2008 "},
        {nt(4, 0, 1, 0, 0, 0, "Service Pack 6"), "WindowsNT4.0 WorkStation [Service Pack 6]"},
        {nt(4, 0, 3, 0, 0, 0, "Service Pack 5"), "WindowsNT4.0  [Service Pack 5]"},
        {nt(3, 51, 1), "WindowsNT3.51 "},
        {nt(6, 2, 1, 0, 0, 0, "   "), "WindowsNT6.2 WorkStation"}, // blank service pack
        {nt(6, 1, 1, 9, 0, 3, "  Service Pack 1 "), "Windows 7 Home Premium(x64) [Service Pack 1]"},
        {noInfo, "Windows 7 (x64)"},
        {noExtended, "WindowsNT4.0 Server [Service Pack 6]"},
        {noNative, "Windows 7 Ultimate"},
        {w9x(0, 950), "Windows95"},
        {w9x(0, 1111), "Windows95 OSR2"},
        {w9x(0, 1212), "Windows95 OSR2.1"},
        {w9x(0, 1213), "Windows95 OSR2.1"},
        {w9x(0, 1214), "Windows95 OSR2.5"},
        {w9x(0, 9999), "Windows95 OSR2.5"},
        {w9x(0, 10000), "Windows95"},
        {w9x(0, 0x04000457), "Windows95 OSR2"}, // only the low 16 bits are the build
        {w9x(10, 1998), "Windows98"},
        {w9x(10, 2222), "Windows98 Second Edition"},
        {w9x(10, 0x040A08AE), "Windows98 Second Edition"},
        {w9x(90, 3000), "WindowsMe"},
        {w9x(50, 1), "Windows"},
        {win32s, "Windows3.10(Win32s)"},
        {failed, ""},
    };
    // The failure message prints the key inputs, since the table cases have no names.
    for (const Case &c : cases)
        EXPECT_EQ(GetWindowsOSDescription(c.in), QString::fromUtf8(c.want))
            << c.in.major << "." << c.in.minor << " type " << c.in.productType << " arch " << c.in.processorArchitecture
            << " -> " << c.want;
}

TEST_F(SysHelpers, VolumeLabelFromMountTable)
{
    mkdir("dev");
    mkdir("by-label");
    file("dev/sdz1");
    file("dev/sdz2");
    // One label link is absolute with an escaped space in its name and the other is relative, so
    // both name forms and both link forms must lead to the device files the table names.
    symlink(base + "dev/sdz1", "by-label/My\\x20Disk");
    symlink("../dev/sdz2", "by-label/DATA");
    // Mount table in mountinfo layout: the mount point is the fifth field with octal escapes (\040
    // in the path), and the source device follows the " - " separator and filesystem type.
    // Optional fields such as shared:1 before the separator must be skipped, and the garbage line
    // ignored.
    const QByteArray mountInfo = "22 1 0:21 / / rw - ext4 /dev/nonexistent rw\n"
                                 "40 22 0:40 / /media/user/My\\040Disk rw,nosuid - vfat "
                                 + EncodeFileName(base)
                                 + "dev/sdz1 rw\n"
                                   "41 22 0:41 / /data rw - ext4 "
                                 + EncodeFileName(base)
                                 + "dev/sdz2 rw\n"
                                   "42 22 0:42 / /data rw - tmpfs tmpfs rw\n" // mounted over: the last one counts
                                   "43 22 0:43 / /srv rw shared:1 - xfs "
                                 + EncodeFileName(base)
                                 + "dev/sdz2 rw\n"
                                   "garbage line\n";
    const QString labels = base + "by-label";
    // A trailing slash on the path makes no difference, and the label is unescaped from the link
    // name.
    EXPECT_EQ(VolumeLabelFrom("/media/user/My Disk/", mountInfo, labels), "My Disk");
    EXPECT_EQ(VolumeLabelFrom("/media/user/My Disk", mountInfo, labels), "My Disk");
    // /srv is mounted from sdz2, whose label link DATA is relative.
    EXPECT_EQ(VolumeLabelFrom("/srv/", mountInfo, labels), "DATA");
    EXPECT_EQ(VolumeLabelFrom("/data/", mountInfo, labels), "");
    // The root's device has no label link. The root, /nowhere/, a missing label folder and an
    // empty path all give empty text.
    EXPECT_EQ(VolumeLabelFrom("/", mountInfo, labels), "");
    EXPECT_EQ(VolumeLabelFrom("/nowhere/", mountInfo, labels), "");
    EXPECT_EQ(VolumeLabelFrom("/srv/", mountInfo, base + "missing"), "");
    EXPECT_EQ(VolumeLabelFrom("", mountInfo, labels), "");
    GetVolumeLabel("/"); // reads the real table; whatever it says, it must not fail
}

TEST_F(SysHelpers, NormalizeShellPath)
{
    mkdir("real/sub");
    symlink(base + "real", "link");
    // A trailing slash is removed and "..", "." and doubled slashes are collapsed, but a symlink
    // in the path is kept as written rather than resolved.
    EXPECT_EQ(NormalizeShellPath(base + "real/sub/"), base + "real/sub");
    EXPECT_EQ(NormalizeShellPath(base + "link/sub/../sub"), base + "link/sub"); // links kept
    EXPECT_EQ(NormalizeShellPath(base + "real//./sub"), base + "real/sub");
    EXPECT_EQ(NormalizeShellPath(QStringLiteral("trash:///")), QString());
    EXPECT_EQ(NormalizeShellPath(base + "missing"), QString());
    EXPECT_EQ(NormalizeShellPath(QString()), QString());
    const QString odd = DecodeFileName(QByteArray("odd-\xE9"));
    mkdir(odd);
    // A name with a byte that is invalid in UTF-8 comes through normalisation unchanged.
    EXPECT_EQ(NormalizeShellPath(base + odd), base + odd);
}

TEST_F(SysHelpers, ResolveShortcut)
{
    mkdir("target dir");
    file("file.txt");
    symlink(base + "target dir", "abs");
    symlink("file.txt", "rel");
    symlink("rel", "chain");
    symlink("gone", "dangling");
    symlink("loop2", "loop1");
    symlink("loop1", "loop2");
    file("web.desktop", "[Desktop Entry]\nType=Link\nURL=https://example.org/\n");
    file("dir.desktop", "[Desktop Entry]\nName=x\nType=Link\nURL=file://" + EncodeFileName(base) + "target%20dir\n");
    file("host.desktop", "[Desktop Entry]\nType=Link\nURL=file://otherhost/etc\n");
    file("plain.desktop", "[Desktop Entry]\nType=Link\nURL=" + EncodeFileName(base) + "file.txt\n");
    file("workdir.desktop", "[Desktop Entry]\nType=Link\nPath=/tmp\n");
    file("app.desktop", "[Desktop Entry]\nType=Application\nExec=ls\nURL=file:///tmp\n");
    file("other.desktop", "[Other Group]\nType=Link\nURL=file:///tmp\n");
    file("odd.desktop", "[Desktop Entry]\nType=Link\nURL=file://" + EncodeFileName(base) + "odd-%E9\n");
    file("garbage.desktop", QByteArray("\xFF\xFE\x00\x01[Desktop", 13));

    struct Case
    {
        const char *rel;
        QString want;
    };
    // Symlinks are followed through chains to the final target, a dangling link still gives its
    // target path, and a loop gives empty. Plain files, folders and missing files are not
    // shortcuts and give empty.
    const Case cases[] = {
        {"abs", base + "target dir"},
        {"rel", base + "file.txt"},
        {"chain", base + "file.txt"},
        {"dangling", base + "gone"},
        {"loop1", QString()},
        {"dir.desktop", base + "target dir"},
        {"plain.desktop", base + "file.txt"},
        {"workdir.desktop", "/tmp"},
        {"web.desktop", QString()},
        {"host.desktop", QString()},
        {"app.desktop", QString()},
        {"other.desktop", QString()},
        {"odd.desktop", base + DecodeFileName(QByteArray("odd-\xE9"))},
        {"garbage.desktop", QString()},
        {"file.txt", QString()},
        {"target dir", QString()},
        {"missing.desktop", QString()},
    };
    for (const Case &c : cases) EXPECT_EQ(ResolveShortcut(base + c.rel), c.want) << c.rel;
    // IsShortcut goes by kind, not by whether the target exists or is local: a dangling link and a
    // web link are shortcuts, an application entry is not.
    EXPECT_TRUE(IsShortcut(base + "dangling"));
    EXPECT_TRUE(IsShortcut(base + "web.desktop"));
    EXPECT_FALSE(IsShortcut(base + "app.desktop"));
    EXPECT_FALSE(IsShortcut(base + "file.txt"));
}

TEST_F(SysHelpers, FolderOfPathAndSplit)
{
    mkdir("dir/inner");
    file("dir/file.txt");
    symlink(base + "dir", "dirlink");
    symlink(base + "dir/file.txt", "filelink");
    file("go.desktop", "[Desktop Entry]\nType=Link\nURL=file://" + EncodeFileName(base) + "dir/inner\n");
    file("doc.desktop", "[Desktop Entry]\nType=Link\nURL=file://" + EncodeFileName(base) + "dir/file.txt\n");

    struct Case
    {
        QString path;
        QString folder;
    };
    // A folder, or a link to one, maps to itself with no trailing slash, and a desktop entry
    // pointing to a folder maps to that folder. A shortcut to a file gives empty. A file, existing
    // or not, maps to its parent with a trailing slash if the parent exists. A bare relative name
    // or an empty path gives empty.
    const Case cases[] = {
        {base + "dir", base + "dir"},
        {base + "dirlink", base + "dirlink"}, // a link to a folder is a folder
        {base + "go.desktop", base + "dir/inner"},
        {base + "filelink", QString()}, // shortcut to a file
        {base + "doc.desktop", QString()},
        {base + "dir/file.txt", base + "dir/"},
        {base + "dir/missing.txt", base + "dir/"},
        {base + "nodir/missing.txt", QString()},
        {"relative-name-only", QString()},
        {QString(), QString()},
    };
    for (const Case &c : cases) EXPECT_EQ(FolderOfPath(c.path), c.folder) << c.path.toStdString();

    struct Split
    {
        QString path;
        QString folder, name;
        bool ok;
    };
    // File shortcuts are followed and their target is split, and a folder splits into itself and
    // an empty name. A missing parent still fills both parts but returns false, and a bare name
    // leaves the folder empty.
    const Split splits[] = {
        {base + "dir", base + "dir", "", true},
        {base + "dir/file.txt", base + "dir/", "file.txt", true},
        {base + "filelink", base + "dir/", "file.txt", true},
        {base + "doc.desktop", base + "dir/", "file.txt", true},
        {base + "go.desktop", base + "dir/", "inner", true},
        {base + "nodir/x", base + "nodir/", "x", false},
        {"name", "", "name", false},
    };
    for (const Split &s : splits) {
        // Both outputs start as junk so the test sees each case overwrite them.
        QString folder = "junk", name = "junk";
        EXPECT_EQ(SplitFolderAndName(s.path, folder, name), s.ok) << s.path.toStdString();
        EXPECT_EQ(folder, s.folder) << s.path.toStdString();
        EXPECT_EQ(name, s.name) << s.path.toStdString();
    }

    // With "\" as delimiter the cut happens there: a folder literally named "a\".
    mkdir("a\\");
    EXPECT_EQ(FolderOfPath(base + "a\\x.txt", u'\\'), base + "a\\");
    QString folder, name;
    EXPECT_TRUE(SplitFolderAndName(base + "a\\x.txt", folder, name, u'\\'));
    EXPECT_EQ(name, "x.txt");
}

TEST_F(SysHelpers, ListFilesRecursive)
{
    mkdir("empty");
    QStringList out{"kept"};
    // Listing appends to the list it is given instead of clearing it, and an empty folder adds
    // nothing.
    ListFilesRecursive(base + "empty", out);
    EXPECT_EQ(out, QStringList{"kept"});

    mkdir("tree/b/deep");
    mkdir("tree/.hidden dir");
    file("tree/a10.txt");
    file("tree/a2.txt");
    file("tree/.profile");
    file("tree/b/deep/x");
    file("tree/.hidden dir/y");
    file("tree/c");
    // Both links are listed as entries of their own, not descended into, so the loop link cannot
    // make the listing endless.
    symlink(base + "tree", "tree/b/loop"); // a loop, if it were followed
    symlink("a2.txt", "tree/z-link");
    const QString odd = DecodeFileName(QByteArray("\xFFname"));
    file("tree/" + odd);

    out.clear();
    ListFilesRecursive(base + "tree/", out);
    const QString t = base + "tree/";
    QStringList want{t + ".hidden dir/y", t + ".profile", t + "a2.txt", t + "a10.txt", t + "b/deep/x",
                     t + "b/loop",        t + "c",        t + "z-link", t + odd};
    // Depth first, each folder in natural order; compare as sets and check the
    // order of one folder so the test does not depend on how odd bytes sort.
    QStringList sortedOut = out, sortedWant = want;
    sortedOut.sort();
    sortedWant.sort();
    EXPECT_EQ(sortedOut, sortedWant);
    // Natural order puts a2 before a10. b/loop coming right after b/deep/x shows that a
    // subfolder's contents are listed before the next entry of its parent.
    EXPECT_LT(out.indexOf(t + "a2.txt"), out.indexOf(t + "a10.txt"));
    EXPECT_EQ(out.indexOf(t + "b/deep/x") + 1, out.indexOf(t + "b/loop"));

    out.clear();
    // A missing folder adds nothing and does not fail.
    ListFilesRecursive(base + "missing", out);
    EXPECT_TRUE(out.isEmpty());
}
