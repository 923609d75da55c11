#pragma once
// Name order of the file list and the namespace: case is ignored and runs of
// digits compare by value, so "file2" comes before "file10".

#include <QStringView>

// <0, 0 or >0. Thread-safe.
int NaturalCompare(QStringView a, QStringView b);
