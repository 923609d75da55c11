#pragma once
// The wildcard matcher of the find bar, the filter list and the file search.
//
// A condition is a list of patterns separated by ";". Case is ignored for
// the ASCII letters only (a full-width or accented letter must match as it
// is). A piece before a ";" is a pattern even when empty; the text after the
// last ";" is one only when it is not empty. A pattern without "*" and "?"
// matches names that contain it anywhere (so an empty pattern matches every
// name). "*" matches any run of code units, "?" exactly one; everything
// else one equal unit. The whole name must match.
//
// Thread-safe: a compiled TWildMatchList is read-only once made.

#include <QString>
#include <QStringList>

#include <string_view>
#include <vector>

// The ASCII-only upper case of a code unit.
inline char16_t WildUpper(char16_t c)
{
    return (c >= u'a' && c <= u'z') ? char16_t(c - 32) : c;
}

// "A;B;" -> {"A", "B"}; ";B" -> {"", "B"}; "" -> {}.
QStringList SplitText(const QString &text, QChar delimiter = QLatin1Char(';'));

// One pattern against a name, both already upper-cased the ASCII way.
bool WildMatch(std::u16string_view pattern, std::u16string_view name);

// The condition, compiled once for many names.
class TWildMatchList
{
public:
    TWildMatchList() = default;
    explicit TWildMatchList(const QString &condition);

    // Any pattern matches the name (upper-cased here, without allocation).
    bool Match(std::u16string_view name) const;
    bool Match(const QString &name) const
    {
        return Match(std::u16string_view(reinterpret_cast<const char16_t *>(name.utf16()), size_t(name.size())));
    }
    // The same for a name already upper-cased the ASCII way.
    bool MatchUpper(std::u16string_view upperName) const;

    bool IsEmpty() const { return FPatterns.empty(); }
    // The single plain word (no "*", "?" or ";"), upper-cased; empty when
    // the condition is anything else.
    const std::u16string &PlainWord() const { return FPlainWord; }

private:
    struct TPattern
    {
        std::u16string text;    // upper-cased, with the implied "*" around plain words
        std::u16string literal; // plain word without its stars: a substring search
        bool plain = false;
        // Without "?", the pieces between the stars: the first must start
        // the name, the last end it, the others follow in order between.
        bool pieces = false;
        std::vector<std::u16string> parts;
    };
    static bool MatchPieces(const TPattern &pattern, std::u16string_view upperName);
    std::vector<TPattern> FPatterns;
    std::u16string FPlainWord;
};

// WildMatchList(condition, name) of the file list's filter and highlight.
bool WildMatchList(const QString &condition, const QString &name);
