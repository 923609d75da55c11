/*
 * Converts colours to and from their settings-file text. ColorToString and StringToColor scan
 * kNames in the same order, so a value is written as its name when one matches and a name reads
 * back without regard to case. Any other value is written as "$" hex and read through
 * TMemIniFile::ParseInteger, so a written "$" value reads back unchanged. StringToColorDef wraps
 * StringToColor with a fallback.
 */
#include "util/ColorText.h"

#include "util/IniFile.h"

#include <iterator>

namespace {

struct NamedColor
{
    const char *name;
    TColor value;
};

constexpr NamedColor kNames[] = {
    {"clBlack", clBlack},
    {"clMaroon", clMaroon},
    {"clGreen", clGreen},
    {"clOlive", clOlive},
    {"clNavy", clNavy},
    {"clPurple", clPurple},
    {"clTeal", clTeal},
    {"clGray", clGray},
    {"clSilver", clSilver},
    {"clRed", clRed},
    {"clLime", clLime},
    {"clYellow", clYellow},
    {"clBlue", clBlue},
    {"clFuchsia", clFuchsia},
    {"clAqua", clAqua},
    {"clWhite", clWhite},
    {"clMoneyGreen", 0xC0DCC0},
    {"clSkyBlue", 0xF0CAA6},
    {"clCream", 0xF0FBFF},
    {"clMedGray", 0xA4A0A0},
    {"clScrollBar", SystemColor(0)},
    {"clBackground", SystemColor(1)},
    {"clActiveCaption", SystemColor(2)},
    {"clInactiveCaption", SystemColor(3)},
    {"clMenu", SystemColor(4)},
    {"clWindow", SystemColor(5)},
    {"clWindowFrame", SystemColor(6)},
    {"clMenuText", SystemColor(7)},
    {"clWindowText", SystemColor(8)},
    {"clCaptionText", SystemColor(9)},
    {"clActiveBorder", SystemColor(10)},
    {"clInactiveBorder", SystemColor(11)},
    {"clAppWorkSpace", SystemColor(12)},
    {"clHighlight", SystemColor(13)},
    {"clHighlightText", SystemColor(14)},
    {"clBtnFace", SystemColor(15)},
    {"clBtnShadow", SystemColor(16)},
    {"clGrayText", SystemColor(17)},
    {"clBtnText", SystemColor(18)},
    {"clInactiveCaptionText", SystemColor(19)},
    {"clBtnHighlight", SystemColor(20)},
    {"cl3DDkShadow", SystemColor(21)},
    {"cl3DLight", SystemColor(22)},
    {"clInfoText", SystemColor(23)},
    {"clInfoBk", SystemColor(24)},
    {"clHotLight", SystemColor(26)},
    {"clGradientActiveCaption", SystemColor(27)},
    {"clGradientInactiveCaption", SystemColor(28)},
    {"clMenuHighlight", SystemColor(29)},
    {"clMenuBar", SystemColor(30)},
    {"clNone", clNone},
    {"clDefault", clDefault},
};

} // namespace

QString ColorToString(TColor color)
{
    for (const NamedColor &n : kNames)
        if (n.value == color) return QString::fromLatin1(n.name);
    // For an unnamed value, the cast keeps a negative qint32 from printing with a minus sign, so
    // the system code 0xFF000040 becomes "$FF000040" and 0x123456 becomes "$00123456".
    return QStringLiteral("$%1").arg(static_cast<quint32>(color), 8, 16, QLatin1Char('0')).toUpper();
}

bool StringToColor(const QString &text, TColor *color)
{
    const QString t = text.trimmed();
    for (const NamedColor &n : kNames) {
        // The text is trimmed and compared without case, so " clbtnface " reads as clBtnFace.
        if (t.compare(QLatin1StringView(n.name), Qt::CaseInsensitive) == 0) {
            *color = n.value;
            return true;
        }
    }
    int value;
    // Anything that is not a name must parse as an integer. Eight hex digits wrap to a negative
    // qint32, so "$FF000040" reads back as the system code it came from. On failure *color is not
    // written.
    if (!TMemIniFile::ParseInteger(t, &value)) return false;
    *color = value;
    return true;
}

TColor StringToColorDef(const QString &text, TColor def)
{
    TColor c = def;
    return StringToColor(text, &c) ? c : def;
}
