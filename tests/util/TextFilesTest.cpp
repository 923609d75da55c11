/*
 * Tests list files (one entry per line), whole-text reads and writes, the in-memory INI file and
 * colour-name conversion. Most tests write raw bytes into a QTemporaryDir, call the function under
 * test and compare the bytes or strings that come back, so the on-disk format is checked and not
 * only the round trip. The full-disk case runs this same test binary again as a child on a mounted
 * tmpfs. It selects the disabled child test by filter and passes the mount directory through an
 * environment variable.
 */
#include "common/FullDisk.h"
#include "util/ColorText.h"
#include "util/IniFile.h"
#include "util/PathText.h"
#include "util/TextFile.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// Returns the whole file, or an empty array when it cannot be opened, so a missing file and an
// empty one compare the same.
QByteArray ReadBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// ASSERT_TRUE in a void helper returns only from this helper on failure; the calling test goes on,
// but the failure is still recorded.
void WriteBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Takes QString's UTF-16 code units as raw bytes in host order, and the expectations treat them as
// little-endian. "abc" gives 6 bytes and no byte order mark.
QByteArray Utf16Le(const QString &s)
{
    return QByteArray(reinterpret_cast<const char *>(s.utf16()), s.size() * 2);
}

} // namespace

TEST(TextFile, ListFilesAreUtf16WithBomAndCrLf)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("list.ini");
    // The empty middle entry must survive both ways: it is written as a bare CR LF and read back
    // as an empty string, not dropped.
    ASSERT_TRUE(WriteListFile(path, {QStringLiteral("C:/日本"), QString(), QStringLiteral("b")}));
    const QByteArray bytes = ReadBytes(path);
    EXPECT_EQ(bytes.left(2), QByteArray("\xFF\xFE", 2));
    EXPECT_EQ(bytes.mid(2), Utf16Le(QStringLiteral("C:/日本\r\n\r\nb\r\n")));
    EXPECT_EQ(ReadListFile(path), (QStringList{QStringLiteral("C:/日本"), QString(), QStringLiteral("b")}));
}

TEST(TextFile, ReadsEveryEncodingItMayMeet)
{
    struct Case
    {
        const char *what;
        QByteArray bytes;
        QStringList lines;
    };
    const QString jp = QStringLiteral("日本語");
    // Each case is written as raw bytes to the same path and must read back as exactly these
    // lines. A trailing line break adds no empty last line, an odd trailing byte of UTF-16 is
    // dropped, a lone CR ends a line, a second byte order mark after the first is skipped, and
    // undecodable bytes come back as whatever DecodeFileName makes of them.
    const Case cases[] = {
        {"utf-16 le bom", QByteArray("\xFF\xFE", 2) + Utf16Le("a\r\nb"), {"a", "b"}},
        {"utf-8 bom", QByteArray("\xEF\xBB\xBF") + jp.toUtf8() + "\nx", {jp, "x"}},
        {"utf-8 without bom, lf", jp.toUtf8() + "\nline2\n", {jp, "line2"}},
        {"utf-16 le without bom", Utf16Le("abc\r\ndef"), {"abc", "def"}},
        {"truncated utf-16", QByteArray("\xFF\xFE", 2) + Utf16Le("ab") + "c", {"ab"}},
        {"lone cr", QByteArray("a\rb"), {"a", "b"}},
        {"empty", QByteArray(), {}},
        // A UTF-8 file with its mark converted to UTF-16 carries two marks.
        {"utf-16 le, second mark",
         QByteArray("\xFF\xFE", 2) + Utf16Le(QChar(0xFEFF) + QString("[Option]\r\nb")),
         {"[Option]", "b"}},
        {"utf-16 be, second mark", QByteArray("\xFE\xFF\xFE\xFF\0a", 6), {"a"}},
        {"utf-8, second mark", QByteArray("\xEF\xBB\xBF\xEF\xBB\xBF/p\n"), {"/p"}},
        // Raw name bytes appended by a shell keep their bytes.
        {"utf-8 without bom, raw bytes",
         QByteArray("/tmp/bad\xFFname\n/tmp/\xC3\xA9\n"),
         {DecodeFileName(QByteArray("/tmp/bad\xFFname")), QStringLiteral("/tmp/é")}},
        {"utf-8 bom, raw bytes", QByteArray("\xEF\xBB\xBF/x\xFE\n"), {DecodeFileName(QByteArray("/x\xFE"))}},
    };
    QTemporaryDir dir;
    for (const Case &c : cases) {
        const QString path = dir.filePath("f.txt");
        WriteBytes(path, c.bytes);
        EXPECT_EQ(ReadListFile(path), c.lines) << c.what;
    }
    // A missing file reads as an empty list rather than failing.
    EXPECT_TRUE(ReadListFile(dir.filePath("missing")).isEmpty());

    // Read back and written again, a raw name keeps its bytes.
    const QString raw = DecodeFileName(QByteArray("/tmp/bad\xFFname"));
    // Comparing the QStrings is enough: if the write had altered the undecodable byte, reading it
    // back would give a different string.
    ASSERT_TRUE(WriteListFile(dir.filePath("f.txt"), {raw}));
    EXPECT_EQ(ReadListFile(dir.filePath("f.txt")), QStringList{raw});
}

// Only regular files are read: a FIFO must not block, a device must not be
// read for ever, an oversized file is taken as damaged. None is changed.
TEST(TextFile, ReadsOnlyRegularFilesOfSaneSize)
{
    QTemporaryDir dir;
    const QString fifo = dir.filePath("fifo.ini");
    // A FIFO with no writer would block an open for reading, so a reader that opened it would hang
    // the test instead of failing it.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString zero = dir.filePath("zero.ini");
    // A link to /dev/zero gives endless data, so only a type check made before reading can reject
    // it.
    ASSERT_TRUE(QFile::link("/dev/zero", zero));
    const QString huge = dir.filePath("huge.ini");
    WriteBytes(huge, QByteArray("[Option]\nShortCut=1\n"));
    // resize extends the file without writing data, so it sits one byte past kMaxTextFileBytes
    // while taking almost no disk space.
    ASSERT_TRUE(QFile::resize(huge, kMaxTextFileBytes + 1)); // sparse
    // The temporary directory itself is the fourth case, since it is not a regular file either.
    for (const QString &path : {fifo, zero, huge, dir.path()}) {
        // Seeding the text shows that a failed read leaves the output parameter untouched.
        QString text = "unchanged";
        EXPECT_FALSE(ReadTextFile(path, &text)) << path.toStdString();
        EXPECT_EQ(text, "unchanged");
        EXPECT_TRUE(ReadListFile(path).isEmpty());
        EXPECT_TRUE(TMemIniFile(path).ReadSections().isEmpty());
    }
    // Rejecting the oversized file must not truncate or rewrite it.
    EXPECT_EQ(QFileInfo(huge).size(), kMaxTextFileBytes + 1);

    // Nor is any of them replaced by a write, not even a device behind a
    // link (a private FIFO stands in for the device: the same rule holds).
    const QString device = dir.filePath("device");
    ASSERT_EQ(::mkfifo(QFile::encodeName(device).constData(), 0600), 0);
    const QString viaLink = dir.filePath("link.ini");
    ASSERT_TRUE(QFile::link(device, viaLink));
    // The write must be refused for both the FIFO and the link to a FIFO. The isFile check proves
    // that no regular file took their place.
    for (const QString &path : {fifo, viaLink}) {
        EXPECT_FALSE(WriteTextFile(path, "x")) << path.toStdString();
        EXPECT_FALSE(QFileInfo(path).isFile()) << path.toStdString();
    }
    EXPECT_FALSE(QFileInfo(device).isFile());
    EXPECT_TRUE(QFileInfo(viaLink).isSymLink());
    // A link to a regular file is written through.
    const QString target = dir.filePath("target.ini"), link = dir.filePath("good-link.ini");
    WriteBytes(target, "old");
    ASSERT_TRUE(QFile::link(target, link));
    EXPECT_TRUE(WriteTextFile(link, "new"));
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    QString text;
    EXPECT_TRUE(ReadTextFile(target, &text));
    EXPECT_EQ(text, "new");
}

// A name holding a line break cannot be stored one per line: the entry is
// left out rather than split into two wrong ones.
TEST(TextFile, EntriesWithLineBreaksAreLeftOut)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("DirList.ini");
    // Three of the four entries hold LF, CR or CR LF. Only the clean one is written, and
    // WriteListFile still reports success.
    ASSERT_TRUE(WriteListFile(path, {"/tmp/a\nb", "/tmp/c", "/tmp/d\re", "/tmp/f\r\n"}));
    EXPECT_EQ(ReadListFile(path), QStringList{"/tmp/c"});
}

TEST(IniFile, RoundTripKeepsUnknownSectionsKeysAndOrder)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("brellin.ini");
    // A UTF-16 file with a leading comment, an unknown section whose keys are not in alphabetical
    // order, a value with a leading space and a comment inside the section.
    WriteBytes(path, QByteArray("\xFF\xFE", 2)
                         + Utf16Le("; note\r\n[Unknown]\r\nzeta=1\r\nalpha= spaced value\r\n; comment\r\n"
                                   "[Option]\r\nListHotTrack=2\r\n"));
    TMemIniFile ini(path);
    EXPECT_TRUE(ini.ReadBool("option", "listhottrack", false)); // case-insensitive, "2" is true
    // Writing the boolean back stores it in canonical form: the stored "2" becomes "1".
    ini.WriteBool("Option", "ListHotTrack", ini.ReadBool("Option", "ListHotTrack", false));
    ini.WriteString("New", "Key", "値");
    ASSERT_TRUE(ini.UpdateFile());

    TMemIniFile again(path);
    // Sections keep file order with the new one appended last, and keys keep file order. The
    // value's leading space, the comment and the UTF-16 mark all survive the rewrite.
    EXPECT_EQ(again.ReadSections(), (QStringList{"Unknown", "Option", "New"}));
    EXPECT_EQ(again.ReadSection("Unknown"), (QStringList{"zeta", "alpha"}));
    EXPECT_EQ(again.ReadString("Unknown", "alpha", ""), " spaced value");
    EXPECT_EQ(again.ReadString("Option", "ListHotTrack", ""), "1");
    EXPECT_EQ(again.ReadString("New", "Key", ""), "値");
    EXPECT_TRUE(again.Text().contains("; comment"));
    EXPECT_TRUE(ReadBytes(path).startsWith(QByteArray("\xFF\xFE", 2)));
}

TEST(IniFile, IntegersAndDefaults)
{
    struct Case
    {
        const char *text;
        int expected;
    };
    // ReadInteger accepts decimal with surrounding spaces, and hex with "$" or "0x" up to 32 bits,
    // wrapped to a signed int, so $FFFFFFFF gives -1. Trailing text, a fraction, an out-of-range
    // decimal or a bare "$" gives the default 99, while both int limits are accepted.
    const Case cases[] = {
        {"42", 42},
        {"-7", -7},
        {" 12 ", 12},
        {"$1F", 31},
        {"0x10", 16},
        {"$FFFFFFFF", -1},
        {"", 99},
        {"abc", 99},
        {"12abc", 99},
        {"1.5", 99},
        {"99999999999", 99},
        {"$", 99},
        {"2147483647", 2147483647},
        {"-2147483648", -2147483647 - 1},
    };
    TMemIniFile ini;
    for (const Case &c : cases) {
        // One key is overwritten for each case, so each read sees only that case's text.
        ini.WriteString("S", "k", c.text);
        EXPECT_EQ(ini.ReadInteger("S", "k", 99), c.expected) << c.text;
    }
    EXPECT_EQ(ini.ReadInteger("S", "missing", 5), 5);
    // A missing section gives the default for ReadBool too.
    EXPECT_TRUE(ini.ReadBool("Missing", "k", true));
}

TEST(IniFile, GarbageLoadsAsFarAsValidAndFailedWriteReportsFalse)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("garbage.ini");
    // Four KiB of generated bytes, NULs included, come before a valid section, so the loader must
    // skip what it cannot parse and still find the key after it.
    QByteArray junk(4096, '\0');
    for (int i = 0; i < junk.size(); ++i) junk[i] = char((i * 7919) % 251);
    WriteBytes(path, junk + "\n[Option]\nShortCut=1\n");
    TMemIniFile ini(path);
    EXPECT_EQ(ini.ReadInteger("Option", "ShortCut", 0), 1);

    // A value with a line break must not inject a second key.
    ini.WriteString("Option", "TextEditer", "vi\r\nShortCut=0");
    // Reparsing Text() in a fresh object makes only the serialised form count, and ShortCut must
    // still read 1.
    TMemIniFile reread;
    reread.SetText(ini.Text());
    EXPECT_EQ(reread.ReadInteger("Option", "ShortCut", 0), 1);

    // A regular file named "file" makes "file/brellin.ini" impossible to create, so UpdateFile
    // must return false rather than claim success.
    WriteBytes(dir.filePath("file"), "x");
    TMemIniFile unwritable(dir.filePath("file/brellin.ini"));
    unwritable.WriteBool("Option", "ShortCut", true);
    EXPECT_FALSE(unwritable.UpdateFile());
}

// Reading is linear: a damaged or hand-made file with very many sections
// or keys loads at once (a quadratic reader took hours on this one).
TEST(IniFile, ManySectionsAndKeysLoad)
{
    QString text;
    // 200000 one-key sections, then one section holding 200000 keys.
    for (int i = 0; i < 200000; ++i) text += QStringLiteral("[S%1]\nk=%1\n").arg(i);
    text += QStringLiteral("[Many]\n");
    for (int i = 0; i < 200000; ++i) text += QStringLiteral("K%1=%1\n").arg(i);
    text += QStringLiteral("[s7]\nk=dup\nlate=1\n"); // a repeated header adds to the first
    TMemIniFile ini;
    ini.SetText(text);
    // The count is 200000 numbered sections plus Many, because the repeated s7 header adds none.
    // Section and key lookups ignore case.
    EXPECT_EQ(ini.ReadSections().size(), 200001);
    EXPECT_EQ(ini.ReadInteger("s199999", "K", -1), 199999);
    EXPECT_EQ(ini.ReadInteger("many", "k199999", -1), 199999);
    EXPECT_EQ(ini.ReadString("S7", "k", ""), "7");
    EXPECT_EQ(ini.ReadInteger("S7", "late", 0), 1);
    // Erasing a section and deleting a key in a file this large must leave their neighbours
    // intact.
    ini.EraseSection("S0");
    ini.DeleteKey("Many", "K0");
    EXPECT_FALSE(ini.SectionExists("s0"));
    EXPECT_FALSE(ini.ValueExists("Many", "K0"));
    EXPECT_EQ(ini.ReadInteger("S1", "k", -1), 1);
    EXPECT_EQ(ini.ReadInteger("Many", "K1", -1), 1);
    ini.WriteInteger("S1", "k", 5);
    EXPECT_EQ(ini.ReadInteger("s1", "K", -1), 5);
    // Writing to an existing key keeps its section in place, so once S0 is erased, S1 is first.
    EXPECT_EQ(ini.ReadSections().first(), "S1");
}

TEST(ColorText, NamesAndHexAreWrittenBackUnchanged)
{
    // Named colours and "$" hex both write back as the text they came from, so a value read from
    // settings is saved unchanged.
    const char *texts[] = {"clBtnFace", "clWindowText", "clGray", "$009314FF", "$00D1CE00", "clNone"};
    for (const char *t : texts) {
        TColor c = 0;
        ASSERT_TRUE(StringToColor(t, &c)) << t;
        EXPECT_EQ(ColorToString(c), QString::fromLatin1(t));
    }
    TColor c = 0;
    // Name lookup ignores case.
    EXPECT_TRUE(StringToColor("clbtnface", &c));
    EXPECT_EQ(c, clBtnFace);
    // A plain number that matches a named colour is written as its name.
    EXPECT_EQ(ColorToString(0x00000080), "clMaroon");
    EXPECT_FALSE(StringToColor("clNoSuchColour", &c));
    // Empty text falls back to the given default.
    EXPECT_EQ(StringToColorDef("", clGray), clGray);
}

// Runs inside the full tmpfs of the test below (not on its own).
TEST(TextFile, DISABLED_FullDiskChild)
{
    // Runs only when the parent passes the mount directory, and the ini file there must already be
    // present and not empty.
    const QString dir = qEnvironmentVariable("BRELLIN_FULL_DIR");
    ASSERT_FALSE(dir.isEmpty());
    const QString path = dir + "/brellin.ini";
    const QByteArray before = ReadBytes(path);
    ASSERT_FALSE(before.isEmpty());
    // Each write needs more space than the full disk has. All three must fail, and the old bytes
    // must be untouched afterwards.
    EXPECT_FALSE(WriteTextFile(path, QString(20000, u'x')));
    EXPECT_FALSE(WriteListFile(dir + "/DirList.ini", {"/tmp"}));
    TMemIniFile ini(path);
    ini.WriteString("Form", "Width", QString(5000, u'9'));
    EXPECT_FALSE(ini.UpdateFile());
    EXPECT_EQ(ReadBytes(path), before);
}

// A full disk fails the write and leaves the old file whole: Qt's buffered
// save renamed an empty temporary file over it and reported success.
TEST(TextFile, FullDiskFailsTheWriteAndKeepsTheOldFile)
{
    // mount is the tmpfs mount point, seed holds the ini file the child starts from, and the
    // results are read back from out.
    QTemporaryDir mount, seed, out;
    TMemIniFile ini(seed.filePath("brellin.ini"));
    ini.WriteInteger("Form", "Width", 640);
    ini.WriteInteger("Form", "Height", 480);
    ASSERT_TRUE(ini.UpdateFile());
    const QByteArray before = ReadBytes(seed.filePath("brellin.ini"));

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("BRELLIN_FULL_DIR", mount.path());
    const FullDiskRun run =
        RunOnFullDisk(mount.path(), seed.path(), out.path(), QCoreApplication::applicationFilePath(),
                      {"--gtest_also_run_disabled_tests", "--gtest_filter=TextFile.DISABLED_FullDiskChild"}, env);
    // Where mounting is not permitted, the test skips instead of failing.
    if (!run.mounted) GTEST_SKIP() << "mounting a tmpfs is not allowed here: " << run.output.constData();
    EXPECT_EQ(run.exitCode, 0) << run.output.constData();
    // The exit code alone is not enough: the output must show that the one selected test ran and
    // passed, so a run that selected nothing does not count.
    EXPECT_TRUE(run.output.contains("[  PASSED  ] 1 test")) << run.output.constData();
    EXPECT_EQ(ReadBytes(out.filePath("brellin.ini")), before);
    // The failed list write must leave no file behind.
    EXPECT_FALSE(QFile::exists(out.filePath("DirList.ini")));
}
