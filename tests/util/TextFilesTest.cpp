#include "util/ColorText.h"
#include "util/IniFile.h"
#include "util/TextFile.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QByteArray ReadBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void WriteBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QByteArray Utf16Le(const QString &s)
{
    return QByteArray(reinterpret_cast<const char *>(s.utf16()), s.size() * 2);
}

} // namespace

TEST(TextFile, ListFilesAreUtf16WithBomAndCrLf)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("list.ini");
    ASSERT_TRUE(WriteListFile(path, {QStringLiteral("C:/日本"), QString(), QStringLiteral("b")}));
    const QByteArray bytes = ReadBytes(path);
    EXPECT_EQ(bytes.left(2), QByteArray("\xFF\xFE", 2));
    EXPECT_EQ(bytes.mid(2), Utf16Le(QStringLiteral("C:/日本\r\n\r\nb\r\n")));
    EXPECT_EQ(ReadListFile(path), (QStringList{QStringLiteral("C:/日本"), QString(), QStringLiteral("b")}));
}

TEST(TextFile, ReadsEveryEncodingItMayMeet)
{
    struct Case { const char *what; QByteArray bytes; QStringList lines; };
    const QString jp = QStringLiteral("日本語");
    const Case cases[] = {
        {"utf-16 le bom", QByteArray("\xFF\xFE", 2) + Utf16Le("a\r\nb"), {"a", "b"}},
        {"utf-8 bom", QByteArray("\xEF\xBB\xBF") + jp.toUtf8() + "\nx", {jp, "x"}},
        {"utf-8 without bom, lf", jp.toUtf8() + "\nline2\n", {jp, "line2"}},
        {"utf-16 le without bom", Utf16Le("abc\r\ndef"), {"abc", "def"}},
        {"truncated utf-16", QByteArray("\xFF\xFE", 2) + Utf16Le("ab") + "c", {"ab"}},
        {"lone cr", QByteArray("a\rb"), {"a", "b"}},
        {"empty", QByteArray(), {}},
    };
    QTemporaryDir dir;
    for (const Case &c : cases) {
        const QString path = dir.filePath("f.txt");
        WriteBytes(path, c.bytes);
        EXPECT_EQ(ReadListFile(path), c.lines) << c.what;
    }
    EXPECT_TRUE(ReadListFile(dir.filePath("missing")).isEmpty());
}

TEST(IniFile, RoundTripKeepsUnknownSectionsKeysAndOrder)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("brellin.ini");
    WriteBytes(path, QByteArray("\xFF\xFE", 2) +
               Utf16Le("; note\r\n[Unknown]\r\nzeta=1\r\nalpha= spaced value\r\n; comment\r\n"
                       "[Option]\r\nListHotTrack=2\r\n"));
    TMemIniFile ini(path);
    EXPECT_TRUE(ini.ReadBool("option", "listhottrack", false)); // case-insensitive, "2" is true
    ini.WriteBool("Option", "ListHotTrack", ini.ReadBool("Option", "ListHotTrack", false));
    ini.WriteString("New", "Key", "値");
    ASSERT_TRUE(ini.UpdateFile());

    TMemIniFile again(path);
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
    struct Case { const char *text; int expected; };
    const Case cases[] = {
        {"42", 42}, {"-7", -7}, {" 12 ", 12}, {"$1F", 31}, {"0x10", 16}, {"$FFFFFFFF", -1},
        {"", 99}, {"abc", 99}, {"12abc", 99}, {"1.5", 99}, {"99999999999", 99}, {"$", 99},
        {"2147483647", 2147483647}, {"-2147483648", -2147483647 - 1},
    };
    TMemIniFile ini;
    for (const Case &c : cases) {
        ini.WriteString("S", "k", c.text);
        EXPECT_EQ(ini.ReadInteger("S", "k", 99), c.expected) << c.text;
    }
    EXPECT_EQ(ini.ReadInteger("S", "missing", 5), 5);
    EXPECT_TRUE(ini.ReadBool("Missing", "k", true));
}

TEST(IniFile, GarbageLoadsAsFarAsValidAndFailedWriteReportsFalse)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("garbage.ini");
    QByteArray junk(4096, '\0');
    for (int i = 0; i < junk.size(); ++i) junk[i] = char((i * 7919) % 251);
    WriteBytes(path, junk + "\n[Option]\nShortCut=1\n");
    TMemIniFile ini(path);
    EXPECT_EQ(ini.ReadInteger("Option", "ShortCut", 0), 1);

    // A value with a line break must not inject a second key.
    ini.WriteString("Option", "TextEditer", "vi\r\nShortCut=0");
    TMemIniFile reread;
    reread.SetText(ini.Text());
    EXPECT_EQ(reread.ReadInteger("Option", "ShortCut", 0), 1);

    WriteBytes(dir.filePath("file"), "x");
    TMemIniFile unwritable(dir.filePath("file/brellin.ini"));
    unwritable.WriteBool("Option", "ShortCut", true);
    EXPECT_FALSE(unwritable.UpdateFile());
}

TEST(ColorText, NamesAndHexAreWrittenBackUnchanged)
{
    const char *texts[] = {"clBtnFace", "clWindowText", "clGray", "$009314FF", "$00D1CE00", "clNone"};
    for (const char *t : texts) {
        TColor c = 0;
        ASSERT_TRUE(StringToColor(t, &c)) << t;
        EXPECT_EQ(ColorToString(c), QString::fromLatin1(t));
    }
    TColor c = 0;
    EXPECT_TRUE(StringToColor("clbtnface", &c));
    EXPECT_EQ(c, clBtnFace);
    EXPECT_EQ(ColorToString(0x00000080), "clMaroon");
    EXPECT_FALSE(StringToColor("clNoSuchColour", &c));
    EXPECT_EQ(StringToColorDef("", clGray), clGray);
}
