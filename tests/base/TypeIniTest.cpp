/*
 * Tests ReadTypeIni and WriteTypeIni, which move values between ini sections and a TTypeIni record
 * plus an optional TOptionControlState. Read parses text in an in-memory TMemIniFile using the
 * base directory kBase. The tests check the defaults for an empty file, hexadecimal, colour-name
 * and boolean values, clamping and fallback for bad numbers, and partial reads of corrupted files.
 * They also check that writing back keeps unknown sections and keys, leaves the close keys
 * untouched and writes keys in a fixed order.
 */
#include "base/TypeIni.h"
#include "util/IniFile.h"
#include "util/TextFile.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The trailing slash matters: the default CustomImgDir is this value followed by "Img".
const QString kBase = QStringLiteral("/opt/brellin/");

// controls may be null, and then only the record is filled, as the round-trip test also does.
TTypeIni Read(const QString &text, TOptionControlState *controls = nullptr)
{
    TMemIniFile ini;
    ini.SetText(text);
    TTypeIni rec;
    ReadTypeIni(ini, kBase, &rec, controls);
    return rec;
}

} // namespace

TEST(TypeIni, EmptyFileGivesTheDefaults)
{
    TOptionControlState cs;
    // Set away from its default so the test proves that even an empty file writes the control
    // state.
    cs.TabTree = false; // must be overwritten
    const TTypeIni rec = Read(QString(), &cs);
    EXPECT_EQ(rec.Style, 1);       // buttons
    EXPECT_EQ(rec.TabPosition, 1); // bottom
    EXPECT_TRUE(rec.TabMultiLine);
    EXPECT_TRUE(rec.TabWidthEnabled);
    EXPECT_EQ(rec.TabWidth, 80);
    EXPECT_EQ(rec.PageCaptionFixType, 5); // folder name only
    EXPECT_EQ(rec.PageCaptionSize, 30);
    EXPECT_EQ(rec.TabInsertPos, 1); // rightmost
    EXPECT_EQ(rec.HistMax, 10);
    EXPECT_EQ(rec.CloseMax, 10);
    EXPECT_TRUE(rec.ChangeOpenTab);
    EXPECT_TRUE(rec.TabCaption);
    EXPECT_EQ(rec.ListDblClick, 2);
    EXPECT_EQ(rec.ListMouseRUp, 2);
    EXPECT_EQ(rec.ListMouseMUp, 1);
    EXPECT_EQ(rec.TabDnD, 1);
    EXPECT_EQ(rec.ListViewDblClick, 1);
    EXPECT_EQ(rec.ListViewMClick, QStringLiteral("mnuShowDispDirSelect"));
    EXPECT_EQ(rec.ActiveTab, clBtnFace);
    EXPECT_EQ(rec.ActiveTabStr, clWindowText);
    EXPECT_EQ(rec.HiddenFile, clGray);
    EXPECT_EQ(rec.ReadOnlyFile, 0x009314FF);
    EXPECT_EQ(rec.SystemFile, 0x00D1CE00);
    EXPECT_EQ(rec.CustomImgDir, QStringLiteral("/opt/brellin/Img"));
    // Every field matches DefaultTypeIni, not just the fields checked above.
    EXPECT_EQ(rec, DefaultTypeIni(kBase));
    EXPECT_EQ(cs, TOptionControlState{});
    EXPECT_TRUE(cs.ShowHiddenItem);
    EXPECT_TRUE(cs.TabTree);
    EXPECT_FALSE(cs.ShowGridLines);
}

TEST(TypeIni, ReadsEveryKindOfValue)
{
    TOptionControlState cs;
    // Uses CRLF lines. "$20" reads as hexadecimal 32 and "0x10" as 16. A boolean such as
    // ListHotTrack=2 or mnuFavoriteStandard=-1 reads as true because it is nonzero, and
    // MouseGesture sets bIsMouseG_ON.
    const TTypeIni rec =
        Read(QStringLiteral("[Option]\r\nListHotTrack=2\r\nPageCaptionSize=$20\r\nTextEditer=/usr/bin/gedit --new\r\n"
                            "CustomImgDir=/home/u/img\r\nMouseGesture=1\r\nShowGridLines=1\r\nTabTree=0\r\n"
                            "ShowHiddenItem=0\r\nStatusWClick=mnuTabClose\r\n"
                            "[Colors]\r\nActiveTab=clRed\r\nHiddenFile=$00112233\r\n"
                            "[TabOwnerDrawOption]\r\nUnActiveTabItalic=1\r\n"
                            "[PageOption]\r\nStyle=2\r\nTabPosition=0\r\n"
                            "[ListView]\r\nhtHandPoint=1\r\nDblClick=7\r\n"
                            "[TreeView]\r\nChangeDelay=0x10\r\n"
                            "[Menu]\r\nmnulstHistDbl=1\r\nmnuFavoriteStandard=-1\r\n"
                            "[FCA]\r\nrdoMode=3\r\n"),
             &cs);
    EXPECT_TRUE(rec.ListHotTrack);
    EXPECT_EQ(rec.PageCaptionSize, 32);
    EXPECT_EQ(rec.TextEditer, QStringLiteral("/usr/bin/gedit --new"));
    EXPECT_EQ(rec.CustomImgDir, QStringLiteral("/home/u/img"));
    EXPECT_TRUE(rec.bIsMouseG_ON);
    EXPECT_EQ(rec.StatusWClick, QStringLiteral("mnuTabClose"));
    EXPECT_EQ(rec.ActiveTab, clRed);
    EXPECT_EQ(rec.HiddenFile, 0x00112233);
    EXPECT_TRUE(rec.UnActiveTabItalic);
    EXPECT_EQ(rec.Style, 2);
    EXPECT_EQ(rec.TabPosition, 0);
    EXPECT_TRUE(rec.ListhtHandPoint);
    EXPECT_EQ(rec.ListViewDblClick, 7);
    EXPECT_EQ(rec.TreeViewChangeDelay, 16);
    EXPECT_TRUE(cs.ShowGridLines);
    EXPECT_FALSE(cs.TabTree);
    EXPECT_FALSE(cs.ShowHiddenItem);
    EXPECT_TRUE(cs.mnulstHistDbl);
    EXPECT_TRUE(cs.mnuFavoriteStandard);
    // A menu key missing from the file reads as false.
    EXPECT_FALSE(cs.mnuFavTreeDbl);
    EXPECT_EQ(cs.rdoMode, 3);
}

TEST(TypeIni, OutOfRangeAndUnreadableValues)
{
    struct Case
    {
        const char *text;
        // A pointer to member lets one table check many int fields, colour fields included.
        int TTypeIni::*field;
        int expected;
    };
    // Numbers outside a range are clamped: PageCaptionSize to 0..256, CloseMax to 0..99, HistMax
    // to 0..256, TabWidth to 50..256 and ChangeDelay to 0..9999. A choice outside its list reads
    // as the default instead. A number too large to parse, such as the TabWidth of fourteen nines,
    // is treated as unreadable and keeps the default 80, not the clamp of 256.
    const Case cases[] = {
        {"[Option]\nPageCaptionSize=-5", &TTypeIni::PageCaptionSize, 0},
        {"[Option]\nPageCaptionSize=1000", &TTypeIni::PageCaptionSize, 256},
        {"[Option]\nCloseMax=100", &TTypeIni::CloseMax, 99},
        {"[Option]\nCloseMax=-1", &TTypeIni::CloseMax, 0},
        {"[Option]\nHistMax=257", &TTypeIni::HistMax, 256},
        {"[Option]\nHistMax=0", &TTypeIni::HistMax, 0},
        {"[Option]\nTabWidth=0", &TTypeIni::TabWidth, 50},
        {"[Option]\nTabWidth=99999", &TTypeIni::TabWidth, 256},
        {"[TreeView]\nChangeDelay=10000", &TTypeIni::TreeViewChangeDelay, 9999},
        {"[TreeView]\nChangeDelay=-3", &TTypeIni::TreeViewChangeDelay, 0},
        // a choice outside its list reads as the default
        {"[PageOption]\nStyle=3", &TTypeIni::Style, 1},
        {"[PageOption]\nTabPosition=-1", &TTypeIni::TabPosition, 1},
        {"[Option]\nPageActiveTab=7", &TTypeIni::PageActiveTab, 0},
        {"[Option]\nPageActiveTab=6", &TTypeIni::PageActiveTab, 6},
        {"[Option]\nTabInsertPos=4", &TTypeIni::TabInsertPos, 1},
        {"[ListView]\nDblClick=8", &TTypeIni::ListViewDblClick, 1},
        // not a number
        {"[Option]\nHistMax=ten", &TTypeIni::HistMax, 10},
        {"[Option]\nHistMax=", &TTypeIni::HistMax, 10},
        {"[Option]\nTabWidth=99999999999999", &TTypeIni::TabWidth, 80},
        // colours that do not convert keep the default
        {"[Colors]\nHiddenFile=clNoSuchColour", &TTypeIni::HiddenFile, clGray},
        {"[Colors]\nReadOnlyFile=$12345G78", &TTypeIni::ReadOnlyFile, 0x009314FF},
        {"[Colors]\nActiveTab=", &TTypeIni::ActiveTab, clBtnFace},
    };
    for (const Case &c : cases) EXPECT_EQ(Read(QString::fromLatin1(c.text)).*c.field, c.expected) << c.text;
}

TEST(TypeIni, GridStateComesFromShowGridLinesNotTheMenuMark)
{
    TOptionControlState cs;
    // The menu mark is ignored both ways; only ShowGridLines decides the state.
    Read(QStringLiteral("[Option]\nShowGridLines=0\n[Menu]\nmnuShowGrid=1\n"), &cs);
    EXPECT_FALSE(cs.ShowGridLines);
    Read(QStringLiteral("[Option]\nShowGridLines=1\n[Menu]\nmnuShowGrid=0\n"), &cs);
    EXPECT_TRUE(cs.ShowGridLines);
}

TEST(TypeIni, GarbageAndTruncatedFilesLoadWhatIsReadable)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("brellin.ini");
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // A valid start, then binary garbage, then a key cut in the middle of
        // a UTF-16 code unit.
        QByteArray bytes("\xFF\xFE", 2);
        // TabWidth holds control characters, so it is unreadable and keeps 80.
        const QString good = QStringLiteral("[Option]\r\nHistMax=20\r\nTabWidth=\x01\x02\r\n");
        bytes += QByteArray(reinterpret_cast<const char *>(good.utf16()), good.size() * 2);
        for (int i = 0; i < 512; ++i) bytes += char((i * 37) & 0xFF);
        const QString cut = QStringLiteral("\r\n[PageOption]\r\nStyle=0");
        bytes += QByteArray(reinterpret_cast<const char *>(cut.utf16()), cut.size() * 2);
        // One odd trailing byte leaves the last code unit incomplete.
        bytes += 'x';
        f.write(bytes);
    }
    TMemIniFile ini(path);
    TTypeIni rec;
    TOptionControlState cs;
    ReadTypeIni(ini, kBase, &rec, &cs);
    // HistMax comes from the readable start of the file. CloseMax and TabMultiLine, which the file
    // never sets, keep their defaults.
    EXPECT_EQ(rec.HistMax, 20);
    EXPECT_EQ(rec.TabWidth, 80);
    EXPECT_EQ(rec.CloseMax, 10);
    EXPECT_TRUE(rec.TabMultiLine);

    // Pure noise without a byte-order mark.
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        QByteArray noise;
        for (int i = 0; i < 4096; ++i) noise += char((i * 131 + 7) & 0xFF);
        f.write(noise);
    }
    TMemIniFile noisy(path);
    // Reuses rec and cs from the first read. Pure noise must still leave these defaults in place.
    ReadTypeIni(noisy, kBase, &rec, &cs);
    EXPECT_EQ(rec.Style, 1);
    EXPECT_EQ(rec.PageCaptionFixType, 5);
}

TEST(TypeIni, RoundTripKeepsUnknownSectionsAndKeys)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("brellin.ini");
    const QString original =
        QStringLiteral("[Form]\r\nTop=12\r\nCoolBarID0=3\r\n"
                       "[Option]\r\nUnknownKey=keep me\r\nListHotTrack=2\r\nShortCut=1\r\nTabTree=0\r\n"
                       "CustomImgDir=/data/img\r\n"
                       "[Colors]\r\nActiveTab=clBtnFace\r\nActiveTabStr=clRed\r\nUnActiveTab=$00ABCDEF\r\n"
                       "HiddenFile=clGray\r\nReadOnlyFile=$009314FF\r\nSystemFile=clMoneyGreen\r\n"
                       "[ShellFileSetting]\r\nColumn0=200\r\n"
                       "[Someone Else]\r\nx=y\r\n");
    ASSERT_TRUE(WriteTextFile(path, original));

    TMemIniFile ini(path);
    TTypeIni rec;
    TOptionControlState cs;
    ReadTypeIni(ini, kBase, &rec, &cs);
    EXPECT_TRUE(rec.ListHotTrack);
    // The only change, so the file written back must differ from the original in HistMax and in
    // the normalised boolean alone.
    rec.HistMax = 42;
    WriteTypeIni(ini, rec);
    // UpdateFile writes the in-memory contents back to path. The second TMemIniFile then reads
    // what actually reached disk.
    ASSERT_TRUE(ini.UpdateFile());

    TMemIniFile again(path);
    EXPECT_EQ(again.ReadString("Form", "Top", ""), QStringLiteral("12"));
    EXPECT_EQ(again.ReadString("Form", "CoolBarID0", ""), QStringLiteral("3"));
    EXPECT_EQ(again.ReadString("Option", "UnknownKey", ""), QStringLiteral("keep me"));
    EXPECT_EQ(again.ReadString("ShellFileSetting", "Column0", ""), QStringLiteral("200"));
    EXPECT_EQ(again.ReadString("Someone Else", "x", ""), QStringLiteral("y"));
    // a boolean stored as "2" comes back as "1"
    EXPECT_EQ(again.ReadString("Option", "ListHotTrack", ""), QStringLiteral("1"));
    EXPECT_EQ(again.ReadString("Option", "HistMax", ""), QStringLiteral("42"));
    EXPECT_EQ(again.ReadString("Option", "CustomImgDir", ""), QStringLiteral("/data/img"));
    // the close keys are not the dialog's to write: they stay as stored
    EXPECT_EQ(again.ReadString("Option", "ShortCut", ""), QStringLiteral("1"));
    EXPECT_EQ(again.ReadString("Option", "TabTree", ""), QStringLiteral("0"));
    EXPECT_FALSE(again.ValueExists("Option", "ShowGridLines"));
    EXPECT_FALSE(again.ValueExists("Option", "CustomToolBar"));
    EXPECT_FALSE(again.SectionExists("Menu"));
    EXPECT_FALSE(again.SectionExists("FCA"));
    // colour names and hexadecimal values come back as they were
    for (const char *key : {"ActiveTab", "ActiveTabStr", "UnActiveTab", "HiddenFile", "ReadOnlyFile", "SystemFile"})
        EXPECT_EQ(again.ReadString("Colors", key, ""), ini.ReadString("Colors", key, "")) << key;
    EXPECT_EQ(again.ReadString("Colors", "UnActiveTab", ""), QStringLiteral("$00ABCDEF"));
    EXPECT_EQ(again.ReadString("Colors", "SystemFile", ""), QStringLiteral("clMoneyGreen"));
    EXPECT_EQ(again.ReadString("Colors", "ActiveTabStr", ""), QStringLiteral("clRed"));

    // reading what was written gives the same record
    TTypeIni reread;
    ReadTypeIni(again, kBase, &reread, nullptr);
    // The record read back equals the one written, the HistMax change included.
    EXPECT_EQ(reread, rec);
}

TEST(TypeIni, WritesTheDialogKeysInOrderIntoAnEmptyFile)
{
    TMemIniFile ini;
    WriteTypeIni(ini, DefaultTypeIni(kBase));
    // Sections are created in this order when the file starts empty.
    EXPECT_EQ(ini.ReadSections(),
              (QStringList{"Option", "Colors", "TabOwnerDrawOption", "PageOption", "ListView", "TreeView"}));
    const QStringList option = ini.ReadSection("Option");
    EXPECT_EQ(option.first(), QStringLiteral("ListHotTrack"));
    EXPECT_EQ(option.last(), QStringLiteral("StatusWClick"));
    for (const char *closeKey : {"ShortCut", "CustomToolBar", "ShowHiddenItem", "ShowGridLines", "TabTree"})
        EXPECT_FALSE(option.contains(QLatin1StringView(closeKey))) << closeKey;
    // HistMax is written immediately after CloseMax.
    EXPECT_EQ(option.indexOf("HistMax"), option.indexOf("CloseMax") + 1);
    EXPECT_EQ(ini.ReadString("Colors", "ActiveTab", ""), QStringLiteral("clBtnFace"));
    // Colours without a name are written as "$" followed by 8 hexadecimal digits; named ones are
    // written by name.
    EXPECT_EQ(ini.ReadString("Colors", "ReadOnlyFile", ""), QStringLiteral("$009314FF"));
    EXPECT_EQ(ini.ReadString("Colors", "SystemFile", ""), QStringLiteral("$00D1CE00"));
    EXPECT_EQ(ini.ReadString("Option", "CustomImgDir", ""), QStringLiteral("/opt/brellin/Img"));
    EXPECT_EQ(ini.ReadString("TreeView", "ChangeDelay", ""), QStringLiteral("0"));
    EXPECT_EQ(ini.ReadString("Option", "MouseGesture", ""), QStringLiteral("0"));
}
