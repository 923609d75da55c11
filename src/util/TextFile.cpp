#include "util/TextFile.h"

#include <QFile>
#include <QSaveFile>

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

QString DecodeTextBytes(const QByteArray &bytes)
{
    const auto *b = reinterpret_cast<const unsigned char *>(bytes.constData());
    const qsizetype n = bytes.size();
    if (n >= 2 && b[0] == 0xFF && b[1] == 0xFE) return FromUtf16(bytes.constData() + 2, n - 2, false);
    if (n >= 2 && b[0] == 0xFE && b[1] == 0xFF) return FromUtf16(bytes.constData() + 2, n - 2, true);
    if (n >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF) return QString::fromUtf8(bytes.constData() + 3, n - 3);
    if (LooksLikeUtf16Le(bytes)) return FromUtf16(bytes.constData(), n, false);
    return QString::fromUtf8(bytes);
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

bool ReadTextFile(const QString &path, QString *text)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return false;
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) return false;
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
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    const QByteArray bytes = EncodeTextBytes(text);
    if (file.write(bytes) != bytes.size()) {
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
        text += line;
        text += QLatin1StringView("\r\n");
    }
    return WriteTextFile(path, text);
}
