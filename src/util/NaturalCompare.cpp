#include "util/NaturalCompare.h"

#include <cstring>
#include <type_traits>

namespace {

template <class C> inline bool IsDigit(C c) { return c >= C('0') && c <= C('9'); }

inline char16_t AsciiLower(char16_t u) { return (u >= 'A' && u <= 'Z') ? char16_t(u + 32) : u; }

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
template <Side SA, Side SB, bool WithTie, class A, class B>
int Core(const A *a, qsizetype na, const B *b, qsizetype nb)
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

inline const char16_t *Units(QStringView s) { return s.utf16(); }

} // namespace

int NaturalCompare(QStringView a, QStringView b)
{
    return Core<Side::Raw, Side::Raw, true>(Units(a), a.size(), Units(b), b.size());
}

int NaturalCompareAscii(const char *a, qsizetype na, const char *b, qsizetype nb)
{
    return Core<Side::Ascii, Side::Ascii, true>(a, na, b, nb);
}

QString NaturalFoldKey(QStringView name)
{
    QString key(name.size(), Qt::Uninitialized);
    char16_t *out = reinterpret_cast<char16_t *>(key.data());
    for (qsizetype i = 0; i < name.size(); ++i) out[i] = FoldUnit(name[i].unicode());
    return key;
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

template <class C> void AppendDigitRun(const C *s, qsizetype n, qsizetype &i, std::string &out)
{
    while (i < n && s[i] == C('0')) ++i;
    const qsizetype start = i;
    while (i < n && IsDigit(s[i])) ++i;
    const qsizetype count = qMin<qsizetype>(i - start, 0xFFFF);
    out += '0';
    out += char(count >> 8);
    out += char(count & 0xFF);
    for (qsizetype k = 0; k < count; ++k) out += char(s[start + k]);
}

} // namespace

void NaturalAppendKey(QStringView name, std::string &out)
{
    const char16_t *s = Units(name);
    const qsizetype n = name.size();
    for (qsizetype i = 0; i < n;) {
        if (IsDigit(s[i])) {
            AppendDigitRun(s, n, i, out);
            continue;
        }
        const char16_t u = FoldUnit(s[i++]);
        if (u < 0x80) {
            out += char(u);
        } else if (u < 0x800) {
            out += char(0xC0 | (u >> 6));
            out += char(0x80 | (u & 0x3F));
        } else {
            out += char(0xE0 | (u >> 12));
            out += char(0x80 | ((u >> 6) & 0x3F));
            out += char(0x80 | (u & 0x3F));
        }
    }
}

void NaturalAppendKeyAscii(const char *bytes, qsizetype length, std::string &out)
{
    // Written in place: a run of k digits takes at most k + 3 bytes, so the
    // key is never more than four times the name.
    const size_t start = out.size();
    out.resize(start + size_t(length) * 4);
    char *w = out.data() + start;
    for (qsizetype i = 0; i < length;) {
        const char c = bytes[i];
        if (!IsDigit(c)) {
            *w++ = (c >= 'A' && c <= 'Z') ? char(c + 32) : c;
            ++i;
            continue;
        }
        while (i < length && bytes[i] == '0') ++i;
        const qsizetype first = i;
        while (i < length && IsDigit(bytes[i])) ++i;
        const qsizetype count = i - first; // names are far shorter than 65536 bytes
        *w++ = '0';
        *w++ = char(count >> 8);
        *w++ = char(count & 0xFF);
        std::memcpy(w, bytes + first, size_t(count));
        w += count;
    }
    out.resize(size_t(w - out.data()));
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
