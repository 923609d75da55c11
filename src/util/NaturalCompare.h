#pragma once
// Name order of the file list and the namespace: case is ignored and runs of
// digits compare by value, so "file2" comes before "file10". Names that are
// equal under those rules are still put in a fixed order: the first run of
// digits that differs only in leading zeros (fewer first), else the first
// character that differs only in case (by code unit).
//
// Sorting a large folder compares every name many times, so besides the
// plain comparison there are two cheaper forms that give the same order:
// pure ASCII names compare straight on their bytes, and other names are
// folded once into a key (NaturalFoldKey) and compared with
// NaturalComparePrimary; when the primary order calls two names equal,
// NaturalCompare of the original names decides.
//
// All functions are pure and thread-safe.

#include <QLatin1StringView>
#include <QString>
#include <QStringView>

#include <cstring>
#include <string>

// <0, 0 or >0.
int NaturalCompare(QStringView a, QStringView b);

// NaturalCompare for two names that hold only ASCII bytes (< 0x80).
int NaturalCompareAscii(const char *a, qsizetype na, const char *b, qsizetype nb);

// The name with every code unit case-folded; same length as the name.
QString NaturalFoldKey(QStringView name);

// The order of NaturalCompare without its tie-break (case and leading zeros
// ignored). Arguments are folded keys or raw ASCII names (ASCII is folded on
// the fly). 0 means "equal up to the tie-break".
int NaturalComparePrimary(QStringView foldedA, QStringView foldedB);
int NaturalComparePrimary(QLatin1StringView asciiA, QStringView foldedB);
int NaturalComparePrimary(QLatin1StringView asciiA, QLatin1StringView asciiB);

// Sort keys: a name turned once into bytes whose plain byte order (memcmp,
// a key that is a prefix of another first) is the order of
// NaturalComparePrimary. A sort that keeps one key per name compares with
// NaturalCompareKeys and asks NaturalCompare only when the keys are equal.
// Folded code units are written in a UTF-8-like form (order-preserving over
// 16-bit values); a run of ASCII digits becomes '0', the count of its
// significant digits (16 bits, big-endian) and those digits.
void NaturalAppendKey(QStringView name, std::string &out);
// The same for a name of ASCII bytes only (no decoding needed).
void NaturalAppendKeyAscii(const char *bytes, qsizetype length, std::string &out);
// <0, 0 or >0.
inline int NaturalCompareKeys(const char *a, qsizetype na, const char *b, qsizetype nb)
{
    const int c = std::memcmp(a, b, size_t(na < nb ? na : nb));
    if (c) return c;
    return na < nb ? -1 : (na > nb ? 1 : 0);
}

// True when every byte is below 0x80.
bool IsAsciiName(const char *bytes, qsizetype length);
