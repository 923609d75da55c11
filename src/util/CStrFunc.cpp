/*
 * Implements TCStrFunc's string, path and number helpers. Character-aware modes first build a
 * table of character start offsets with CharStarts and slice by it, while the byte modes index
 * QString code units directly. StrPathSeparator and StrIsRoot are shared by the path functions,
 * and StrStretch uses them together with StrType so its cuts keep surrogate pairs whole.
 * StrGetPathName resolves each component with lstat and falls back to a case-insensitive directory
 * scan. Binary and hex formatters have a fixed width with optional leading-zero removal, the
 * parsers read a leading run of digits, and StrDecimalEx scales a TCurrency byte count with exact
 * integer arithmetic.
 */
#include "util/CStrFunc.h"

#include "util/PathText.h"

#include <QLocale>
#include <QStringView>

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// The high-surrogate range; IsLow below covers the low one. Together they decide where a character
// of two code units starts and ends.
bool IsHigh(char16_t c)
{
    return c >= 0xD800 && c <= 0xDBFF;
}
bool IsLow(char16_t c)
{
    return c >= 0xDC00 && c <= 0xDFFF;
}

// 0-based index of the first code unit of every character, plus the length
// as a final sentinel, so character k spans [starts[k], starts[k + 1]).
std::vector<int> CharStarts(QStringView s)
{
    // For "a", a surrogate pair, then "b" this gives [0, 1, 3, 4]: three characters, and the size
    // minus one is the character count.
    std::vector<int> starts;
    starts.reserve(size_t(s.size()) + 1);
    int i = 0;
    const int n = int(s.size());
    while (i < n) {
        starts.push_back(i);
        // A high surrogate takes the next unit only if that unit is a low surrogate; a lone
        // surrogate of either kind counts as one character.
        i += (IsHigh(s[i].unicode()) && i + 1 < n && IsLow(s[i + 1].unicode())) ? 2 : 1;
    }
    starts.push_back(n);
    return starts;
}

QStringView CharAt(QStringView s, const std::vector<int> &starts, int k)
{
    // k is 0-based and must be below the character count, because starts[k + 1] is read.
    return s.mid(starts[size_t(k)], starts[size_t(k) + 1] - starts[size_t(k)]);
}

// The integral part of a currency amount as the locale writes it, plus its
// fraction when there is one.
QString CurrencyText(qint64 raw)
{
    const QLocale locale;
    const qint64 whole = raw / TCurrency::Scale;
    qint64 frac = raw % TCurrency::Scale;
    QString text = QString::number(whole);
    if (frac != 0) {
        // The fraction is padded to Scale's four digits before trailing zeros go, e.g. raw 10500
        // gives "1" and then "0500", "05", so the result is "1.05".
        QString digits = QString::number(frac).rightJustified(4, u'0');
        while (digits.endsWith(u'0')) digits.chop(1);
        text += locale.decimalPoint() + digits;
    }
    return text;
}

} // namespace

// Index is 1-based; an empty string or an index outside 1 to size gives stUnknow.
TStringType TCStrFunc::StrType(const QString &S, int Index)
{
    if (S.isEmpty() || Index < 1 || Index > S.size()) return TStringType::stUnknow;
    const char16_t c = S[Index - 1].unicode();
    if (IsHigh(c))
        return (Index < S.size() && IsLow(S[Index].unicode())) ? TStringType::stLeadByte : TStringType::stLeadByteHalf;
    if (IsLow(c)) return TStringType::stTrailByte;
    if (c == 0) return TStringType::stNull;
    if (c <= 31 || c == 127) return TStringType::stControl;
    // Units in the listed ranges count as single-byte; anything else above 31 that is not a
    // surrogate or 127 is stUnknow.
    if ((c >= 32 && c <= 126) || (c >= 161 && c <= 164) || (c >= 166 && c <= 223)) return TStringType::stSingleByte;
    return TStringType::stUnknow;
}

int TCStrFunc::StrLength(const QString &S, TOperationType Operation)
{
    if (S.isEmpty()) return 0;
    if (Operation == TOperationType::otByte) return int(S.size());
    // For "a", a pair, "b": otByte gives 4 and otNormal gives 3.
    return int(CharStarts(S).size()) - 1;
}

QString TCStrFunc::StrMid(const QString &S, int Index, int Count, TOperationType Operation)
{
    if (S.isEmpty() || Index < 1 || Count < 1) return QString();
    if (Operation == TOperationType::otByte) {
        if (Index > S.size()) return QString();
        // Byte mode slices code units directly and may cut a surrogate pair in half.
        return S.mid(Index - 1, Count);
    }
    const std::vector<int> starts = CharStarts(S);
    const int chars = int(starts.size()) - 1;
    if (Index > chars) return QString();
    // In 64 bits: Index - 1 + Count overflows an int for a huge count.
    const int last = int(std::min<qint64>(chars, qint64(Index) - 1 + Count));
    // For "a", a pair, "b" with Index 2 and Count 1: starts [0, 1, 3, 4], last = min(3, 2) = 2,
    // giving mid(1, 2), the whole pair.
    return S.mid(starts[size_t(Index - 1)], starts[size_t(last)] - starts[size_t(Index - 1)]);
}

QString TCStrFunc::StrLeft(const QString &S, int Count, TOperationType Operation)
{
    if (S.isEmpty() || Count < 1) return QString();
    return StrMid(S, 1, Count, Operation);
}

QString TCStrFunc::StrRight(const QString &S, int Count, TOperationType Operation)
{
    if (S.isEmpty() || Count < 1) return QString();
    const int length = StrLength(S, Operation);
    // Count is compared with the length in the same mode, so StrMid below always gets an in-range
    // Index.
    if (Count >= length) return S;
    return StrMid(S, length - Count + 1, Count, Operation);
}

int TCStrFunc::StrPosition(const QString &S, int Index, TOperationType Operation)
{
    if (S.isEmpty() || Index < 1) return -1;
    const std::vector<int> starts = CharStarts(S);
    const int chars = int(starts.size()) - 1;
    if (Operation == TOperationType::otByte) {
        // Characters whose first unit lies at or before Index.
        const auto it = std::upper_bound(starts.begin(), starts.end() - 1, Index - 1);
        return int(it - starts.begin());
    }
    // starts[Index] is the 0-based start of the next character, which equals the 1-based position
    // of this character's last unit; for the pair above, Index 2 gives 3.
    if (Index >= chars) return int(S.size());
    return starts[size_t(Index)];
}

int TCStrFunc::StrInStr(int Position, const QString &S, const QString &SubStr, TOperationFrom OperationFrom,
                        TInStrOperation InStrOperation)
{
    // Position and the returned index are 1-based, counted from the left; 0 means no match.
    if (Position < 1 || S.isEmpty() || SubStr.isEmpty()) return 0;
    const bool fromLeft = OperationFrom != TOperationFrom::ofRight;

    if (InStrOperation == TInStrOperation::ioNormal) {
        const std::vector<int> s = CharStarts(S);
        const std::vector<int> sub = CharStarts(SubStr);
        const int n = int(s.size()) - 1;
        const int m = int(sub.size()) - 1;
        auto matchesAt = [&](int i) {
            if (i - 1 + m > n) return false;
            for (int k = 0; k < m; ++k) {
                if (CharAt(S, s, i - 1 + k) != CharAt(SubStr, sub, k)) return false;
            }
            return true;
        };
        if (fromLeft) {
            for (int i = Position; i <= n; ++i)
                if (matchesAt(i)) return i;
        } else {
            // From the right, Position 1 first tries a match starting at the last character and
            // then walks toward the start.
            for (int i = n - Position + 1; i >= 1; --i)
                if (matchesAt(i)) return i;
        }
        return 0;
    }

    const int n = int(S.size());
    const int m = int(SubStr.size());
    // ioByte never reports a match that starts on a low surrogate; ioStandard compares raw units
    // with no such check.
    const bool skipTrail = InStrOperation == TInStrOperation::ioByte;
    auto matchesAt = [&](int i) {
        if (skipTrail && IsLow(S[i - 1].unicode())) return false;
        if (i - 1 + m > n) return false;
        return QStringView(S).mid(i - 1, m) == QStringView(SubStr);
    };
    if (fromLeft) {
        for (int i = Position; i <= n; ++i)
            if (matchesAt(i)) return i;
    } else {
        for (int i = n - Position; i >= 1; --i)
            if (matchesAt(i)) return i;
    }
    return 0;
}

QString TCStrFunc::StrCase(const QString &S, TCaseType CaseType, TCaseOperation CaseOperation)
{
    if (S.isEmpty()) return QString();
    const bool upper = CaseType == TCaseType::ctUpper;
    // coStandard maps only ASCII letters; coFileName and coSystem use Qt's full Unicode case
    // mapping.
    if (CaseOperation == TCaseOperation::coStandard) {
        QString r = S;
        for (QChar &c : r) {
            const char16_t u = c.unicode();
            if (upper && u >= u'a' && u <= u'z') c = QChar(char16_t(u - 32));
            else if (!upper && u >= u'A' && u <= u'Z') c = QChar(char16_t(u + 32));
        }
        return r;
    }
    return upper ? S.toUpper() : S.toLower();
}

int TCStrFunc::StrCount(const QString &S, const QString &SubStr, TStrCountOperation Operation)
{
    if (S.isEmpty() || SubStr.isEmpty()) return 0;
    int count = 0;
    if (Operation == TStrCountOperation::soNormal) {
        const std::vector<int> sub = CharStarts(SubStr);
        const QStringView first = CharAt(SubStr, sub, 0);
        const std::vector<int> s = CharStarts(S);
        for (int k = 0; k + 1 < int(s.size()); ++k)
            if (CharAt(S, s, k) == first) ++count;
        return count;
    }
    const QChar first = SubStr[0];
    for (QChar c : S) {
        if (c != first) continue;
        if (Operation == TStrCountOperation::soByte && IsLow(c.unicode())) continue;
        ++count;
    }
    return count;
}

quint16 TCStrFunc::StrAsc(const QString &S)
{
    if (S.isEmpty()) return 0;
    if (StrType(S, 1) == TStringType::stLeadByte) return quint16(S[0].unicode() * 256u + S[1].unicode());
    return S[0].unicode();
}

QString TCStrFunc::StrChr(quint16 Value)
{
    if (Value >> 8) {
        const QChar pair[2] = {QChar(char16_t(Value >> 8)), QChar(char16_t(Value & 0xFF))};
        return QString(pair, 2);
    }
    return QString(QChar(char16_t(Value)));
}

QString TCStrFunc::StrFilter(const QString &S)
{
    QString r = S;
    for (QChar &c : r) {
        const unsigned low = c.unicode() & 0xFFu;
        c = QChar(char16_t(((low & 0x0Fu) << 4) | (low >> 4)));
    }
    return r;
}

QString TCStrFunc::StrFilterEx(const QString &S, quint8 Mask)
{
    QString r = S;
    for (QChar &c : r) c = QChar(char16_t(c.unicode() ^ Mask));
    return r;
}

TRootType TCStrFunc::StrIsRoot(const QString &PathName, QChar Delimiter)
{
    // The Linux file system has one root, "/" alone.
    if (Delimiter == u'/' && PathName == QStringView(u"/")) return TRootType::rtLocalRoot;
    const int n = int(PathName.size());
    if (n < 3) return TRootType::rtNone;
    // A drive form such as "C:/" with the given delimiter is a local root only when it is exactly
    // three units long.
    if (n == 3 && PathName[1] == u':' && PathName[2] == Delimiter) return TRootType::rtLocalRoot;
    // With "/" as delimiter, "//server/" (three delimiters) and "//server/share/" (four) are
    // network roots; a deeper path has more delimiters and gives rtNone.
    if (PathName[0] == Delimiter && PathName[1] == Delimiter && PathName[n - 1] == Delimiter) {
        const int count = int(PathName.count(Delimiter));
        if (count == 3) return TRootType::rtNetworkRoot;
        if (count == 4) {
            const qsizetype first = PathName.indexOf(Delimiter, 2);
            if (first >= 0 && PathName.indexOf(Delimiter, first + 1) >= 0) return TRootType::rtNetworkRoot;
        }
    }
    return TRootType::rtNone;
}

QString TCStrFunc::StrPathSeparator(const QString &PathName, TPathSeparatorOperation Operation, QChar Delimiter)
{
    const bool endsWith = !PathName.isEmpty() && PathName.back() == Delimiter;
    if (Operation == TPathSeparatorOperation::poAdd) return endsWith ? PathName : PathName + Delimiter;
    // A root keeps its trailing delimiter, so poSub leaves "/" and "C:/" unchanged while "/usr/"
    // becomes "/usr".
    if (endsWith && StrIsRoot(PathName, Delimiter) == TRootType::rtNone) return PathName.left(PathName.size() - 1);
    return PathName;
}

QString TCStrFunc::StrGetPathName(const QString &PathName, TPathTypeOperation PathType)
{
    Q_UNUSED(PathType); // no 8.3 names here: both forms are the long one
    if (PathName.isEmpty() || PathName[0] != u'/') return QString();
    QString result = QStringLiteral("/");
    // Empty parts are skipped, so repeated slashes collapse; "." and ".." are kept as names and
    // resolved like any other part.
    const QStringList parts = PathName.split(u'/', Qt::SkipEmptyParts);
    for (const QString &part : parts) {
        const QString candidate = StrPathSeparator(result, TPathSeparatorOperation::poAdd) + part;
        struct stat st;
        // lstat does not follow a final symbolic link, so a link whose target is missing still
        // counts as present under its own name.
        if (::lstat(EncodeFileName(candidate).constData(), &st) == 0) {
            result = candidate;
            continue;
        }
        // Not there as written: look for the entry that differs only in case.
        QString found;
        const QByteArray dirBytes = EncodeFileName(result);
        // The directory is closed when dir goes out of scope, also on the early returns below.
        std::unique_ptr<DIR, int (*)(DIR *)> dir(::opendir(dirBytes.constData()), ::closedir);
        if (!dir) return QString();
        QStringList matches;
        while (const dirent *entry = ::readdir(dir.get())) {
            const QString name = DecodeFileName(entry->d_name, qsizetype(strlen(entry->d_name)));
            if (name.compare(part, Qt::CaseInsensitive) == 0) matches.append(name);
        }
        if (matches.isEmpty()) return QString();
        // Several names can differ only in case; sorting makes the choice repeatable by taking the
        // first in QString order.
        std::sort(matches.begin(), matches.end());
        result = StrPathSeparator(result, TPathSeparatorOperation::poAdd) + matches.first();
    }
    return result;
}

QString TCStrFunc::StrStretch(const QString &S, int MaxLength, TStretchStyle Style, QChar Delimiter)
{
    const int length = int(S.size());
    if (MaxLength < 1) return QString();
    // At three units or fewer there is no room for "...", so the text is simply truncated.
    if (MaxLength <= 3) return S.left(MaxLength);
    if (MaxLength >= length) return S;

    const QString ellipsis = QStringLiteral("...");
    auto rightCut = [&] {
        int keep = MaxLength - 3;
        // If the last kept unit starts a surrogate pair, one unit fewer is kept, e.g. MaxLength 6
        // keeps 2 units instead of 3.
        if (StrType(S, keep) == TStringType::stLeadByte) --keep;
        return S.left(keep) + ellipsis;
    };
    auto leftCut = [&] {
        const QString tail = S.right(MaxLength);
        int keep = MaxLength - 3;
        // S.right(keep) starts at tail position 4; if tail position 3 is a high surrogate paired
        // with 4, dropping one more unit avoids starting on the low half.
        if (StrType(tail, 3) == TStringType::stLeadByte) --keep;
        return ellipsis + S.right(keep);
    };

    switch (Style) {
    case TStretchStyle::ssLeft: return leftCut();
    case TStretchStyle::ssFile:
    case TStretchStyle::ssDrive: break;
    default: // ssNone, ssRight and anything outside the enumeration
        return rightCut();
    }

    const bool isFile = Style == TStretchStyle::ssFile;
    // Without a delimiter, ssFile keeps the start of the text and ssDrive keeps the end.
    if (!S.contains(Delimiter)) return isFile ? rightCut() : leftCut();

    const bool endsWithDelimiter = S.back() == Delimiter;
    // Adding a final delimiter lets the loop below end every part on one; the last part loses it
    // again unless S itself ended with it.
    const QString P = StrPathSeparator(S, TPathSeparatorOperation::poAdd, Delimiter);

    // Parts each end with their delimiter; a leading double delimiter keeps
    // the server name in the first part.
    QStringList parts;
    qsizetype pos = 0;
    bool first = true;
    while (pos < P.size()) {
        // For "//server/share/dir" the search starts after the leading pair, so the first part is
        // "//server/".
        const qsizetype from = (first && P.startsWith(QString(2, Delimiter))) ? pos + 2 : pos;
        const qsizetype next = P.indexOf(Delimiter, from);
        if (next < 0) break;
        parts.append(P.mid(pos, next - pos + 1));
        pos = next + 1;
        first = false;
    }
    if (!endsWithDelimiter && !parts.isEmpty())
        parts.last() = StrPathSeparator(parts.last(), TPathSeparatorOperation::poSub, Delimiter);

    const int count = int(parts.size());
    // With fewer than three parts there is no middle to drop, so the plain right cut is used.
    if (count < 3) return rightCut();

    const QString &F = parts.first();
    const QString &T = parts.last();
    const QString dots = ellipsis + Delimiter;
    const int W = int(F.size() + T.size() + dots.size());
    // W is the width of first part, ".../" and last part; e.g. "/usr/local/share/doc/file.txt"
    // gives "/", "file.txt" and W = 13.
    if (MaxLength < W) return rightCut();

    QString M;
    if (isFile) {
        // ssFile keeps middle parts from the left while they fit: with MaxLength 25 the example
        // above gives "/usr/local/.../file.txt".
        for (int k = 1; k <= count - 2; ++k) {
            if (M.size() + parts[k].size() + W > MaxLength) break;
            M += parts[k];
        }
        return F + M + dots + T;
    }
    // ssDrive keeps middle parts from the right: the same example gives "/.../share/doc/file.txt".
    for (int k = count - 2; k >= 1; --k) {
        if (M.size() + parts[k].size() + W > MaxLength) break;
        M = parts[k] + M;
    }
    return F + dots + M + T;
}

QString TCStrFunc::StrBin(quint32 Value, int Digits, bool Zero)
{
    if (Digits < 1) return QString();
    // Digits is capped at 32, and fewer digits than the value needs drops its high bits, e.g.
    // StrBin(5, 2, true) gives "01".
    const int n = std::min(Digits, 32);
    QString r;
    r.reserve(n);
    for (int bit = n - 1; bit >= 0; --bit) r += (Value >> bit) & 1u ? u'1' : u'0';
    // Leading zeros go up to the first "1", e.g. StrBin(5, 8, false) gives "101"; an all-zero
    // result keeps every digit.
    if (!Zero) {
        const qsizetype one = r.indexOf(u'1');
        if (one > 0) r.remove(0, one);
    }
    return r;
}

QString TCStrFunc::StrHex(quint32 Value, int Digits, bool Zero)
{
    if (Digits < 1) return QString();
    const int n = std::min(Digits, 8);
    static const char16_t digits[] = u"0123456789ABCDEF";
    QString r;
    r.reserve(n);
    for (int nibble = n - 1; nibble >= 0; --nibble) r += QChar(digits[(Value >> (nibble * 4)) & 0xFu]);
    // As with StrBin, a value of zero keeps all its zeros, e.g. StrHex(0, 4, false) gives "0000";
    // with more than 8 digits asked for, only 8 are written.
    if (!Zero) {
        qsizetype k = 0;
        while (k < r.size() && r[k] == u'0') ++k;
        if (k < r.size()) r.remove(0, k);
    }
    return r;
}

bool TCStrFunc::StrBinValBuffer(const QString &S, quint32 &Value)
{
    Value = 0;
    if (S.isEmpty()) return false;
    // Only the first 32 units are read and parsing stops at the first non-binary unit, so "101x"
    // gives 5 and true.
    const QStringView head = QStringView(S).left(32);
    quint32 v = 0;
    qsizetype k = 0;
    for (; k < head.size(); ++k) {
        const char16_t c = head[k].unicode();
        if (c != u'0' && c != u'1') break;
        v = (v << 1) | quint32(c - u'0');
    }
    // False only when S does not start with a digit; Value is then 0.
    if (k == 0) return false;
    Value = v;
    return true;
}

bool TCStrFunc::StrHexValBuffer(const QString &S, quint32 &Value)
{
    Value = 0;
    if (S.isEmpty()) return false;
    // Upper-casing first lets "a" to "f" parse; at most 8 digits are read, so "1f2g" gives 0x1F2.
    const QString upper = StrCase(S, TCaseType::ctUpper, TCaseOperation::coFileName);
    const QStringView head = QStringView(upper).left(8);
    quint32 v = 0;
    qsizetype k = 0;
    for (; k < head.size(); ++k) {
        const char16_t c = head[k].unicode();
        quint32 d;
        if (c >= u'0' && c <= u'9') d = c - u'0';
        else if (c >= u'A' && c <= u'F') d = c - u'A' + 10;
        else break;
        v = (v << 4) | d;
    }
    if (k == 0) return false;
    Value = v;
    return true;
}

quint32 TCStrFunc::StrBinVal(const QString &S)
{
    quint32 v = 0;
    StrBinValBuffer(S, v);
    return v;
}

quint32 TCStrFunc::StrHexVal(const QString &S)
{
    quint32 v = 0;
    StrHexValBuffer(S, v);
    return v;
}

// A negative amount gives dtError and an empty string, which StrDecimal passes on unchanged.
QString TCStrFunc::StrDecimalEx(TCurrency Value, TDecimalType &DecimalType)
{
    const qint64 raw = Value.raw;
    if (raw < 0) {
        DecimalType = TDecimalType::dtError;
        return QString();
    }
    constexpr qint64 S = TCurrency::Scale;
    qint64 divisor;
    // The thresholds are decimal (above 999, 999999, ...) while the divisors are powers of 1024,
    // so 1000 bytes becomes "0.97" with dtKByte.
    if (raw > (1000000000000LL - 1) * S) {
        DecimalType = TDecimalType::dtTByte;
        divisor = qint64(1) << 40;
    } else if (raw > (1000000000LL - 1) * S) {
        DecimalType = TDecimalType::dtGByte;
        divisor = qint64(1) << 30;
    } else if (raw > (1000000LL - 1) * S) {
        DecimalType = TDecimalType::dtMByte;
        divisor = qint64(1) << 20;
    } else if (raw > 999 * S) {
        DecimalType = TDecimalType::dtKByte;
        divisor = 1024;
    } else {
        DecimalType = TDecimalType::dtByte;
        return CurrencyText(raw);
    }
    // q = Value / divisor, kept exact: whole units and truncated hundredths.
    const qint64 unit = divisor * S;
    const qint64 whole = raw / unit;
    // Hundredths are truncated; every product here stays below the 64-bit limit, since unit is at
    // most 2^40 * 10000 and the remainder is below unit.
    const qint64 hundredths = (raw % unit) * 100 / unit;
    const QString integer = CurrencyText(whole * S);
    // Three or more integer digits show no fraction, e.g. 150 KB gives "150".
    if (integer.size() >= 3) return integer;
    const QString h = QString::number(hundredths).rightJustified(2, u'0');
    // The fraction fills out three digits in all: 1536 bytes gives "1.50", and 12800 bytes gives
    // "12" plus one digit, "12.5".
    return integer + u'.' + h.left(3 - integer.size());
}

QString TCStrFunc::StrDecimal(TCurrency Value)
{
    TDecimalType type;
    const QString number = StrDecimalEx(Value, type);
    switch (type) {
    case TDecimalType::dtByte:
        return number + QString::fromUtf16(u"\uFF8A\uFF9E\uFF72\uFF84"); // half-width katakana "byte"
    case TDecimalType::dtKByte: return number + QStringLiteral("KB");
    case TDecimalType::dtMByte: return number + QStringLiteral("MB");
    case TDecimalType::dtGByte: return number + QStringLiteral("GB");
    case TDecimalType::dtTByte: return number + QStringLiteral("TB");
    case TDecimalType::dtError: break;
    }
    return QString();
}
