#include "util/NaturalCompare.h"

#include <QString>

namespace {

inline bool IsDigit(QChar c) { return c.unicode() >= '0' && c.unicode() <= '9'; }

inline char16_t Fold(char16_t u)
{
    if (u < 0x80) return (u >= 'A' && u <= 'Z') ? char16_t(u + 32) : u;
    return QChar(u).toCaseFolded().unicode();
}

} // namespace

int NaturalCompare(QStringView a, QStringView b)
{
    qsizetype i = 0, j = 0;
    const qsizetype na = a.size(), nb = b.size();
    int tie = 0; // decides equal-looking names ("a01" vs "a1", "A" vs "a")
    while (i < na && j < nb) {
        if (IsDigit(a[i]) && IsDigit(b[j])) {
            qsizetype si = i, sj = j;
            while (si < na && a[si] == u'0') ++si;
            while (sj < nb && b[sj] == u'0') ++sj;
            qsizetype ei = si, ej = sj;
            while (ei < na && IsDigit(a[ei])) ++ei;
            while (ej < nb && IsDigit(b[ej])) ++ej;
            const qsizetype la = ei - si, lb = ej - sj;
            if (la != lb) return la < lb ? -1 : 1;
            for (qsizetype k = 0; k < la; ++k) {
                if (a[si + k] != b[sj + k]) return a[si + k] < b[sj + k] ? -1 : 1;
            }
            if (tie == 0 && (ei - i) != (ej - j)) tie = (ei - i) < (ej - j) ? -1 : 1;
            i = ei;
            j = ej;
            continue;
        }
        const char16_t ca = a[i].unicode(), cb = b[j].unicode();
        if (ca != cb) {
            const char16_t fa = Fold(ca), fb = Fold(cb);
            if (fa != fb) return fa < fb ? -1 : 1;
            if (tie == 0) tie = ca < cb ? -1 : 1;
        }
        ++i;
        ++j;
    }
    if (i < na) return 1;
    if (j < nb) return -1;
    return tie;
}
