#pragma once
// Name order of the file list and the namespace, the order a desktop user
// expects: letters first with accents, case and width set aside ("Ärger"
// beside "arger", "ｚ" beside "z"; kana and kanji after Latin, katakana
// beside hiragana), runs of digits by value ("file2" before "file10").
// Names that are equal under those rules are put in a fixed order by the
// plain compare of their characters: the first run of digits that differs
// only in leading zeros (fewer first), else the first character that differs
// only in accent or case (by code unit).
//
// The letters' bases come from Unicode's decompositions, the same in every
// locale, so that the order of a folder does not change with the session's
// language and every name has one byte key (below) that a sort can make once.
//
// Sorting a large folder compares every name many times, so besides the
// plain comparison there are cheaper forms that give the same order: pure
// ASCII names compare straight on their bytes, and other names are folded
// once into their bases (NaturalFoldKey) or a byte key (NaturalAppendKey)
// and compared with NaturalComparePrimary or NaturalCompareKeys; when the
// primary order calls two names equal, NaturalCompare of the original names
// decides.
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

// The name's letter bases (accents and marks taken off, case folded, ß as
// "ss"), the input of NaturalComparePrimary.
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
// The bases are written in a UTF-8-like form (order-preserving over 16-bit
// values); a run of ASCII digits becomes '0', the count of its significant
// digits (16 bits, big-endian) and those digits.
void NaturalAppendKey(QStringView name, std::string &out);
// The same for a name of ASCII bytes only (no decoding needed).
void NaturalAppendKeyAscii(const char *bytes, qsizetype length, std::string &out);
// The same in one pass over raw name bytes: false, appending nothing, when a
// byte from 0x80 up shows the name is not ASCII.
bool NaturalAppendKeyIfAscii(const char *bytes, qsizetype length, std::string &out);
// The key of a file name's raw bytes: the key of DecodeFileName's text
// (PathText.h), made without a QString.
void NaturalAppendKeyBytes(const char *bytes, qsizetype length, std::string &out);
// <0, 0 or >0.
inline int NaturalCompareKeys(const char *a, qsizetype na, const char *b, qsizetype nb)
{
    const int c = std::memcmp(a, b, size_t(na < nb ? na : nb));
    if (c) return c;
    return na < nb ? -1 : (na > nb ? 1 : 0);
}

// True when every byte is below 0x80.
bool IsAsciiName(const char *bytes, qsizetype length);
