// The wildcard matcher of the find bar: a table of conditions and names.

#include "filter/WildMatch.h"

#include <gtest/gtest.h>

namespace {

struct TCase
{
    const char16_t *condition;
    const char16_t *name;
    bool match;
};

const TCase kCases[] = {
    // A plain word matches anywhere, ASCII letters in any case.
    {u"txt", u"readme.txt", true},
    {u"txt", u"TXTfile", true},
    {u"TxT", u"a.tXt.bak", true},
    {u"txt", u"tx t", false},
    // Wildcards match the whole name.
    {u"*.txt", u"a.txt", true},
    {u"*.txt", u"a.txt.bak", false},
    {u"*.txt;*.log", u"x.LOG", true},
    {u"*.txt;*.log", u"x.doc", false},
    // The empty-pattern rule: a trailing ";" adds nothing, a leading one
    // adds an empty pattern, which matches every name.
    {u"*.txt;", u"x.doc", false},
    {u"*.txt;", u"x.txt", true},
    {u";*.txt", u"x.doc", true},
    {u"a;;b", u"zzz", true},
    {u"", u"anything", false},
    {u";", u"anything", true},
    // "?" is exactly one unit.
    {u"a?c", u"ABC", true},
    {u"a?c", u"ABCD", false},
    {u"a?c", u"AC", false},
    {u"?", u"", false},
    {u"a*", u"Apple", true},
    {u"a*", u"banana", false},
    {u"*", u"", true},
    {u"**a**", u"xAx", true},
    {u"*a*b*c", u"aXbXbXc", true},
    {u"*a*b*c", u"aXbXbXcX", false},
    // Backtracking over several stars.
    {u"*ab*ab", u"abXabab", true},
    {u"*aab", u"aaaab", true},
    // Only ASCII letters change case: full-width and accented letters
    // compare as they are, and no kana or kanji equals an ASCII letter.
    {u"\uFF41", u"\uFF21", false},
    {u"\uFF41", u"x\uFF41y", true},
    {u"\u00E9", u"\u00C9", false},
    {u"a", u"\u3042", false},
    {u"*.TXT", u"\u65E5\u672C.txt", true},
    // Surrogate pairs are two units: "?" takes one, "??" takes the pair.
    {u"??", u"\U0001F600", true},
    {u"?", u"\U0001F600", false},
    // Names longer than the stack buffer of the matcher.
    {u"*z", nullptr, true},
};

} // namespace

TEST(WildMatch, Table)
{
    for (const TCase &c : kCases) {
        const QString condition = QString::fromUtf16(c.condition);
        const QString name = c.name ? QString::fromUtf16(c.name) : QString(2000, QLatin1Char('a')) + QLatin1Char('z');
        EXPECT_EQ(WildMatchList(condition, name), c.match)
            << "condition '" << condition.toStdString() << "' name '" << name.left(40).toStdString() << "'";
        // The pre-upper-cased form of the file list's cache agrees.
        std::u16string upper(reinterpret_cast<const char16_t *>(name.utf16()), size_t(name.size()));
        for (char16_t &u : upper) u = WildUpper(u);
        EXPECT_EQ(TWildMatchList(condition).MatchUpper(upper), c.match) << condition.toStdString();
    }
}

TEST(WildMatch, SplitText)
{
    EXPECT_EQ(SplitText(QStringLiteral("a;b;")), QStringList({"a", "b"}));
    EXPECT_EQ(SplitText(QStringLiteral(";b")), QStringList({"", "b"}));
    EXPECT_EQ(SplitText(QStringLiteral(";;")), QStringList({"", ""}));
    EXPECT_TRUE(SplitText(QString()).isEmpty());
}

TEST(WildMatch, PlainWordOnlyForOneWord)
{
    EXPECT_EQ(TWildMatchList(QStringLiteral("rep")).PlainWord(), u"REP");
    EXPECT_TRUE(TWildMatchList(QStringLiteral("rep;")).PlainWord().empty());
    EXPECT_TRUE(TWildMatchList(QStringLiteral("r*p")).PlainWord().empty());
    EXPECT_TRUE(TWildMatchList(QStringLiteral("a;b")).PlainWord().empty());
}

// Many stars against a long name that does not match end quickly (the
// single back-up point keeps the work linear in practice).
TEST(WildMatch, ManyStarsDoNotExplode)
{
    const QString name = QString(300, QLatin1Char('a'));
    EXPECT_FALSE(WildMatchList(QStringLiteral("*a*a*a*a*a*a*a*a*a*a*a*a*b"), name));
}

namespace {

// The rule as stated: at the end of the pattern the name must be at its
// end; "*" matches nothing first, else one more unit; "?" one unit.
bool Reference(const char16_t *p, const char16_t *pe, const char16_t *n, const char16_t *ne)
{
    if (p == pe) return n == ne;
    if (*p == u'*') return Reference(p + 1, pe, n, ne) || (n != ne && Reference(p, pe, n + 1, ne));
    if (n == ne) return false;
    if (*p == u'?' || *p == *n) return Reference(p + 1, pe, n + 1, ne);
    return false;
}

bool ReferenceList(const QString &condition, const QString &name)
{
    const QString upperName = name.toUpper(); // the alphabet below is ASCII
    for (QString pattern : SplitText(condition.toUpper())) {
        if (!pattern.contains(QLatin1Char('*')) && !pattern.contains(QLatin1Char('?')))
            pattern = QLatin1Char('*') + pattern + QLatin1Char('*');
        const auto *p = reinterpret_cast<const char16_t *>(pattern.utf16());
        const auto *n = reinterpret_cast<const char16_t *>(upperName.utf16());
        if (Reference(p, p + pattern.size(), n, n + upperName.size())) return true;
    }
    return false;
}

} // namespace

// Random conditions and names over a small alphabet agree with the rule
// taken literally (the fast paths: plain words, pieces between stars,
// the single back-up point).
TEST(WildMatch, AgreesWithTheRuleTakenLiterally)
{
    uint32_t seed = 12345;
    auto next = [&] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7fff; };
    const char patternUnits[] = "ab*?;A";
    const char nameUnits[] = "abAB";
    for (int i = 0; i < 20000; ++i) {
        QString condition, name;
        for (int k = int(next() % 7); k > 0; --k) condition += QLatin1Char(patternUnits[next() % 6]);
        for (int k = int(next() % 8); k > 0; --k) name += QLatin1Char(nameUnits[next() % 4]);
        ASSERT_EQ(WildMatchList(condition, name), ReferenceList(condition, name))
            << "condition '" << condition.toStdString() << "' name '" << name.toStdString() << "'";
    }
}
