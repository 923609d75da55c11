#include "util/TextFile.h"

#include "util/DebugTrace.h"
#include "util/PathText.h"

#include <QSaveFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString FromUtf16(const char *data, qsizetype bytes, bool bigEndian)
{
    const qsizetype units = bytes / 2; // a truncated last byte is dropped
    QString out(units, Qt::Uninitialized);
    char16_t *dst = reinterpret_cast<char16_t *>(out.data());
    const auto *src = reinterpret_cast<const unsigned char *>(data);
    for (qsizetype i = 0; i < units; ++i) {
        const unsigned lo = src[2 * i], hi = src[2 * i + 1];
        dst[i] = bigEndian ? char16_t((lo << 8) | hi) : char16_t((hi << 8) | lo);
    }
    return out;
}

// Plain ASCII stored as UTF-16 LE has a zero in every odd byte; text in
// other scripts has few. UTF-8 text never holds zero bytes at all.
bool LooksLikeUtf16Le(const QByteArray &bytes)
{
    if (bytes.size() < 2 || bytes.size() % 2 != 0) return false;
    qsizetype zeroHigh = 0, zeroLow = 0;
    const qsizetype pairs = bytes.size() / 2;
    for (qsizetype i = 0; i < pairs; ++i) {
        if (bytes[2 * i] == 0) ++zeroLow;
        if (bytes[2 * i + 1] == 0) ++zeroHigh;
    }
    return zeroHigh > 0 && zeroHigh * 4 >= pairs && zeroLow * 4 < pairs;
}

} // namespace

namespace {

QString DecodeAfterMark(const QByteArray &bytes)
{
    const auto *b = reinterpret_cast<const unsigned char *>(bytes.constData());
    const qsizetype n = bytes.size();
    if (n >= 2 && b[0] == 0xFF && b[1] == 0xFE) return FromUtf16(bytes.constData() + 2, n - 2, false);
    if (n >= 2 && b[0] == 0xFE && b[1] == 0xFF) return FromUtf16(bytes.constData() + 2, n - 2, true);
    // UTF-8 may hold raw name bytes (a list made with "pwd >> DirList.ini"):
    // they are kept by the path-text rule rather than lost to U+FFFD.
    if (n >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF) return DecodeFileName(bytes.constData() + 3, n - 3);
    if (LooksLikeUtf16Le(bytes)) return FromUtf16(bytes.constData(), n, false);
    return DecodeFileName(bytes);
}

} // namespace

QString DecodeTextBytes(const QByteArray &bytes)
{
    QString text = DecodeAfterMark(bytes);
    // A second mark after the first (a UTF-8 file with its mark converted to
    // UTF-16) is no part of the first line.
    if (text.startsWith(QChar(0xFEFF))) text.remove(0, 1);
    return text;
}

QByteArray EncodeTextBytes(const QString &text)
{
    QByteArray out;
    out.resize(2 + text.size() * 2);
    auto *dst = reinterpret_cast<unsigned char *>(out.data());
    dst[0] = 0xFF;
    dst[1] = 0xFE;
    const char16_t *src = reinterpret_cast<const char16_t *>(text.constData());
    for (qsizetype i = 0; i < text.size(); ++i) {
        dst[2 + 2 * i] = static_cast<unsigned char>(src[i] & 0xFF);
        dst[3 + 2 * i] = static_cast<unsigned char>(src[i] >> 8);
    }
    return out;
}

QStringList SplitLines(const QString &text)
{
    QStringList lines;
    const qsizetype n = text.size();
    qsizetype start = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c == u'\r' || c == u'\n') {
            lines.append(text.mid(start, i - start));
            if (c == u'\r' && i + 1 < n && text[i + 1] == u'\n') ++i;
            start = i + 1;
        }
    }
    if (start < n) lines.append(text.mid(start));
    return lines;
}

namespace {

// Only a regular file of sane size is read: a FIFO in a settings file's
// place must not block the start, nor a link to /dev/zero flood it. The
// type is checked before the open (a device is never opened) and again on
// the open file; the open does not block.
bool ReadTextFileBytes(const QString &path, QByteArray *bytes)
{
    const QByteArray name = EncodeFileName(path);
    struct stat st;
    if (::stat(name.constData(), &st) != 0) return false;
    const auto fits = [](const struct stat &s) { return S_ISREG(s.st_mode) && s.st_size <= kMaxTextFileBytes; };
    if (!fits(st)) {
        DebugTrace(QStringLiteral("ReadTextFile: not a regular file of readable size: ") + path);
        return false;
    }
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return false;
    bool ok = ::fstat(fd, &st) == 0 && fits(st);
    QByteArray data;
    if (ok) data.reserve(qsizetype(st.st_size));
    char buffer[65536];
    while (ok) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) ok = false;
        if (n <= 0) break;
        if (data.size() + n > kMaxTextFileBytes) ok = false; // grew while read
        else data.append(buffer, qsizetype(n));
    }
    ::close(fd);
    if (ok) *bytes = std::move(data);
    return ok;
}

} // namespace

bool ReadTextFile(const QString &path, QString *text)
{
    QByteArray bytes;
    if (!ReadTextFileBytes(path, &bytes)) return false;
    *text = DecodeTextBytes(bytes);
    return true;
}

QStringList ReadListFile(const QString &path)
{
    QString text;
    if (!ReadTextFile(path, &text)) return {};
    return SplitLines(text);
}

bool WriteTextFile(const QString &path, const QString &text)
{
    // Unbuffered, so a full disk shows in the write itself: a buffered
    // write's failing flush does not stop QSaveFile from renaming the short
    // temporary file over the old one.
    // QSaveFile follows a link and replaces its target: right for a link to
    // a regular file, never for a device or a FIFO (behind a link or in the
    // file's place), which stays as it is and fails the write.
    struct stat st;
    if (::stat(EncodeFileName(path).constData(), &st) == 0 && !S_ISREG(st.st_mode)) {
        DebugTrace(QStringLiteral("WriteTextFile: not a regular file: ") + path);
        return false;
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) return false;
    const QByteArray bytes = EncodeTextBytes(text);
    if (file.write(bytes) != bytes.size() || file.error() != QFileDevice::NoError) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

bool WriteListFile(const QString &path, const QStringList &lines)
{
    QString text;
    qsizetype total = 0;
    for (const QString &line : lines) total += line.size() + 2;
    text.reserve(total);
    for (const QString &line : lines) {
        // An entry holding a line break (a name with LF or CR) would come
        // back as two entries; the format cannot hold it, so it is left out.
        if (line.contains(u'\n') || line.contains(u'\r')) {
            DebugTrace(QStringLiteral("WriteListFile: entry with a line break left out of ") + path);
            continue;
        }
        text += line;
        text += QLatin1StringView("\r\n");
    }
    return WriteTextFile(path, text);
}
