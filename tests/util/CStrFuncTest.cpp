/*
 * Table tests for TCStrFunc helpers on UTF-16 text. otByte/ioByte/soByte modes count code units;
 * the normal modes count characters, where a surrogate pair counts as one character and a lone
 * surrogate also counts as one. Positions are 1-based, and 0 (or -1 for StrPosition) means not
 * found. Further groups cover root and separator rules for both "\\" and "/", shortening with
 * "...", binary/hex and size text, and recovering the stored letter case of a path. Each row's
 * failure message shows its input.
 */
#include "util/CStrFunc.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <climits>
#include <gtest/gtest.h>

namespace {

// Builds from a UTF-16 literal, so non-ASCII test text does not depend on narrow-string
// conversion.
QString W(const char16_t *s)
{
    return QString::fromUtf16(s);
}

// U+1F600 as a surrogate pair, and its halves alone.
const QString Pair = W(u"\U0001F600");
// The two halves of Pair, each on its own.
const QString High = QString(QChar(char16_t(0xD83D)));
const QString Low = QString(QChar(char16_t(0xDE00)));

std::string Show(const QString &s)
{
    return s.toStdString();
}

} // namespace

// The index is 1-based; index 0, an index past the end, or an empty string gives stUnknow. U+00A4
// and U+00A6 are single-byte but U+00A5 between them is not, and U+00DF is while U+00E0 is not. A
// high unit followed by a low one is stLeadByte; a high unit without a following low one is
// stLeadByteHalf; any low unit is stTrailByte.
TEST(CStrFunc, StrTypeClassifiesEachCodeUnit)
{
    struct Case
    {
        QString s;
        int index;
        TStringType type;
    };
    const Case cases[] = {
        {QString(), 1, TStringType::stUnknow},
        {"a", 0, TStringType::stUnknow},
        {"a", 2, TStringType::stUnknow},
        {QString(QChar(u'\0')), 1, TStringType::stNull},
        {"\t", 1, TStringType::stControl},
        {QString(QChar(char16_t(127))), 1, TStringType::stControl},
        {" ", 1, TStringType::stSingleByte},
        {"~", 1, TStringType::stSingleByte},
        {W(u"\u00A4"), 1, TStringType::stSingleByte}, // 164
        {W(u"\u00A5"), 1, TStringType::stUnknow},     // yen, 165
        {W(u"\u00A6"), 1, TStringType::stSingleByte},
        {W(u"\u00DF"), 1, TStringType::stSingleByte}, // 223
        {W(u"\u00E0"), 1, TStringType::stUnknow},     // 224
        {W(u"\u00A0"), 1, TStringType::stUnknow},     // 160
        {W(u"\u0080"), 1, TStringType::stUnknow},
        {W(u"漢"), 1, TStringType::stUnknow},
        {W(u"\uFF8A"), 1, TStringType::stUnknow}, // half-width katakana
        {Pair, 1, TStringType::stLeadByte},
        {Pair, 2, TStringType::stTrailByte},
        {High, 1, TStringType::stLeadByteHalf},
        {High + "a", 1, TStringType::stLeadByteHalf},
        {Low, 1, TStringType::stTrailByte},
    };
    for (const Case &c : cases) EXPECT_EQ(TCStrFunc::StrType(c.s, c.index), c.type) << Show(c.s) << " @" << c.index;
}

TEST(CStrFunc, CharacterAndCodeUnitCounting)
{
    // The six units form five characters: a, the pair, b, the lone high unit, c.
    const QString s = "a" + Pair + "b" + High + "c"; // units: a D83D DE00 b D83D c
    EXPECT_EQ(TCStrFunc::StrLength(s, TOperationType::otByte), 6);
    EXPECT_EQ(TCStrFunc::StrLength(s, TOperationType::otNormal), 5); // lone high is one character
    EXPECT_EQ(TCStrFunc::StrLength(QString(), TOperationType::otNormal), 0);

    struct Mid
    {
        int index, count;
        TOperationType op;
        QString want;
    };
    // The index and count are 1-based, in characters for otNormal and in units for otByte. For
    // example, {2,1,otByte} returns only unit 2, the high half, while {2,1,otNormal} returns the
    // whole pair; index 0 or count 0 gives an empty result.
    const Mid mids[] = {
        {2, 1, TOperationType::otNormal, Pair},
        {2, 2, TOperationType::otNormal, Pair + "b"},
        {5, 9, TOperationType::otNormal, "c"},
        {6, 1, TOperationType::otNormal, QString()},
        {0, 1, TOperationType::otNormal, QString()},
        {1, 0, TOperationType::otNormal, QString()},
        {2, 1, TOperationType::otByte, High},
        {5, 9, TOperationType::otByte, High + "c"},
        {7, 1, TOperationType::otByte, QString()},
        // A count past the end is clipped, whatever the sum of index and count.
        {2, INT_MAX, TOperationType::otNormal, Pair + "b" + High + "c"},
        {5, INT_MAX, TOperationType::otByte, High + "c"},
        {INT_MAX, INT_MAX, TOperationType::otNormal, QString()},
        {INT_MIN, INT_MAX, TOperationType::otNormal, QString()},
    };
    for (const Mid &m : mids)
        EXPECT_EQ(TCStrFunc::StrMid(s, m.index, m.count, m.op), m.want) << m.index << "," << m.count;

    EXPECT_EQ(TCStrFunc::StrLeft(s, 2, TOperationType::otNormal), "a" + Pair);
    // Two characters keep the whole pair, but two units split it after the high half.
    EXPECT_EQ(TCStrFunc::StrLeft(s, 2, TOperationType::otByte), "a" + High);
    EXPECT_EQ(TCStrFunc::StrLeft(s, 99, TOperationType::otNormal), s);
    EXPECT_EQ(TCStrFunc::StrLeft(s, 0, TOperationType::otNormal), QString());
    EXPECT_EQ(TCStrFunc::StrLeft(s, INT_MAX, TOperationType::otNormal), s);
    EXPECT_EQ(TCStrFunc::StrRight(s, INT_MAX, TOperationType::otNormal), s);
    // A negative count gives an empty result, just as a zero count does.
    EXPECT_EQ(TCStrFunc::StrRight(s, INT_MIN, TOperationType::otNormal), QString());
    // A start position far past the end finds nothing instead of wrapping.
    EXPECT_EQ(TCStrFunc::StrInStr(INT_MAX, s, "c", TOperationFrom::ofRight, TInStrOperation::ioNormal), 0);
    EXPECT_EQ(TCStrFunc::StrInStr(INT_MAX, s, "c", TOperationFrom::ofLeft, TInStrOperation::ioByte), 0);
    EXPECT_EQ(TCStrFunc::StrStretch(s, INT_MAX, TStretchStyle::ssFile), s);
    EXPECT_EQ(TCStrFunc::StrRight(s, 3, TOperationType::otNormal), "b" + High + "c");
    EXPECT_EQ(TCStrFunc::StrRight("x" + Pair, 1, TOperationType::otNormal), Pair);
    // One character from the right is the whole pair; one unit is only its low half.
    EXPECT_EQ(TCStrFunc::StrRight("x" + Pair, 1, TOperationType::otByte), Low);
    EXPECT_EQ(TCStrFunc::StrRight(s, 99, TOperationType::otByte), s);
    EXPECT_EQ(TCStrFunc::StrRight(QString(), 1, TOperationType::otByte), QString());

    // Character number <-> code-unit position.
    struct Pos
    {
        int index;
        TOperationType op;
        int want;
    };
    // With otByte, the index is a unit and the result is its character number: unit 3 (the low
    // half) belongs to character 2. With otNormal, the index is a character and the result is its
    // last unit: character 2 ends at unit 3. Too large an index clamps to the last character (5)
    // or the last unit (6).
    const Pos positions[] = {
        {1, TOperationType::otByte, 1},    {2, TOperationType::otByte, 2},
        {3, TOperationType::otByte, 2}, // the trail unit belongs to character 2
        {4, TOperationType::otByte, 3},    {99, TOperationType::otByte, 5},
        {1, TOperationType::otNormal, 1},  {2, TOperationType::otNormal, 3}, // last unit of the pair
        {3, TOperationType::otNormal, 4},  {99, TOperationType::otNormal, 6},
        {0, TOperationType::otNormal, -1},
    };
    for (const Pos &p : positions) EXPECT_EQ(TCStrFunc::StrPosition(s, p.index, p.op), p.want) << p.index;
    // An empty string has no position at all.
    EXPECT_EQ(TCStrFunc::StrPosition(QString(), 1, TOperationType::otByte), -1);
}

TEST(CStrFunc, StrInStrSearchesByCharactersOrUnits)
{
    // In characters, "ab" starting from 2 is found at character 4; in code units, the same search
    // is found at unit 5.
    const QString s = "ab" + Pair + "ab"; // chars: a b P a b; units: a b H L a b
    using F = TOperationFrom;
    using O = TInStrOperation;
    struct Case
    {
        int pos;
        QString sub;
        F from;
        O op;
        int want;
    };
    // With ofRight and ioNormal, position 1 starts at the last character (5) and position 2 at the
    // fourth. With ioStandard, the start is 6 - Position, so position 1 starts at unit 5 and the
    // backward search meets "b" at unit 2. A half surrogate matches only in ioStandard.
    const Case cases[] = {
        {1, "ab", F::ofLeft, O::ioNormal, 1},
        {2, "ab", F::ofLeft, O::ioNormal, 4},
        {1, "ab", F::ofLeft, O::ioStandard, 1},
        {2, "ab", F::ofLeft, O::ioStandard, 5},
        {1, Pair, F::ofLeft, O::ioNormal, 3},
        {1, High, F::ofLeft, O::ioNormal, 0}, // half a pair is not that character
        {1, High, F::ofLeft, O::ioStandard, 3},
        {1, Low, F::ofLeft, O::ioStandard, 4},
        {1, Low, F::ofLeft, O::ioByte, 0}, // never starts on a trail unit
        {5, "ab", F::ofLeft, O::ioNormal, 0},
        {1, "abc", F::ofLeft, O::ioNormal, 0}, // may not run past the end
        {1, "b", F::ofRight, O::ioNormal, 5},  // candidates from the last character
        {2, "b", F::ofRight, O::ioNormal, 2},
        {1, "b", F::ofRight, O::ioStandard, 2}, // code-unit start is L - Position
        {1, "a", F::ofRight, O::ioStandard, 5},
        {9, "a", F::ofRight, O::ioNormal, 0},
        {0, "a", F::ofLeft, O::ioNormal, 0},
        {1, "", F::ofLeft, O::ioNormal, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TCStrFunc::StrInStr(c.pos, s, c.sub, c.from, c.op), c.want)
            << c.pos << " " << Show(c.sub) << " " << int(c.from) << int(c.op);
    // An empty source string finds nothing.
    EXPECT_EQ(TCStrFunc::StrInStr(1, QString(), "a", F::ofLeft, O::ioNormal), 0);
}

TEST(CStrFunc, StrCountCountsTheFirstUnitOrCharacter)
{
    // Units: H L H L H x x L.
    const QString s = Pair + Pair + High + "xx" + Low;
    EXPECT_EQ(TCStrFunc::StrCount(s, Pair, TStrCountOperation::soNormal), 2);
    EXPECT_EQ(TCStrFunc::StrCount(s, High, TStrCountOperation::soNormal), 1);
    // In byte mode all three high units count, both pair halves and the lone one, while low units
    // never match; in standard mode all three low units count.
    EXPECT_EQ(TCStrFunc::StrCount(s, High, TStrCountOperation::soByte), 3);
    EXPECT_EQ(TCStrFunc::StrCount(s, Low, TStrCountOperation::soByte), 0);
    EXPECT_EQ(TCStrFunc::StrCount(s, Low, TStrCountOperation::soStandard), 3);
    // Only the first unit of the searched text is counted, so "xyz" counts the two x's; an empty
    // search text counts 0.
    EXPECT_EQ(TCStrFunc::StrCount(s, "xyz", TStrCountOperation::soStandard), 2);
    EXPECT_EQ(TCStrFunc::StrCount(s, "", TStrCountOperation::soStandard), 0);
    EXPECT_EQ(TCStrFunc::StrCount(QString(), "x", TStrCountOperation::soNormal), 0);
}

// coStandard changes only a-z and A-Z and leaves ß and à as they are; coSystem and coFileName use
// full Unicode mapping, so ß becomes SS, Σ becomes σ and full-width letters change case too.
TEST(CStrFunc, StrCaseStandardTouchesOnlyAsciiLetters)
{
    using C = TCaseOperation;
    struct Case
    {
        QString s;
        TCaseType type;
        C op;
        QString want;
    };
    const Case cases[] = {
        {W(u"straße àb"), TCaseType::ctUpper, C::coStandard, W(u"STRAßE àB")},
        {W(u"straße àb"), TCaseType::ctUpper, C::coSystem, W(u"STRASSE ÀB")},
        {W(u"straße àb"), TCaseType::ctUpper, C::coFileName, W(u"STRASSE ÀB")},
        {W(u"ÀBC"), TCaseType::ctLower, C::coStandard, W(u"Àbc")},
        {W(u"ÀBCΣ"), TCaseType::ctLower, C::coSystem, W(u"àbcσ")},
        {W(u"ａｂｃ"), TCaseType::ctUpper, C::coSystem, W(u"ＡＢＣ")},
        {QString(), TCaseType::ctUpper, C::coSystem, QString()},
    };
    for (const Case &c : cases) EXPECT_EQ(TCStrFunc::StrCase(c.s, c.type, c.op), c.want) << Show(c.s);
}

TEST(CStrFunc, AscChrAndFilters)
{
    EXPECT_EQ(TCStrFunc::StrAsc(QString()), 0);
    EXPECT_EQ(TCStrFunc::StrAsc("Ab"), 0x41);
    EXPECT_EQ(TCStrFunc::StrAsc(W(u"漢")), 0x6F22);
    // For a pair, the expected value is the high unit times 256 plus the low unit, kept to 16
    // bits.
    EXPECT_EQ(TCStrFunc::StrAsc(Pair), quint16(0xD83D * 256 + 0xDE00));
    EXPECT_EQ(TCStrFunc::StrChr(0x41), "A");
    // A value above 0xFF becomes two units, the high byte first.
    const QString two = TCStrFunc::StrChr(0x8281);
    ASSERT_EQ(two.size(), 2);
    EXPECT_EQ(two[0].unicode(), 0x82);
    EXPECT_EQ(two[1].unicode(), 0x81);

    // Each unit keeps only its low byte, with the two hex digits of that byte swapped: 0x41 gives
    // 0x14, and 0x3042 gives 0x24.
    const QString filtered = TCStrFunc::StrFilter(W(u"A\u3042"));
    ASSERT_EQ(filtered.size(), 2);
    EXPECT_EQ(filtered[0].unicode(), 0x14);
    EXPECT_EQ(filtered[1].unicode(), 0x24); // high byte dropped
    // The key is XORed into each unit: 0x41 ^ 0x20 gives 'a' and 0x62 ^ 0x20 gives 'B', so
    // applying the same key twice restores the text.
    EXPECT_EQ(TCStrFunc::StrFilterEx("Ab", 0x20), "aB");
    EXPECT_EQ(TCStrFunc::StrFilterEx(TCStrFunc::StrFilterEx(W(u"日本"), 0x5A), 0x5A), W(u"日本"));
    EXPECT_EQ(TCStrFunc::StrFilter(QString()), QString());
}

TEST(CStrFunc, RootsAndTrailingSeparatorWithBothDelimiters)
{
    using R = TRootType;
    struct Case
    {
        const char *path;
        QChar delim;
        R want;
    };
    // "?:\\" is also a local root, so the drive letter is not checked. A network root is
    // "\\\\server\\" or "\\\\server\\share\\" with the trailing delimiter; anything deeper or
    // without that delimiter is not a root, and a "C:\\" path checked with "/" is not one either.
    const Case cases[] = {
        {"", u'\\', R::rtNone},
        {"C:", u'\\', R::rtNone},
        {"C:\\", u'\\', R::rtLocalRoot},
        {"?:\\", u'\\', R::rtLocalRoot},
        {"C:\\a", u'\\', R::rtNone},
        {"\\\\server\\", u'\\', R::rtNetworkRoot},
        {"\\\\server\\share\\", u'\\', R::rtNetworkRoot},
        {"\\\\server\\share", u'\\', R::rtNone},
        {"\\\\server\\share\\dir\\", u'\\', R::rtNone},
        {"\\", u'\\', R::rtNone},
        {"/", u'/', R::rtLocalRoot},
        {"/home", u'/', R::rtNone},
        {"/home/", u'/', R::rtNone},
        {"//server/share/", u'/', R::rtNetworkRoot},
        {"C:\\", u'/', R::rtNone},
    };
    for (const Case &c : cases) EXPECT_EQ(TCStrFunc::StrIsRoot(QString::fromUtf8(c.path), c.delim), c.want) << c.path;

    using P = TPathSeparatorOperation;
    struct Sep
    {
        const char *path;
        P op;
        QChar delim;
        const char *want;
    };
    // poAdd appends the delimiter when it is missing, so an empty path becomes "\\". poSub removes
    // a trailing delimiter except from local and network roots, which keep theirs.
    const Sep seps[] = {
        {"", P::poAdd, u'\\', "\\"},
        {"C:", P::poAdd, u'\\', "C:\\"},
        {"C:\\", P::poAdd, u'\\', "C:\\"},
        {"C:\\", P::poSub, u'\\', "C:\\"},
        {"C:\\a\\", P::poSub, u'\\', "C:\\a"},
        {"\\\\server\\", P::poSub, u'\\', "\\\\server\\"},
        {"\\\\server\\share\\", P::poSub, u'\\', "\\\\server\\share\\"},
        {"\\\\server\\share\\d\\", P::poSub, u'\\', "\\\\server\\share\\d"},
        {"", P::poSub, u'\\', ""},
        {"/", P::poSub, u'/', "/"},
        {"/home/", P::poSub, u'/', "/home"},
        {"/home", P::poAdd, u'/', "/home/"},
    };
    for (const Sep &s : seps)
        EXPECT_EQ(TCStrFunc::StrPathSeparator(QString::fromUtf8(s.path), s.op, s.delim), QString::fromUtf8(s.want))
            << s.path;
    // The default delimiter is "/".
    EXPECT_EQ(TCStrFunc::StrPathSeparator("/a", P::poAdd), "/a/"); // default delimiter
}

TEST(CStrFunc, StrStretchCutsAsStyled)
{
    using S = TStretchStyle;
    const char *ado = "C:\\Program Files\\Common Files\\System\\ado\\msado15.dll";
    const char *adoSlash = "/Program Files/Common Files/System/ado/msado15.dll";
    struct Case
    {
        const char *s;
        int max;
        S style;
        QChar delim;
        const char *want;
    };
    // ado is 52 units long. With ssFile at 24, "C:\\...\\msado15.dll" is 18 units and adding
    // "Program Files\\" would make 32; at 40 that 32 fits and adding "Common Files\\" would make
    // 45. ssDrive keeps trailing folders instead: at 24, "C:\\...\\ado\\msado15.dll" is 22. When
    // even the 18-unit minimum exceeds max (17), the end is cut instead. Without a delimiter,
    // ssFile and unknown styles cut the end and ssDrive cuts the start; at max 3 or less no "..."
    // fits and the first max units are kept.
    const Case cases[] = {
        {ado, 24, S::ssFile, u'\\', "C:\\...\\msado15.dll"},
        {ado, 24, S::ssDrive, u'\\', "C:\\...\\ado\\msado15.dll"},
        {ado, 24, S::ssRight, u'\\', "C:\\Program Files\\Comm..."},
        {ado, 24, S::ssNone, u'\\', "C:\\Program Files\\Comm..."},
        {ado, 24, S::ssLeft, u'\\', "...ystem\\ado\\msado15.dll"},
        {ado, 40, S::ssFile, u'\\', "C:\\Program Files\\...\\msado15.dll"},
        {ado, 45, S::ssFile, u'\\', "C:\\Program Files\\Common Files\\...\\msado15.dll"},
        {ado, 40, S::ssDrive, u'\\', "C:\\...\\System\\ado\\msado15.dll"},
        {ado, 17, S::ssFile, u'\\', "C:\\Program Fil..."}, // F + "...\" + T too long
        {ado, 17, S::ssDrive, u'\\', "C:\\Program Fil..."},
        {ado, 0, S::ssFile, u'\\', ""},
        {ado, -5, S::ssFile, u'\\', ""},
        {ado, 3, S::ssLeft, u'\\', "C:\\"},
        {ado, 52, S::ssFile, u'\\', ado},
        {ado, 99, S::ssDrive, u'\\', ado},
        {"abcdefghij", 8, S::ssRight, u'\\', "abcde..."},
        {"abcdefghij", 8, S::ssLeft, u'\\', "...fghij"},
        {"abcdefghij", 8, S::ssFile, u'\\', "abcde..."},
        {"abcdefghij", 8, S::ssDrive, u'\\', "...fghij"},
        {"abcdefghij", 8, S(7), u'\\', "abcde..."}, // outside the enumeration
        {"ab", 1, S::ssRight, u'\\', "a"},
        {"C:\\LongFolderName", 10, S::ssFile, u'\\', "C:\\Long..."},
        {"C:\\LongFolderName", 10, S::ssDrive, u'\\', "C:\\Long..."},
        {"C:\\LongFolderName\\", 10, S::ssDrive, u'\\', "C:\\Long..."},
        {"\\\\server\\share\\dir\\file.txt", 24, S::ssFile, u'\\', "\\\\server\\...\\file.txt"},
        {"\\\\server\\share\\dir\\file.txt", 25, S::ssDrive, u'\\', "\\\\server\\...\\dir\\file.txt"},
        {"\\\\server\\share\\dir\\sub\\", 22, S::ssFile, u'\\', "\\\\server\\...\\sub\\"},
        {"\\\\server\\share\\dir\\sub\\", 22, S::ssDrive, u'\\', "\\\\server\\...\\dir\\sub\\"},
        {adoSlash, 24, S::ssFile, u'/', "/.../msado15.dll"},
        {adoSlash, 24, S::ssDrive, u'/', "/.../ado/msado15.dll"},
        {adoSlash, 33, S::ssFile, u'/', "/Program Files/.../msado15.dll"},
        {adoSlash, 24, S::ssDrive, u'\\', "...ystem/ado/msado15.dll"}, // no "\": left cut
        {"/home/user/Documents/report.txt", 20, S::ssDrive, TCStrFunc::DefaultDelimiter, "/.../report.txt"},
    };
    for (const Case &c : cases) {
        const QString got = TCStrFunc::StrStretch(QString::fromUtf8(c.s), c.max, c.style, c.delim);
        EXPECT_EQ(got, QString::fromUtf8(c.want)) << c.s << " max " << c.max << " style " << int(c.style);
        // Every result must fit max; the check is skipped for a negative max.
        if (c.max >= 0) {
            EXPECT_LE(got.size(), c.max);
        }
    }
    // "/.../dddd/e" is 11 units; adding "ccc/" would make 15, which exceeds 12.
    EXPECT_EQ(TCStrFunc::StrStretch("/a/bb/ccc/dddd/e", 12, S::ssDrive), "/.../dddd/e");
}

TEST(CStrFunc, StrStretchNeverSplitsASurrogatePair)
{
    // The pairs occupy units 5-6 and 11-12.
    const QString s = "abcd" + Pair + "efgh" + Pair + "ijkl"; // 16 units
    // Right cut: the kept head would end on the high surrogate.
    EXPECT_EQ(TCStrFunc::StrStretch(s, 8, TStretchStyle::ssRight), "abcd...");
    // At 8, five units would remain before "...", ending on the high half, so that half is dropped
    // and the result is 7 units; at 9 the whole pair fits.
    EXPECT_EQ(TCStrFunc::StrStretch(s, 9, TStretchStyle::ssRight), "abcd" + Pair + "...");
    // Left cut: the kept tail would begin with the low surrogate.
    EXPECT_EQ(TCStrFunc::StrStretch(s, 8, TStretchStyle::ssLeft), "...ijkl");
    // At 8, the five kept tail units would start with the low half, so that half is dropped.
    EXPECT_EQ(TCStrFunc::StrStretch(s, 9, TStretchStyle::ssLeft), "..." + Pair + "ijkl");
}

TEST(CStrFunc, BinaryAndHexText)
{
    struct Case
    {
        quint32 v;
        int digits;
        bool zero;
        bool hex;
        const char *want;
    };
    // The digit count caps the width: only the lowest digits are kept (6 is 110, giving "10";
    // 0x1234 gives "34"), and 0 or a negative count gives an empty result. Without zero-fill there
    // is no padding, except that the value 0 still fills all digits with zeros.
    const Case cases[] = {
        {0, 8, false, false, "00000000"},
        {0, 8, true, false, "00000000"},
        {5, 8, false, false, "101"},
        {5, 8, true, false, "00000101"},
        {0xFFFFFFFF, 40, true, false, "11111111111111111111111111111111"},
        {6, 2, true, false, "10"}, // only the lowest bits
        {1, 0, true, false, ""},
        {255, 4, false, true, "FF"},
        {255, 4, true, true, "00FF"},
        {0xABCDEF12, 12, true, true, "ABCDEF12"},
        {0, 3, false, true, "000"},
        {0x1234, 2, true, true, "34"},
        {1, -1, true, true, ""},
    };
    for (const Case &c : cases) {
        const QString got = c.hex ? TCStrFunc::StrHex(c.v, c.digits, c.zero) : TCStrFunc::StrBin(c.v, c.digits, c.zero);
        EXPECT_EQ(got, QString::fromUtf8(c.want)) << c.v << " " << c.digits;
    }

    struct Val
    {
        QString s;
        bool hex;
        bool ok;
        quint32 want;
    };
    // Parsing stops at the first invalid unit and fails only if no digit was read, leaving out as
    // 0. At most 32 binary or 8 hex units are read, and text is upper-cased first, which is how
    // the one-unit ligature turns into two digits.
    const Val vals[] = {
        {"1011x1", false, true, 11},
        {"x", false, false, 0},
        {"", false, false, 0},
        {QString(40, u'1'), false, true, 0xFFFFFFFF}, // first 32 units only
        {"ff", true, true, 255},
        {"12345678FF", true, true, 0x12345678}, // first 8 units only
        {"7g", true, true, 7},
        {"g7", true, false, 0},
        {W(u"\uFB00"), true, true, 0xFF}, // the "ff" ligature upper-cases to "FF"
    };
    for (const Val &v : vals) {
        quint32 out = 99;
        const bool ok = v.hex ? TCStrFunc::StrHexValBuffer(v.s, out) : TCStrFunc::StrBinValBuffer(v.s, out);
        EXPECT_EQ(ok, v.ok) << Show(v.s);
        EXPECT_EQ(out, v.want) << Show(v.s);
        EXPECT_EQ(v.hex ? TCStrFunc::StrHexVal(v.s) : TCStrFunc::StrBinVal(v.s), v.want);
    }
}

TEST(CStrFunc, DecimalSizeText)
{
    const QString byteUnit = W(u"ﾊﾞｲﾄ");
    struct Case
    {
        qint64 bytes;
        TDecimalType type;
        QString text;
    };
    // Bytes are shown as they are only up to 999. Beyond that the value is divided by 1024 per
    // unit step and cut, not rounded, to three digits: 1000/1024 = 0.976 gives "0.97", 157286/1024
    // = 153.6 gives "153", and 1000000 bytes is already past 999 KB, so 0.953 gives "0.95MB".
    const Case cases[] = {
        {0, TDecimalType::dtByte, "0" + byteUnit},
        {999, TDecimalType::dtByte, "999" + byteUnit},
        {1000, TDecimalType::dtKByte, "0.97KB"},
        {1023, TDecimalType::dtKByte, "0.99KB"},
        {1536, TDecimalType::dtKByte, "1.50KB"},
        {1100, TDecimalType::dtKByte, "1.07KB"},
        {15900, TDecimalType::dtKByte, "15.5KB"},
        {157286, TDecimalType::dtKByte, "153KB"},
        {999999, TDecimalType::dtKByte, "976KB"},
        {1000000, TDecimalType::dtMByte, "0.95MB"},
        {qint64(1) << 20, TDecimalType::dtMByte, "1.00MB"},
        {qint64(5) << 30, TDecimalType::dtGByte, "5.00GB"},
        {1000000000000LL, TDecimalType::dtTByte, "0.90TB"},
        {(qint64(3) << 40) + (qint64(1) << 39), TDecimalType::dtTByte, "3.50TB"},
    };
    for (const Case &c : cases) {
        TDecimalType type = TDecimalType::dtError;
        TCStrFunc::StrDecimalEx(TCurrency::FromInt(c.bytes), type);
        EXPECT_EQ(type, c.type) << c.bytes;
        EXPECT_EQ(TCStrFunc::StrDecimal(TCurrency::FromInt(c.bytes)), c.text) << c.bytes;
    }
    TDecimalType type = TDecimalType::dtByte;
    // A negative size gives an empty text and sets the type to dtError.
    EXPECT_EQ(TCStrFunc::StrDecimalEx(TCurrency::FromInt(-1), type), QString());
    EXPECT_EQ(type, TDecimalType::dtError);
    EXPECT_EQ(TCStrFunc::StrDecimal(TCurrency::FromRaw(-1)), QString());
    // 999.5 bytes is already past 999, so it is shown in KB: 999.5/1024 = 0.976 gives "0.97".
    EXPECT_EQ(TCStrFunc::StrDecimal(TCurrency::FromRaw(9995000)), "0.97KB"); // 999.5 bytes
}

TEST(CStrFunc, StrGetPathNameGivesTheStoredNames)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    // The canonical path keeps any symlink in the temporary location out of the compared strings.
    const QString base = QDir(tmp.path()).canonicalPath();
    ASSERT_TRUE(QDir(base).mkpath("Sub Dir/Inner"));
    QFile f(base + "/Sub Dir/Inner/File.TXT");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();

    using T = TPathTypeOperation;
    const QString want = base + "/Sub Dir/Inner/File.TXT";
    // Each component is matched without regard to case and returned in its stored spelling;
    // toShortName gives the same result here.
    EXPECT_EQ(TCStrFunc::StrGetPathName(base + "/sub dir/INNER/file.txt", T::toLongName), want);
    EXPECT_EQ(TCStrFunc::StrGetPathName(base + "/sub dir/INNER/file.txt", T::toShortName), want);
    // Doubled and trailing separators are dropped from the result.
    EXPECT_EQ(TCStrFunc::StrGetPathName(base + "//Sub Dir/Inner/", T::toLongName), base + "/Sub Dir/Inner");
    // A missing component, a relative path or an empty path gives an empty result.
    EXPECT_EQ(TCStrFunc::StrGetPathName(base + "/Sub Dir/missing", T::toLongName), QString());
    EXPECT_EQ(TCStrFunc::StrGetPathName("/", T::toLongName), "/");
    EXPECT_EQ(TCStrFunc::StrGetPathName("relative/path", T::toLongName), QString());
    EXPECT_EQ(TCStrFunc::StrGetPathName(QString(), T::toLongName), QString());
}
