#pragma once
// Text and list files of the program. Everything is written as UTF-16
// little-endian with a byte-order mark and CR LF line ends, through
// QSaveFile so a crash never leaves half a file. Reading accepts the
// byte-order marks of UTF-16 LE/BE and UTF-8; a file without one is read as
// UTF-16 LE when its bytes look like it, otherwise as UTF-8, so a list
// edited by hand in a Linux editor stays readable.

#include <QByteArray>
#include <QString>
#include <QStringList>

// The text of a file's bytes by the rules above. Thread-safe.
QString DecodeTextBytes(const QByteArray &bytes);

// The bytes written for a text: BOM followed by UTF-16 LE. Thread-safe.
QByteArray EncodeTextBytes(const QString &text);

// Splits at CR LF, LF or CR. A final line end adds no empty line.
QStringList SplitLines(const QString &text);

// Reads a whole file. False when it does not exist or cannot be read.
bool ReadTextFile(const QString &path, QString *text);

// The lines of a list file; empty when the file is missing or unreadable.
QStringList ReadListFile(const QString &path);

// Replaces the file atomically. False when it cannot be written; the old
// file is then left as it was.
bool WriteTextFile(const QString &path, const QString &text);

// One entry per line, each ended by CR LF.
bool WriteListFile(const QString &path, const QStringList &lines);
