#pragma once
// String and path functions that count either characters or UTF-16 code
// units, root tests, trailing-delimiter handling and the shortening of a text
// or path for display (StrStretch: tab captions, copy-destination lists).
//
// A "character" is one code unit, or a surrogate pair (a high surrogate
// directly followed by a low one). The enumeration names speak of bytes: a
// lead byte is a high surrogate, a trail byte a low surrogate, and the "byte"
// modes count code units. Positions are 1-based.
//
// Every function is static and thread-safe; only StrGetPathName reads the
// file system. The class is a QObject only so that a window can own an
// instance the way it owns its other components.
//
// Path functions take the delimiter as a parameter; the default is the
// platform's "/". With "/" a text that is only "/" is the file-system root.

#include <QObject>
#include <QString>
#include <QtGlobal>

enum class TStringType : int { stNull, stControl, stSingleByte, stLeadByte, stLeadByteHalf, stTrailByte, stUnknow };
enum class TOperationType : int { otNormal, otByte };
enum class TOperationFrom : int { ofLeft, ofRight };
enum class TInStrOperation : int { ioNormal, ioByte, ioStandard };
enum class TStrCountOperation : int { soNormal, soByte, soStandard };
enum class TCaseType : int { ctUpper, ctLower };
enum class TCaseOperation : int { coFileName, coStandard, coSystem };
enum class TRootType : int { rtNone, rtLocalRoot, rtNetworkRoot };
enum class TPathSeparatorOperation : int { poAdd, poSub };
enum class TPathTypeOperation : int { toLongName, toShortName };
// Settings store the ordinal (0 to 4); any other value cuts like ssRight.
enum class TStretchStyle : int { ssNone, ssRight, ssLeft, ssFile, ssDrive };
enum class TDecimalType : int { dtByte, dtKByte, dtMByte, dtGByte, dtTByte, dtError };

// Fixed-point amount: a 64-bit integer scaled by 10000 (four decimals), used
// for byte counts so that sizes keep exact integer arithmetic.
struct TCurrency
{
    qint64 raw = 0;
    static constexpr qint64 Scale = 10000;
    static constexpr TCurrency FromRaw(qint64 r) { return TCurrency{r}; }
    // Whole units (bytes). Counts beyond about 9.2e14 do not fit.
    static constexpr TCurrency FromInt(qint64 n) { return TCurrency{n * Scale}; }
};

class TCStrFunc : public QObject
{
public:
    explicit TCStrFunc(QObject *parent = nullptr) : QObject(parent) {}

    static constexpr QChar DefaultDelimiter = u'/';

    static TStringType StrType(const QString &S, int Index);
    static int StrLength(const QString &S, TOperationType Operation);
    static QString StrLeft(const QString &S, int Count, TOperationType Operation);
    static QString StrMid(const QString &S, int Index, int Count, TOperationType Operation);
    // A Count beyond the length gives the whole string, like StrLeft.
    static QString StrRight(const QString &S, int Count, TOperationType Operation);
    // 0 when not found. ioNormal counts characters, the others code units.
    static int StrInStr(int Position, const QString &S, const QString &SubStr, TOperationFrom OperationFrom,
                        TInStrOperation InStrOperation);
    // otByte: code-unit position -> character number; otNormal: character
    // number -> position of its last code unit. -1 on bad input.
    static int StrPosition(const QString &S, int Index, TOperationType Operation);
    static QString StrCase(const QString &S, TCaseType CaseType, TCaseOperation CaseOperation);
    static int StrCount(const QString &S, const QString &SubStr, TStrCountOperation Operation);
    static quint16 StrAsc(const QString &S);
    static QString StrChr(quint16 Value);
    static QString StrFilter(const QString &S);
    static QString StrFilterEx(const QString &S, quint8 Mask);

    static TRootType StrIsRoot(const QString &PathName, QChar Delimiter = DefaultDelimiter);
    static QString StrPathSeparator(const QString &PathName, TPathSeparatorOperation Operation,
                                    QChar Delimiter = DefaultDelimiter);
    // The absolute path with every component's name as the file system holds
    // it (an exact match, else the first entry equal ignoring case); empty
    // when a component is missing or the path is not absolute. Linux has no
    // 8.3 names, so toShortName gives the same as toLongName.
    static QString StrGetPathName(const QString &PathName, TPathTypeOperation PathType);

    // S cut to at most MaxLength code units with "..." where the style says;
    // a surrogate pair is never split by the "..." cuts.
    static QString StrStretch(const QString &S, int MaxLength, TStretchStyle Style, QChar Delimiter = DefaultDelimiter);

    static QString StrBin(quint32 Value, int Digits, bool Zero);
    static QString StrHex(quint32 Value, int Digits, bool Zero);
    static quint32 StrBinVal(const QString &S);
    static quint32 StrHexVal(const QString &S);
    static bool StrBinValBuffer(const QString &S, quint32 &Value);
    static bool StrHexValBuffer(const QString &S, quint32 &Value);

    // Size text with unit: "1.50KB", "512ﾊﾞｲﾄ"; empty for a negative value.
    static QString StrDecimal(TCurrency Value);
    static QString StrDecimalEx(TCurrency Value, TDecimalType &DecimalType);
};
