/*
 * Converts Linux file-name bytes to QString and back, and file URLs to path bytes and back.
 * DecodeFileName copies a leading ASCII run directly, then hands the rest to DecodeFileNameUnits.
 * That function decodes valid UTF-8 and escapes each byte of an invalid sequence as kEscapeBase +
 * byte. EncodeFileName reverses both, writing escape units back as their single byte.
 * LocalPathOfFileUrl checks a URL before decoding it and then rejects "." and ".." elements
 * through HasDotElements; IsFolderPath stats the encoded bytes.
 */
#include "util/PathText.h"

#include <cctype>

#include <sys/stat.h>

namespace {

constexpr char16_t kEscapeBase = 0xDC00;

// Length of the valid UTF-8 sequence at p (1 to 4), or 0 when it is not valid.
int ValidSequenceLength(const unsigned char *p, qsizetype left, char32_t &cp)
{
    const unsigned char c = p[0];
    if (c < 0x80) {
        cp = c;
        return 1;
    }
    int n;
    char32_t min;
    if ((c & 0xE0) == 0xC0) {
        n = 2;
        cp = c & 0x1F;
        min = 0x80;
    } else if ((c & 0xF0) == 0xE0) {
        n = 3;
        cp = c & 0x0F;
        min = 0x800;
    } else if ((c & 0xF8) == 0xF0) {
        n = 4;
        cp = c & 0x07;
        min = 0x10000;
    } else return 0;
    // A sequence cut off by the end of the name is refused before any continuation byte is read,
    // so it is escaped byte by byte rather than read past the end.
    if (left < n) return 0;
    for (int i = 1; i < n; ++i) {
        if ((p[i] & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (p[i] & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return n;
}

} // namespace

// The output never has more units than the input has bytes: one byte gives one unit, two or three
// bytes give one, and four bytes give two.
qsizetype DecodeFileNameUnits(const char *bytes, qsizetype length, char16_t *out)
{
    const auto *p = reinterpret_cast<const unsigned char *>(bytes);
    char16_t *w = out;
    qsizetype i = 0;
    while (i < length) {
        if (p[i] < 0x80) {
            *w++ = p[i++];
            continue;
        }
        char32_t cp;
        const int n = ValidSequenceLength(p + i, length - i, cp);
        // Only the first byte of a bad sequence is escaped, and decoding resumes at the next byte.
        // For example, E2 28 gives U+DCE2 and then "(".
        if (n == 0) {
            *w++ = char16_t(kEscapeBase + p[i]);
            ++i;
        } else {
            if (cp >= 0x10000) {
                *w++ = QChar::highSurrogate(cp);
                *w++ = QChar::lowSurrogate(cp);
            } else {
                *w++ = char16_t(cp);
            }
            i += n;
        }
    }
    return qsizetype(w - out);
}

QString DecodeFileName(const char *bytes, qsizetype length)
{
    const auto *p = reinterpret_cast<const unsigned char *>(bytes);
    qsizetype i = 0;
    while (i < length && p[i] < 0x80) ++i;
    // Latin-1 of bytes below 0x80 is exactly their decoded text.
    if (i == length) return QString::fromLatin1(bytes, length);

    // Never more code units than bytes: written in place, then cut.
    QString out(length, Qt::Uninitialized);
    char16_t *const begin = reinterpret_cast<char16_t *>(out.data());
    for (qsizetype k = 0; k < i; ++k) begin[k] = p[k];
    out.truncate(i + DecodeFileNameUnits(bytes + i, length - i, begin + i));
    return out;
}

QByteArray EncodeFileName(QStringView text)
{
    QByteArray out;
    out.reserve(text.size());
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = text[i].unicode();
        if (u < 0x80) {
            out.append(char(u));
            continue;
        }
        char32_t cp = u;
        if (QChar::isHighSurrogate(u) && i + 1 < n && QChar::isLowSurrogate(text[i + 1].unicode())) {
            cp = QChar::surrogateToUcs4(u, text[i + 1].unicode());
            ++i;
        } else if (u >= kEscapeBase + 0x80 && u <= kEscapeBase + 0xFF) {
            out.append(char(u - kEscapeBase));
            continue;
        } else if (QChar::isSurrogate(u)) {
            cp = 0xFFFD; // a lone surrogate that no decoding produced
        }
        // For example, U+00E9 is below 0x800 and becomes C3 A9.
        if (cp < 0x800) {
            out.append(char(0xC0 | (cp >> 6)));
            out.append(char(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            out.append(char(0xE0 | (cp >> 12)));
            out.append(char(0x80 | ((cp >> 6) & 0x3F)));
            out.append(char(0x80 | (cp & 0x3F)));
        } else {
            out.append(char(0xF0 | (cp >> 18)));
            out.append(char(0x80 | ((cp >> 12) & 0x3F)));
            out.append(char(0x80 | ((cp >> 6) & 0x3F)));
            out.append(char(0x80 | (cp & 0x3F)));
        }
    }
    return out;
}

bool HasEscapedBytes(QStringView text)
{
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (u >= kEscapeBase + 0x80 && u <= kEscapeBase + 0xFF) return true;
    }
    return false;
}

QByteArray LocalPathOfFileUrl(const QByteArray &url)
{
    if (url.size() < 5 || qstrnicmp(url.constData(), "file:", 5) != 0) return {};
    QByteArray rest = url.mid(5);
    if (rest.startsWith("//")) {
        rest = rest.mid(2);
        const qsizetype slash = rest.indexOf('/');
        if (slash < 0) return {};
        const QByteArray host = rest.left(slash);
        if (!host.isEmpty() && host.compare("localhost", Qt::CaseInsensitive) != 0) return {};
        rest = rest.mid(slash);
    }
    if (!rest.startsWith('/')) return {};
    // A "%" must start an escape of two hex digits: anything else could
    // decode to a byte that names another file.
    for (qsizetype i = 0; i < rest.size(); ++i) {
        if (rest[i] != '%') continue;
        // For example, "/a%4" has only one digit after "%": i + 2 equals the size, so the result
        // is empty.
        if (i + 2 >= rest.size() || !isxdigit(uchar(rest[i + 1])) || !isxdigit(uchar(rest[i + 2]))) return {};
    }
    QByteArray path = QByteArray::fromPercentEncoding(rest);
    // Both checks run on the decoded bytes, so "%00" counts as a NUL and "/%2e%2e" counts as "..".
    if (path.contains('\0') || HasDotElements(path)) return {};
    return path;
}

bool HasDotElements(const QByteArray &path)
{
    // Using start <= size also visits the element after the last slash, empty or not. For example,
    // "/a/.." gives "", "a" and "..", so the result is true.
    for (qsizetype start = 0; start <= path.size();) {
        qsizetype end = path.indexOf('/', start);
        if (end < 0) end = path.size();
        const qsizetype n = end - start;
        if ((n == 1 && path[start] == '.') || (n == 2 && path[start] == '.' && path[start + 1] == '.')) return true;
        start = end + 1;
    }
    return false;
}

QByteArray FileUrlOfPath(const QByteArray &path)
{
    return QByteArrayLiteral("file://") + path.toPercentEncoding("/");
}

bool IsFolderPath(const QString &path)
{
    struct stat st;
    // An empty path is refused before any system call.
    return !path.isEmpty() && ::stat(EncodeFileName(path).constData(), &st) == 0 && S_ISDIR(st.st_mode);
}
