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

// True when every byte is below 0x80.
bool IsAsciiName(const char *bytes, qsizetype length);
