#include "util/NaturalCompare.h"
#include "util/PathText.h"

#include <QString>
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

TEST(NaturalCompare, OrdersNamesTheWayPeopleRead)
{
    struct Case
    {
        const char *a, *b;
        int sign;
    };
    const Case cases[] = {
        {"file2", "file10", -1}, {"file10", "file2", 1},
        {"File2", "file10", -1}, {"abc", "ABD", -1},
        {"a", "a", 0},           {"a", "ab", -1},
        {"x9y", "x09z", -1},     {"007", "7", 1}, // equal value: more leading zeros last
        {"A", "a", -1},                           // equal ignoring case: decided, not equal
        {"", "a", -1},           {"99999999999999999999", "100000000000000000000", -1}, // beyond 64 bits
    };
    for (const Case &c : cases) {
        const int r = NaturalCompare(QString::fromUtf8(c.a), QString::fromUtf8(c.b));
        EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a << " vs " << c.b;
    }
}

// Accented letters sit beside their base letter, case and width aside;
// kana and kanji come after Latin, katakana beside hiragana.
TEST(NaturalCompare, AccentedAndJapaneseNamesInTheDesktopOrder)
{
    const std::vector<const char16_t *> order = {u"apple",  u"arger",  u"Ärger",  u"ärger",    u"Äussere", u"banana",
                                                 u"café",   u"Cafe2",  u"cafe10", u"Éclair",   u"eclairs", u"linkdir",
                                                 u"ñandú",  u"Nandus", u"Straße", u"strasse1", u"ｚ",      u"zz.tar.gz",
                                                 u"ｚｚｚ", u"かめ",   u"カメラ", u"きのこ",   u"写真_2",  u"写真_10"};
    std::vector<QString> names;
    for (const char16_t *n : order) names.push_back(QString::fromUtf16(n));
    std::vector<QString> sorted = names;
    std::reverse(sorted.begin(), sorted.end());
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const QString &a, const QString &b) { return NaturalCompare(a, b) < 0; });
    for (size_t i = 0; i < names.size(); ++i) EXPECT_EQ(sorted[i], names[i]) << "at " << i;
    // A name decomposed the macOS way sorts as its composed twin would.
    EXPECT_LT(NaturalCompare(u"Café-a", u"Café-b"), 0);
    EXPECT_LT(NaturalCompare(u"Café-a", u"Café-b"), 0);
}

namespace {

int Sign(int r)
{
    return (r > 0) - (r < 0);
}

// The fast forms must give exactly the order of NaturalCompare, or a sorted
// list and a lookup through the namespace would disagree.
int CompareThroughKeys(const QString &a, const QString &b)
{
    const QByteArray ua = a.toUtf8(), ub = b.toUtf8();
    const bool asciiA = IsAsciiName(ua.constData(), ua.size());
    const bool asciiB = IsAsciiName(ub.constData(), ub.size());
    if (asciiA && asciiB) return NaturalCompareAscii(ua.constData(), ua.size(), ub.constData(), ub.size());
    int r;
    if (asciiA) r = NaturalComparePrimary(QLatin1StringView(ua), NaturalFoldKey(b));
    else if (asciiB) r = -NaturalComparePrimary(QLatin1StringView(ub), NaturalFoldKey(a));
    else r = NaturalComparePrimary(NaturalFoldKey(a), NaturalFoldKey(b));
    return r != 0 ? r : NaturalCompare(a, b);
}

// The byte keys of the file list's sort, with the plain compare for ties.
int CompareThroughByteKeys(const QString &a, const QString &b)
{
    std::string ka, kb;
    const QByteArray ua = a.toUtf8();
    if (IsAsciiName(ua.constData(), ua.size())) NaturalAppendKeyAscii(ua.constData(), ua.size(), ka);
    else NaturalAppendKey(a, ka);
    const QByteArray ub = b.toUtf8();
    NaturalAppendKeyBytes(ub.constData(), ub.size(), kb);
    const int r = NaturalCompareKeys(ka.data(), qsizetype(ka.size()), kb.data(), qsizetype(kb.size()));
    return r != 0 ? r : NaturalCompare(a, b);
}

} // namespace

TEST(NaturalCompare, FastFormsAgreeWithThePlainCompare)
{
    // Pieces chosen to hit digits with leading zeros, case pairs, non-ASCII
    // case pairs, a character that folds to ASCII (Kelvin sign) and
    // characters outside the basic plane.
    const char16_t *pieces[] = {u"a",
                                u"A",
                                u"b",
                                u"Z",
                                u"0",
                                u"00",
                                u"1",
                                u"9",
                                u"10",
                                u"007",
                                u".",
                                u"_",
                                u" ",
                                u"é",
                                u"É",
                                u"ß",
                                u"ファイル",
                                u"\u212A",
                                u"k",
                                u"K",
                                u"\U0001F600",
                                u"Ω",
                                u"ω",
                                u"ｚ",
                                u"~",
                                u"/",
                                u":",
                                u"\u07FF",
                                u"\u0800",
                                u"\uFFFD",
                                u"Report Final ",
                                u"IMG_0000",
                                u"Zebra.TXT-",
                                u"e\u0301",
                                u"ガ",
                                u"か"};
    const int np = int(std::size(pieces));
    quint32 seed = 12345;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) & 0x7FFF;
    };
    std::vector<QString> names;
    for (int n = 0; n < 600; ++n) {
        QString s;
        const int len = int(next() % 5);
        for (int k = 0; k < len; ++k) s += QString::fromUtf16(pieces[next() % np]);
        names.push_back(s);
    }
    for (size_t i = 0; i < names.size(); ++i) {
        for (size_t j = i; j < names.size(); j += 1 + (i % 3)) {
            const int want = Sign(NaturalCompare(names[i], names[j]));
            ASSERT_EQ(Sign(CompareThroughKeys(names[i], names[j])), want)
                << names[i].toStdString() << " vs " << names[j].toStdString();
            ASSERT_EQ(Sign(CompareThroughKeys(names[j], names[i])), -want);
            ASSERT_EQ(Sign(CompareThroughByteKeys(names[i], names[j])), want)
                << names[i].toStdString() << " vs " << names[j].toStdString();
            ASSERT_EQ(Sign(CompareThroughByteKeys(names[j], names[i])), -want);
        }
    }
}

TEST(NaturalCompare, KeyOfRawBytesIsTheKeyOfTheirText)
{
    // Names as the file system gives them, valid UTF-8 or not: the key made
    // from the bytes is the key of the decoded text.
    const QByteArray names[] = {
        "IMG_000123.jpg",
        "Report 12 final.pdf",
        "\xE5\x86\x99\xE7\x9C\x9F_0042.jpg", // 写真_0042.jpg
        "\xC3\x89"
        "cole 7", // École 7
        "Stra\xC3\x9F"
        "e", // Straße (expands)
        "1\xCC\x81"
        "2",                        // a combining mark inside a run of digits
        "\xEF\xBC\x9A\xEF\xBD\x9A", // full-width ：ｚ
        "\xF0\x9F\x98\x80 smile",   // outside the basic plane
        "bad\xFF"
        "byte",                   // not UTF-8
        "cut\xE3\x81",            // a sequence cut short
        "\xC0\xAF overlong",      // an overlong form
        "\xED\xA0\x80 surrogate", // an encoded surrogate
        "\x80\x80\x80",
        "007\xE3\x82\xAB\xE3\x83\xA1\xE3\x83\xA9 10", // 007カメラ 10
        "v000000000000000001234567890123456789x.txt", // long runs of zeros and digits
        "00000000",
        "a1234567812345678",
        "0000000012345678\xC3\xA9",
    };
    for (const QByteArray &name : names) {
        std::string fromBytes = "prefix", fromText = "prefix";
        NaturalAppendKeyBytes(name.constData(), name.size(), fromBytes);
        NaturalAppendKey(DecodeFileName(name), fromText);
        EXPECT_EQ(fromBytes, fromText) << name.toHex().constData();
    }
}

TEST(NaturalCompare, AsciiTest)
{
    EXPECT_TRUE(IsAsciiName("plain-name_0123456789.txt", 25));
    EXPECT_FALSE(IsAsciiName("long-name-with-\xC3\xA9", 17));
    EXPECT_FALSE(IsAsciiName("\xFF", 1));
    EXPECT_TRUE(IsAsciiName("", 0));
}
