#include "util/NaturalCompare.h"

#include "util/PathText.h"

#include <QVarLengthArray>

#include <bit>
#include <cstring>
#include <type_traits>

namespace {

template <class C> inline bool IsDigit(C c)
{
    return c >= C('0') && c <= C('9');
}

inline char16_t AsciiLower(char16_t u)
{
    return (u >= 'A' && u <= 'Z') ? char16_t(u + 32) : u;
}

// The collation base of every code unit from 0x80 up: accents and other
// marks taken off (the first character of the canonical decomposition, or of
// a width or font variant), katakana as hiragana, case folded. A combining
// mark maps to 0 (dropped); a few letters without a decomposition are mapped
// by hand (ß, æ and œ expand to two letters, see AppendBase). A mapping that
// would give an ASCII digit is not taken, so that runs of digits stay ASCII.
class TBaseTable
{
public:
    TBaseTable()
    {
        for (char32_t u = 0; u < 0x80; ++u) FMap[u] = AsciiLower(char16_t(u));
        for (char32_t u = 0x80; u < 0x10000; ++u) FMap[u] = Compute(char16_t(u));
    }
    char16_t operator[](char16_t u) const { return FMap[u]; }

private:
    static char16_t Strip(char16_t u)
    {
        if (u >= 0xAC00 && u <= 0xD7A3) return u; // Hangul syllables are in order already
        for (int depth = 0; depth < 4; ++depth) {
            const QChar c(u);
            const QChar::Decomposition tag = c.decompositionTag();
            if (tag == QChar::NoDecomposition) break;
            const QString d = c.decomposition();
            if (d.isEmpty() || d[0].isSurrogate()) break;
            if (tag != QChar::Canonical && d.size() != 1) break; // "ǆ", "½": kept whole
            if (!(tag == QChar::Canonical || tag == QChar::Wide || tag == QChar::Narrow || tag == QChar::Font
                  || tag == QChar::Compat || tag == QChar::Small))
                break;
            u = d[0].unicode();
        }
        return u;
    }
    static char16_t Compute(char16_t u)
    {
        if (QChar::isSurrogate(u)) return u;
        if (QChar::category(char32_t(u)) == QChar::Mark_NonSpacing) return 0;
        char16_t b = Strip(u);
        switch (b) {
        case u'ø':
        case u'Ø': b = u'o'; break;
        case u'đ':
        case u'Đ': b = u'd'; break;
        case u'ł':
        case u'Ł': b = u'l'; break;
        case u'ı': b = u'i'; break;
        default: break;
        }
        if (b >= 0x30A1 && b <= 0x30F6) b = char16_t(b - 0x60); // katakana as hiragana
        b = char16_t(QChar::toCaseFolded(char32_t(b)));
        if (b < 0x80) {
            if (IsDigit(b)) return char16_t(QChar::toCaseFolded(char32_t(u)));
            return AsciiLower(b);
        }
        return b;
    }
    char16_t FMap[0x10000];
};

const TBaseTable &BaseTable()
{
    static const TBaseTable table;
    return table;
}

// The two-letter bases.
inline const char16_t *Expansion(char16_t u)
{
    switch (u) {
    case u'ß':
    case u'ẞ': return u"ss";
    case u'æ':
    case u'Æ': return u"ae";
    case u'œ':
    case u'Œ': return u"oe";
    default: return nullptr;
    }
}

inline char16_t FoldUnit(char16_t u)
{
    if (u < 0x80) return AsciiLower(u);
    return QChar(u).toCaseFolded().unicode();
}

// How a side's code units are folded before they are compared.
enum class Side { Raw, Ascii, Folded };

template <Side S, class C> inline char16_t Folded(C c)
{
    const char16_t u = char16_t(static_cast<std::make_unsigned_t<C>>(c));
    if constexpr (S == Side::Raw) return FoldUnit(u);
    else if constexpr (S == Side::Ascii) return AsciiLower(u);
    else return u;
}

// The one algorithm behind every entry point. With WithTie the raw code
// units are available and the tie-break is computed on the way; otherwise
// the result is the primary order only.
template <Side SA, Side SB, bool WithTie, class A, class B> int Core(const A *a, qsizetype na, const B *b, qsizetype nb)
{
    qsizetype i = 0, j = 0;
    int tie = 0;
    while (i < na && j < nb) {
        const A ca = a[i];
        const B cb = b[j];
        if (IsDigit(ca) && IsDigit(cb)) {
            qsizetype si = i, sj = j;
            while (si < na && a[si] == A('0')) ++si;
            while (sj < nb && b[sj] == B('0')) ++sj;
            qsizetype ei = si, ej = sj;
            while (ei < na && IsDigit(a[ei])) ++ei;
            while (ej < nb && IsDigit(b[ej])) ++ej;
            const qsizetype la = ei - si, lb = ej - sj;
            if (la != lb) return la < lb ? -1 : 1;
            for (qsizetype k = 0; k < la; ++k) {
                const int da = int(a[si + k]), db = int(b[sj + k]);
                if (da != db) return da < db ? -1 : 1;
            }
            if (WithTie && tie == 0 && (ei - i) != (ej - j)) tie = (ei - i) < (ej - j) ? -1 : 1;
            i = ei;
            j = ej;
            continue;
        }
        const char16_t ua = char16_t(static_cast<std::make_unsigned_t<A>>(ca));
        const char16_t ub = char16_t(static_cast<std::make_unsigned_t<B>>(cb));
        if (ua != ub) {
            const char16_t fa = Folded<SA>(ca), fb = Folded<SB>(cb);
            if (fa != fb) return fa < fb ? -1 : 1;
            if (WithTie && tie == 0) tie = ua < ub ? -1 : 1;
        }
        ++i;
        ++j;
    }
    if (i < na) return 1;
    if (j < nb) return -1;
    return tie;
}

inline const char16_t *Units(QStringView s)
{
    return s.utf16();
}

inline bool AllAscii(QStringView s)
{
    for (QChar c : s)
        if (c.unicode() >= 0x80) return false;
    return true;
}

using TFolded = QVarLengthArray<char16_t, 128>;

// The name's collation bases, one after the other.
void AppendBases(QStringView name, TFolded &out)
{
    const TBaseTable &table = BaseTable();
    for (QChar c : name) {
        const char16_t u = c.unicode();
        if (u >= 0x80) {
            if (const char16_t *e = Expansion(u)) {
                out.append(e[0]);
                out.append(e[1]);
                continue;
            }
        }
        if (const char16_t b = table[u]) out.append(b);
    }
}

} // namespace

int NaturalCompare(QStringView a, QStringView b)
{
    if (AllAscii(a) && AllAscii(b)) return Core<Side::Raw, Side::Raw, true>(Units(a), a.size(), Units(b), b.size());
    // Letters first (accents, case and width set aside), then the plain
    // compare of the names decides.
    TFolded fa, fb;
    AppendBases(a, fa);
    AppendBases(b, fb);
    if (const int r = Core<Side::Folded, Side::Folded, false>(fa.constData(), fa.size(), fb.constData(), fb.size()))
        return r;
    return Core<Side::Raw, Side::Raw, true>(Units(a), a.size(), Units(b), b.size());
}

int NaturalCompareAscii(const char *a, qsizetype na, const char *b, qsizetype nb)
{
    return Core<Side::Ascii, Side::Ascii, true>(a, na, b, nb);
}

QString NaturalFoldKey(QStringView name)
{
    TFolded folded;
    AppendBases(name, folded);
    return QString(reinterpret_cast<const QChar *>(folded.constData()), folded.size());
}

int NaturalComparePrimary(QStringView foldedA, QStringView foldedB)
{
    return Core<Side::Folded, Side::Folded, false>(Units(foldedA), foldedA.size(), Units(foldedB), foldedB.size());
}

int NaturalComparePrimary(QLatin1StringView asciiA, QStringView foldedB)
{
    return Core<Side::Ascii, Side::Folded, false>(asciiA.data(), asciiA.size(), Units(foldedB), foldedB.size());
}

int NaturalComparePrimary(QLatin1StringView asciiA, QLatin1StringView asciiB)
{
    return Core<Side::Ascii, Side::Ascii, false>(asciiA.data(), asciiA.size(), asciiB.data(), asciiB.size());
}

namespace {

// Writes the key of an ASCII name to w (at most four bytes per name byte);
// stops at the first byte from 0x80 up and returns nullptr then.
char *WriteAsciiKey(const char *bytes, qsizetype length, char *w)
{
    constexpr quint64 kOnes = 0x0101010101010101ull, kHigh = 0x8080808080808080ull;
    for (qsizetype i = 0; i < length;) {
        if (i + 8 <= length) {
            // Eight bytes at a time up to the next digit: with every byte
            // below 0x80, adding (0x80 - x) sets a byte's high bit exactly
            // when the byte is at least x.
            quint64 v;
            std::memcpy(&v, bytes + i, 8);
            if (v & kHigh) return nullptr;
            const quint64 digits = (v + (0x80 - '0') * kOnes) & ~(v + (0x80 - '9' - 1) * kOnes) & kHigh;
            const quint64 upper = (v + (0x80 - 'A') * kOnes) & ~(v + (0x80 - 'Z' - 1) * kOnes) & kHigh;
            v |= upper >> 2;       // 'A'..'Z' + 0x20
            std::memcpy(w, &v, 8); // the buffer has room; bytes past a digit are overwritten
            const int plain = digits ? std::countr_zero(digits) / 8 : 8;
            w += plain;
            i += plain;
            if (plain == 8) continue;
        }
        const char c = bytes[i];
        if (!IsDigit(c)) {
            if (static_cast<unsigned char>(c) >= 0x80) return nullptr;
            *w++ = (c >= 'A' && c <= 'Z') ? char(c + 32) : c;
            ++i;
            continue;
        }
        // The run's leading zeros, then its digits, eight bytes at a time
        // while eight are left (a byte's place in the words below is its
        // place in the name: the lowest set byte is the first one).
        for (; i + 8 <= length; i += 8) {
            quint64 v;
            std::memcpy(&v, bytes + i, 8);
            const quint64 other = v ^ ('0' * kOnes); // zero bytes are '0'
            if (other) {
                i += std::countr_zero(other) / 8;
                break;
            }
        }
        while (i < length && bytes[i] == '0') ++i;
        const qsizetype first = i;
        for (; i + 8 <= length; i += 8) {
            quint64 v;
            std::memcpy(&v, bytes + i, 8);
            // Carries run up only: the lowest byte that is no digit is found
            // right whatever the bytes above it are.
            const quint64 digits = (v + (0x80 - '0') * kOnes) & ~(v + (0x80 - '9' - 1) * kOnes) & kHigh;
            const quint64 others = ~digits & kHigh;
            if (others) {
                i += std::countr_zero(others) / 8;
                break;
            }
        }
        while (i < length && IsDigit(bytes[i])) ++i;
        const qsizetype count = qMin<qsizetype>(i - first, 0xFFFF);
        *w++ = '0';
        *w++ = char(count >> 8);
        *w++ = char(count & 0xFF);
        std::memcpy(w, bytes + first, size_t(count));
        w += count;
    }
    return w;
}

} // namespace

namespace {

// Writes the key of code units to w (at most four bytes per unit): their
// bases (AppendBases) one after the other, each run of digits among them as
// '0', its count and its significant digits. A dropped unit (a combining
// mark) does not end a run.
char *WriteUnitsKey(const char16_t *s, qsizetype n, char *w)
{
    const TBaseTable &table = BaseTable();
    char *run = nullptr; // the run's head, while in a run
    qsizetype count = 0;
    auto endRun = [&] {
        if (!run) return;
        run[1] = char(count >> 8);
        run[2] = char(count & 0xFF);
        run = nullptr;
    };
    auto put = [&](char16_t u) {
        if (IsDigit(u)) {
            if (!run) {
                run = w;
                *w = '0';
                w += 3;
                count = 0;
            }
            if ((count > 0 || u != u'0') && count < 0xFFFF) {
                *w++ = char(u);
                ++count;
            }
            return;
        }
        endRun();
        if (u < 0x80) {
            *w++ = char(u);
        } else if (u < 0x800) {
            *w++ = char(0xC0 | (u >> 6));
            *w++ = char(0x80 | (u & 0x3F));
        } else {
            *w++ = char(0xE0 | (u >> 12));
            *w++ = char(0x80 | ((u >> 6) & 0x3F));
            *w++ = char(0x80 | (u & 0x3F));
        }
    };
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = s[i];
        if (u >= 0x80) {
            if (const char16_t *e = Expansion(u)) {
                put(e[0]);
                put(e[1]);
                continue;
            }
        }
        if (const char16_t b = table[u]) put(b);
    }
    endRun();
    return w;
}

void AppendUnitsKey(const char16_t *s, qsizetype n, std::string &out)
{
    // Written in place: room for the longest key, then cut.
    const size_t start = out.size();
    out.resize(start + size_t(n) * 4);
    char *end = WriteUnitsKey(s, n, out.data() + start);
    out.resize(size_t(end - out.data()));
}

} // namespace

void NaturalAppendKey(QStringView name, std::string &out)
{
    AppendUnitsKey(name.utf16(), name.size(), out);
}

void NaturalAppendKeyBytes(const char *bytes, qsizetype length, std::string &out)
{
    if (NaturalAppendKeyIfAscii(bytes, length, out)) return;
    // Never more code units than bytes.
    QVarLengthArray<char16_t, 256> units(length);
    AppendUnitsKey(units.constData(), DecodeFileNameUnits(bytes, length, units.data()), out);
}

void NaturalAppendKeyAscii(const char *bytes, qsizetype length, std::string &out)
{
    NaturalAppendKeyIfAscii(bytes, length, out);
}

bool NaturalAppendKeyIfAscii(const char *bytes, qsizetype length, std::string &out)
{
    // Written in place (a copy from a buffer just written would wait for
    // those stores); room for the longest key, then cut.
    const size_t start = out.size();
    out.resize(start + size_t(length) * 4);
    const char *end = WriteAsciiKey(bytes, length, out.data() + start);
    out.resize(end ? size_t(end - out.data()) : start);
    return end != nullptr;
}

bool IsAsciiName(const char *bytes, qsizetype length)
{
    // Eight bytes at a time: names are short, but folders of long names exist.
    qsizetype i = 0;
    for (; i + 8 <= length; i += 8) {
        quint64 w;
        std::memcpy(&w, bytes + i, 8);
        if (w & 0x8080808080808080ull) return false;
    }
    for (; i < length; ++i)
        if (static_cast<unsigned char>(bytes[i]) >= 0x80) return false;
    return true;
}
