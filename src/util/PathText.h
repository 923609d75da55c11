#pragma once
// File names are bytes on Linux. The program keeps them as QString; bytes
// that are not part of valid UTF-8 become the code unit U+DC00 + byte and are
// turned back into the same byte on the way out, so every name survives a
// round trip through the interface, the settings files and the file system.

#include <QByteArray>
#include <QString>
#include <QStringView>

// Bytes of a file name or path to text. Thread-safe.
QString DecodeFileName(const char *bytes, qsizetype length);
inline QString DecodeFileName(const QByteArray &bytes)
{
    return DecodeFileName(bytes.constData(), bytes.size());
}

// The code units DecodeFileName gives, written to out (room for length
// units); returns how many. Thread-safe.
qsizetype DecodeFileNameUnits(const char *bytes, qsizetype length, char16_t *out);

// Text back to the exact bytes it was decoded from. Thread-safe.
QByteArray EncodeFileName(QStringView text);

// Whether the path names an existing folder (links followed), checked with
// the exact bytes of the name. Reads the file system.
bool IsFolderPath(const QString &path);

// True when the text holds escaped bytes (it did not come from valid UTF-8).
bool HasEscapedBytes(QStringView text);

// The local path of a "file:" URL ("file:///p", "file://localhost/p",
// "file:/p"), its percent escapes decoded to bytes so that names that are not
// UTF-8 survive. Empty for other schemes, other hosts, paths that are not
// absolute, an escaped NUL, a malformed escape ("%zz", a lone "%") and "."
// or ".." elements (a path from outside names its entry plainly). Scheme
// and host ignore case.
QByteArray LocalPathOfFileUrl(const QByteArray &url);
// True when a path has a "." or ".." element.
bool HasDotElements(const QByteArray &path);
// The "file://" URL of an absolute path: every byte outside the unreserved
// set and "/" is percent-encoded.
QByteArray FileUrlOfPath(const QByteArray &path);
