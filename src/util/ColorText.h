#pragma once
// Colours as the settings files store them: a 32-bit value that is either
// 00BBGGRR or a system colour code (0xFF000000 | index), written as a colour
// name such as "clBtnFace", "clWindowText" or "clGray" where the value has
// one, otherwise as "$" followed by eight hexadecimal digits ("$009314FF").

#include <QString>
#include <QtGlobal>

using TColor = qint32;

constexpr TColor ColorSystemBase = static_cast<TColor>(0xFF000000u);
constexpr TColor SystemColor(int index)
{
    return static_cast<TColor>(0xFF000000u | unsigned(index));
}

constexpr TColor clBlack = 0x000000;
constexpr TColor clMaroon = 0x000080;
constexpr TColor clGreen = 0x008000;
constexpr TColor clOlive = 0x008080;
constexpr TColor clNavy = 0x800000;
constexpr TColor clPurple = 0x800080;
constexpr TColor clTeal = 0x808000;
constexpr TColor clGray = 0x808080;
constexpr TColor clSilver = 0xC0C0C0;
constexpr TColor clRed = 0x0000FF;
constexpr TColor clLime = 0x00FF00;
constexpr TColor clYellow = 0x00FFFF;
constexpr TColor clBlue = 0xFF0000;
constexpr TColor clFuchsia = 0xFF00FF;
constexpr TColor clAqua = 0xFFFF00;
constexpr TColor clWhite = 0xFFFFFF;
constexpr TColor clNone = 0x1FFFFFFF;
constexpr TColor clDefault = 0x20000000;

// System colours by their index in the desktop's colour table.
constexpr TColor clWindow = SystemColor(5);
constexpr TColor clWindowText = SystemColor(8);
constexpr TColor clHighlight = SystemColor(13);
constexpr TColor clHighlightText = SystemColor(14);
constexpr TColor clBtnFace = SystemColor(15);
constexpr TColor clBtnShadow = SystemColor(16);
constexpr TColor clGrayText = SystemColor(17);
constexpr TColor clBtnText = SystemColor(18);

inline bool IsSystemColor(TColor c)
{
    return (static_cast<quint32>(c) & 0xFF000000u) == 0xFF000000u;
}

// Name when the value has one, else "$" and eight upper-case hex digits.
QString ColorToString(TColor color);

// Accepts the names (any case), "$" hex and decimal integers. False when the
// text is none of these; the value is then left alone.
bool StringToColor(const QString &text, TColor *color);

// The text's colour, or the default when it does not convert.
TColor StringToColorDef(const QString &text, TColor def);
