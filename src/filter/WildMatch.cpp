/*
 * Compiles a ";"-separated find condition into patterns and tests names against them, ignoring
 * ASCII case. SplitText cuts the condition; the TWildMatchList constructor upper-cases each piece
 * and sorts it into one of three kinds: a plain word found by substring search, a pattern with "*"
 * but no "?" split into parts that are matched as prefix, suffix and ordered middle, or a pattern
 * with "?" handed to WildMatch. Match upper-cases the name as it reads it, and MatchUpper takes a
 * name that is already upper-cased. WildMatchList keeps the last compiled condition for each
 * thread, so a run of names with one condition compiles it only once.
 */
#include "filter/WildMatch.h"

#include <algorithm>

QStringList SplitText(const QString &text, QChar delimiter)
{
    QStringList parts;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == delimiter) {
            parts.append(text.mid(start, i - start));
            start = i + 1;
        }
    }
    // The text after the last delimiter is added only when it is not empty, so a trailing ";" adds
    // nothing. "A;;B" still keeps its empty middle piece.
    if (start < text.size()) parts.append(text.mid(start));
    return parts;
}

bool WildMatch(std::u16string_view pattern, std::u16string_view name)
{
    // Greedy with one back-up point: the latest "*" takes one more unit
    // whenever the rest fails. Same answers as trying every split, without
    // the exponential cost.
    size_t p = 0, n = 0;
    // starP at npos means no "*" has been seen yet, so the first mismatch fails at once.
    size_t starP = std::u16string_view::npos, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == u'?' || pattern[p] == name[n])) {
            ++p;
            ++n;
        } else if (p < pattern.size() && pattern[p] == u'*') {
            starP = p++;
            starN = n;
        } else if (starP != std::u16string_view::npos) {
            // Back-up step, for example "*.TXT" against "A.TXT": "." fails against "A", so the
            // star takes "A", and matching goes on from n = 1 with p just after the star.
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == u'*') ++p;
    return p == pattern.size();
}

namespace {

std::u16string Upper(const QString &s)
{
    // QString stores UTF-16, so its units are read directly as char16_t.
    std::u16string out(reinterpret_cast<const char16_t *>(s.utf16()), size_t(s.size()));
    for (char16_t &c : out) c = WildUpper(c);
    return out;
}

// Substring search of an upper-cased word in a name that is upper-cased
// unit by unit as it is read.
bool ContainsUpper(std::u16string_view name, std::u16string_view word, bool nameIsUpper)
{
    // An empty word is found in every name, and a word longer than the name is never found.
    if (word.empty()) return true;
    if (word.size() > name.size()) return false;
    const char16_t first = word[0];
    const size_t last = name.size() - word.size();
    for (size_t i = 0; i <= last; ++i) {
        // MatchUpper passes true here and skips the per-unit upper-casing; Match passes false.
        const char16_t c = nameIsUpper ? name[i] : WildUpper(name[i]);
        if (c != first) continue;
        size_t k = 1;
        if (nameIsUpper) {
            while (k < word.size() && name[i + k] == word[k]) ++k;
        } else {
            while (k < word.size() && WildUpper(name[i + k]) == word[k]) ++k;
        }
        if (k == word.size()) return true;
    }
    return false;
}

} // namespace

TWildMatchList::TWildMatchList(const QString &condition)
{
    const QStringList parts = SplitText(condition);
    for (const QString &part : parts) {
        TPattern pattern;
        std::u16string upper = Upper(part);
        // A piece is plain only if it has neither "*" nor "?".
        pattern.plain = upper.find_first_of(u"*?") == std::u16string::npos;
        if (pattern.plain) {
            pattern.literal = upper;
            // Plain patterns are tested through literal; text keeps the star-wrapped form.
            pattern.text = u"*" + upper + u"*";
        } else {
            pattern.text = std::move(upper);
            if (pattern.text.find(u'?') == std::u16string::npos) {
                // For example, "*.TXT" gives the parts {"", ".TXT"}, and "A**B" gives {"A", "",
                // "B"}, whose empty middle part MatchPieces skips.
                pattern.pieces = true;
                size_t from = 0;
                while (true) {
                    const size_t star = pattern.text.find(u'*', from);
                    pattern.parts.push_back(
                        pattern.text.substr(from, star == std::u16string::npos ? star : star - from));
                    if (star == std::u16string::npos) break;
                    from = star + 1;
                }
            }
        }
        FPatterns.push_back(std::move(pattern));
    }
    // The ";" test keeps "abc;" from counting as a plain word, even though it compiles to the
    // single pattern "ABC".
    if (FPatterns.size() == 1 && FPatterns[0].plain && !condition.contains(QLatin1Char(';')))
        FPlainWord = FPatterns[0].literal;
}

bool TWildMatchList::MatchPieces(const TPattern &pattern, std::u16string_view name)
{
    // The pattern holds at least one "*", so there are two parts or more.
    const std::u16string &first = pattern.parts.front();
    const std::u16string &last = pattern.parts.back();
    // For example, "A*A" against "A" fails here, because the two ends need 2 units while the name
    // has 1.
    if (name.size() < first.size() + last.size()) return false;
    if (name.substr(0, first.size()) != first) return false;
    if (name.substr(name.size() - last.size()) != last) return false;
    // The middle parts, leftmost first, between the two ends.
    std::u16string_view rest = name.substr(first.size(), name.size() - first.size() - last.size());
    for (size_t i = 1; i + 1 < pattern.parts.size(); ++i) {
        const std::u16string &part = pattern.parts[i];
        if (part.empty()) continue;
        // Taking the leftmost hit of each middle part leaves the most room for the parts that
        // follow.
        const size_t at = rest.find(part);
        if (at == std::u16string_view::npos) return false;
        rest.remove_prefix(at + part.size());
    }
    return true;
}

bool TWildMatchList::MatchUpper(std::u16string_view name) const
{
    for (const TPattern &pattern : FPatterns) {
        if (pattern.plain    ? ContainsUpper(name, pattern.literal, true)
            : pattern.pieces ? MatchPieces(pattern, name)
                             : WildMatch(pattern.text, name))
            return true;
    }
    return false;
}

bool TWildMatchList::Match(std::u16string_view name) const
{
    // Plain words need no copy; a wildcard pattern gets the upper-cased name
    // in a buffer on the stack for names of ordinary length.
    char16_t local[512];
    std::u16string heap;
    std::u16string_view upper;
    bool haveUpper = false;
    for (const TPattern &pattern : FPatterns) {
        if (pattern.plain) {
            if (ContainsUpper(name, pattern.literal, false)) return true;
            continue;
        }
        if (!haveUpper) {
            char16_t *out = local;
            // Names longer than the 512-unit stack buffer are upper-cased into the heap string
            // instead.
            if (name.size() > std::size(local)) {
                heap.resize(name.size());
                out = heap.data();
            }
            // The upper-casing is done at most once per call and shared by every wildcard pattern
            // that follows.
            for (size_t i = 0; i < name.size(); ++i) out[i] = WildUpper(name[i]);
            upper = std::u16string_view(out, name.size());
            haveUpper = true;
        }
        if (pattern.pieces ? MatchPieces(pattern, upper) : WildMatch(pattern.text, upper)) return true;
    }
    return false;
}

bool WildMatchList(const QString &condition, const QString &name)
{
    // Called name after name with one condition: it is compiled once.
    thread_local QString lastCondition;
    thread_local TWildMatchList lastMatcher;
    // On the first call lastCondition is still null, so isNull forces a compile even for an empty
    // condition. Afterwards it is stored non-null, and a null condition compares equal to "" and
    // reuses the compiled matcher.
    if (condition != lastCondition || lastCondition.isNull()) {
        lastMatcher = TWildMatchList(condition);
        lastCondition = condition.isNull() ? QStringLiteral("") : condition;
    }
    return lastMatcher.Match(name);
}
