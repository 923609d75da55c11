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

// Files larger than this are taken as damaged: not read.
inline constexpr qint64 kMaxTextFileBytes = 64 * 1024 * 1024;

// Reads a whole file. False when it does not exist or cannot be read, and
// for anything but a regular file of at most kMaxTextFileBytes (a FIFO or a
// device never blocks or floods the reader).
bool ReadTextFile(const QString &path, QString *text);

// The lines of a list file; empty when the file is missing or unreadable.
QStringList ReadListFile(const QString &path);

// Replaces the file atomically. False when it cannot be written (a full
// disk included); the old file is then left as it was. A link to a regular
// file replaces the target; anything else that is no regular file (a
// device, a FIFO, a folder) is never replaced: false.
bool WriteTextFile(const QString &path, const QString &text);

// One entry per line, each ended by CR LF. An entry holding CR or LF
// cannot be stored: it is left out (and traced), never split.
bool WriteListFile(const QString &path, const QStringList &lines);
