/*
 * Converts a key binding between three forms: the 16-bit value, the key text of the binding files,
 * and Qt key sequences and key events. Each conversion goes through the virtual-key code held in
 * the value's low byte. kNamedKeys gives the names and Qt keys of the named keys, while digits,
 * letters, keypad digits and function keys are computed from code ranges. Text is read and written
 * in the framework's format (StandardShortCutText, StandardTextToShortCut), with keypad digits and
 * the two conversion keys handled around it. Key events are mapped back through the same table
 * after shifted characters are turned back into their keys.
 */
#include "custom/ShortCutKey.h"

#include <QHash>
#include <QKeyEvent>

namespace {

constexpr int kVkConvert = 0x1C;
constexpr int kVkNonConvert = 0x1D;

struct TNamedKey
{
    int vk;
    const char *name; // UTF-8
    Qt::Key qtKey;
};

// Keys with a fixed name, by virtual-key code. Digits, letters, keypad digits
// and function keys are computed.
const TNamedKey kNamedKeys[] = {
    {0x08, "BkSp", Qt::Key_Backspace},
    {0x09, "Tab", Qt::Key_Tab},
    {0x0D, "Enter", Qt::Key_Return},
    {0x1B, "Esc", Qt::Key_Escape},
    {kVkConvert, "変換", Qt::Key_Henkan},
    {kVkNonConvert, "無変換", Qt::Key_Muhenkan},
    {0x20, "Space", Qt::Key_Space},
    {0x21, "PgUp", Qt::Key_PageUp},
    {0x22, "PgDn", Qt::Key_PageDown},
    {0x23, "End", Qt::Key_End},
    {0x24, "Home", Qt::Key_Home},
    {0x25, "Left", Qt::Key_Left},
    {0x26, "Up", Qt::Key_Up},
    {0x27, "Right", Qt::Key_Right},
    {0x28, "Down", Qt::Key_Down},
    {0x2D, "Ins", Qt::Key_Insert},
    {0x2E, "Del", Qt::Key_Delete},
    // Punctuation keys of a Japanese keyboard.
    {0xBA, ":", Qt::Key_Colon},
    {0xBB, ";", Qt::Key_Semicolon},
    {0xBC, ",", Qt::Key_Comma},
    {0xBD, "-", Qt::Key_Minus},
    {0xBE, ".", Qt::Key_Period},
    {0xBF, "/", Qt::Key_Slash},
    {0xC0, "@", Qt::Key_At},
    {0xDB, "[", Qt::Key_BracketLeft},
    {0xDC, "\\", Qt::Key_Backslash},
    {0xDD, "]", Qt::Key_BracketRight},
    {0xDE, "^", Qt::Key_AsciiCircum},
    {0xE2, "\\", Qt::Key_Backslash}, // the second backslash key (ろ)
};

const TNamedKey *NamedKey(int vk)
{
    // A linear search; the first entry with the code wins.
    for (const TNamedKey &k : kNamedKeys) {
        if (k.vk == vk) return &k;
    }
    return nullptr;
}

// The framework's key name of a virtual key: keypad digits read as plain
// digits here; ShortCutToKeyText adds their "Num".
QString StandardKeyName(int vk)
{
    // Digit and letter codes equal their ASCII characters, so 0x41 gives "A". Keypad 0x65 gives
    // "5", and the function keys run from 0x70 ("F1") to 0x7B ("F12").
    if ((vk >= 0x30 && vk <= 0x39) || (vk >= 0x41 && vk <= 0x5A)) return QString(QChar(vk));
    if (vk >= 0x60 && vk <= 0x69) return QString(QChar('0' + vk - 0x60));
    if (vk >= 0x70 && vk <= 0x7B) return QStringLiteral("F%1").arg(vk - 0x70 + 1);
    if (const TNamedKey *k = NamedKey(vk)) return QString::fromUtf8(k->name);
    return QString();
}

QString StandardShortCutText(TShortCut shortCut)
{
    // Modifiers are written in the fixed order Shift, Ctrl, Alt. For example, 0x6041 (0x2000 |
    // 0x4000 | 0x41) gives "Shift+Ctrl+A". A code without a name gives empty text even when
    // modifier bits are set.
    const QString name = StandardKeyName(shortCut & 0xFF);
    if (name.isEmpty()) return QString();
    QString text;
    if (shortCut & scShift) text += QLatin1String("Shift+");
    if (shortCut & scCtrl) text += QLatin1String("Ctrl+");
    if (shortCut & scAlt) text += QLatin1String("Alt+");
    return text + name;
}

// The framework's reading: modifier prefixes in any order and case, then a
// key name compared without regard to case, first by ascending key code.
TShortCut StandardTextToShortCut(QString text)
{
    TShortCut modifiers = 0;
    for (;;) {
        if (text.startsWith(QLatin1String("Shift+"), Qt::CaseInsensitive)) modifiers |= scShift;
        else if (text.startsWith(QLatin1String("Ctrl+"), Qt::CaseInsensitive)) modifiers |= scCtrl;
        else if (text.startsWith(QLatin1String("Alt+"), Qt::CaseInsensitive)) modifiers |= scAlt;
        else break;
        // Each prefix holds exactly one '+', so this cuts off just the matched prefix. For
        // example, "ctrl+SHIFT+a" leaves modifiers Ctrl|Shift and the text "a".
        text = text.mid(text.indexOf(QLatin1Char('+')) + 1);
    }
    // Text made only of prefixes, such as "Ctrl+", gives 0, so there is no binding of modifiers
    // alone.
    if (text.isEmpty()) return 0;
    // Key names in lower case -> the lowest key code with that name.
    static const QHash<QString, int> byName = [] {
        QHash<QString, int> names;
        // Built once, on first use. Keypad digits are also named "0".."9", but the plain digit
        // codes (0x30..) are lower and are inserted first, so "5" reads as 0x35. In the same way,
        // "\\" reads as 0xDC and never as 0xE2.
        for (int vk = 0x08; vk <= 0xFF; ++vk) {
            const QString name = StandardKeyName(vk).toLower();
            if (!name.isEmpty() && !names.contains(name)) names.insert(name, vk);
        }
        return names;
    }();
    const int vk = byName.value(text.toLower(), 0);
    // An unknown key name gives 0 even when modifiers were read.
    return vk ? TShortCut(vk | modifiers) : 0;
}

int QtKeyOfVirtualKey(int vk)
{
    if ((vk >= 0x30 && vk <= 0x39) || (vk >= 0x41 && vk <= 0x5A))
        return vk; // Qt::Key_0.. and Qt::Key_A.. share the ASCII codes
    // Keypad digits map to the same Qt keys as plain digits. ShortCutToKeySequence adds the keypad
    // modifier to tell them apart.
    if (vk >= 0x60 && vk <= 0x69) return Qt::Key_0 + (vk - 0x60);
    if (vk >= 0x70 && vk <= 0x7B) return Qt::Key_F1 + (vk - 0x70);
    const TNamedKey *k = NamedKey(vk);
    return k ? int(k->qtKey) : 0;
}

// Qt key -> virtual key, keypad digits left to the caller.
int VirtualKeyOfQtKey(int key)
{
    // Qt's key codes for 0-9 and A-Z equal the virtual-key codes, so the code is returned
    // unchanged.
    if ((key >= Qt::Key_0 && key <= Qt::Key_9) || (key >= Qt::Key_A && key <= Qt::Key_Z)) return key;
    if (key >= Qt::Key_F1 && key <= Qt::Key_F12) return 0x70 + (key - Qt::Key_F1);
    switch (key) {
    // Qt::Key_Enter (keypad Enter) maps to the Enter code, Backtab (Shift+Tab) to Tab, and the yen
    // key to the backslash key 0xDC.
    case Qt::Key_Enter: return 0x0D;
    case Qt::Key_Backtab: return 0x09;
    case Qt::Key_yen: return 0xDC;
    default: break;
    }
    // A reverse lookup in the table. For Qt::Key_Backslash the 0xDC entry comes first and wins, so
    // 0xE2 never comes from here.
    for (const TNamedKey &k : kNamedKeys) {
        if (int(k.qtKey) == key) return k.vk;
    }
    return 0;
}

} // namespace

TShortCut KeyTextModifiers(const QString &text)
{
    // The words are searched anywhere in the text, so "Shift+A" and "a+SHIFT" both set Shift.
    const QString lower = text.toLower();
    TShortCut modifiers = 0;
    if (lower.contains(QLatin1String("shift"))) modifiers |= scShift;
    if (lower.contains(QLatin1String("ctrl"))) modifiers |= scCtrl;
    if (lower.contains(QLatin1String("alt"))) modifiers |= scAlt;
    return modifiers;
}

TShortCut KeyTextToShortCut(const QString &text)
{
    const QString lower = text.toLower();
    // "無変換" is tested first because it contains "変換". Modifiers for these keys come from
    // KeyTextModifiers, not from prefixes.
    if (lower.contains(QStringLiteral("無変換"))) return kVkNonConvert | KeyTextModifiers(text);
    if (lower.contains(QStringLiteral("変換"))) return kVkConvert | KeyTextModifiers(text);
    // Example: "Ctrl+Num5" ends in '5', giving 0x65 | Ctrl = 0x4065. A text containing "num" that
    // does not end in a digit gives 0. Such a text is never empty, so back() always has a
    // character to read.
    if (lower.contains(QLatin1String("num"))) {
        const QChar last = lower.back();
        if (last < QLatin1Char('0') || last > QLatin1Char('9')) return 0;
        return TShortCut((0x60 + last.unicode() - '0') | KeyTextModifiers(text));
    }
    return StandardTextToShortCut(text);
}

QString ShortCutToKeyText(TShortCut shortCut)
{
    const int vk = shortCut & 0xFF;
    // The conversion keys are written bare, so any modifier bits of the value are dropped from the
    // text.
    if (vk == kVkConvert || vk == kVkNonConvert) return StandardKeyName(vk);
    QString text = StandardShortCutText(shortCut);
    // StandardKeyName names a keypad digit by its single digit, so "Num" goes just before the last
    // character: "Shift+5" becomes "Shift+Num5".
    if (vk >= 0x60 && vk <= 0x69 && !text.isEmpty()) text.insert(text.size() - 1, QLatin1String("Num"));
    return text;
}

QString VirtualKeyName(int vk)
{
    // Unlike StandardKeyName, this adds the "Num" prefix to keypad digits.
    if (vk >= 0x60 && vk <= 0x69) return QStringLiteral("Num") + QChar('0' + vk - 0x60);
    return StandardKeyName(vk);
}

const QStringList &KeyNameList()
{
    // Built once, on the first call, in the dialog's order.
    static const QStringList names = [] {
        QStringList list;
        for (int d = 0; d <= 9; ++d) list << QString::number(d);
        for (int d = 0; d <= 9; ++d) list << QStringLiteral("Num%1").arg(d);
        for (char c = 'A'; c <= 'Z'; ++c) list << QString(QLatin1Char(c));
        for (int f = 1; f <= 12; ++f) list << QStringLiteral("F%1").arg(f);
        list << QStringLiteral("Ins") << QStringLiteral("Del") << QStringLiteral("Home") << QStringLiteral("End")
             << QStringLiteral("PgUp") << QStringLiteral("PgDn") << QStringLiteral("BkSp") << QStringLiteral("Space")
             << QStringLiteral("Up") << QStringLiteral("Down") << QStringLiteral("Left") << QStringLiteral("Right")
             << QStringLiteral("Enter") << QStringLiteral("Tab") << QStringLiteral("Esc") << QStringLiteral("-")
             << QStringLiteral("\\") << QStringLiteral("@") << QStringLiteral("[") << QStringLiteral(":")
             << QStringLiteral(";") << QStringLiteral("]") << QStringLiteral(",") << QStringLiteral(".")
             << QStringLiteral("変換") << QStringLiteral("無変換");
        return list;
    }();
    return names;
}

QKeySequence ShortCutToKeySequence(TShortCut shortCut)
{
    const int vk = shortCut & 0xFF;
    const int key = QtKeyOfVirtualKey(vk);
    if (key == 0) return {};
    Qt::KeyboardModifiers modifiers;
    if (shortCut & scShift) modifiers |= Qt::ShiftModifier;
    if (shortCut & scCtrl) modifiers |= Qt::ControlModifier;
    if (shortCut & scAlt) modifiers |= Qt::AltModifier;
    // The keypad modifier keeps Num5 and 5 apart as two different sequences.
    if (vk >= 0x60 && vk <= 0x69) modifiers |= Qt::KeypadModifier;
    return QKeySequence(QKeyCombination(modifiers, Qt::Key(key)));
}

TShortCut KeySequenceToShortCut(const QKeySequence &sequence)
{
    // Only a sequence of exactly one key combination maps to a value. An empty sequence or one
    // with several keys gives 0.
    if (sequence.count() != 1) return 0;
    const QKeyCombination combination = sequence[0];
    const Qt::KeyboardModifiers modifiers = combination.keyboardModifiers();
    int vk = VirtualKeyOfQtKey(combination.key());
    if (vk == 0) return 0;
    // A keypad digit moves up by 0x30 into 0x60..0x69; for example, Key_5 with the keypad modifier
    // gives 0x65.
    if ((modifiers & Qt::KeypadModifier) && vk >= 0x30 && vk <= 0x39) vk += 0x30;
    TShortCut value = TShortCut(vk);
    if (modifiers & Qt::ShiftModifier) value |= scShift;
    if (modifiers & Qt::ControlModifier) value |= scCtrl;
    if (modifiers & Qt::AltModifier) value |= scAlt;
    return value;
}

int VirtualKeyOfEvent(const QKeyEvent *event)
{
    const int key = event->key();
    // Keypad keys other than digits and Enter give 0.
    if (event->modifiers() & Qt::KeypadModifier) {
        if (key >= Qt::Key_0 && key <= Qt::Key_9) return 0x60 + (key - Qt::Key_0);
        if (key == Qt::Key_Enter) return 0x0D;
        return 0; // other keypad keys have no name
    }
    // Shifted characters of a Japanese keyboard, back to their keys.
    switch (key) {
    case Qt::Key_Exclam: return '1';
    case Qt::Key_QuoteDbl: return '2';
    case Qt::Key_NumberSign: return '3';
    case Qt::Key_Dollar: return '4';
    case Qt::Key_Percent: return '5';
    case Qt::Key_Ampersand: return '6';
    case Qt::Key_Apostrophe: return '7';
    case Qt::Key_ParenLeft: return '8';
    case Qt::Key_ParenRight: return '9';
    case Qt::Key_Asterisk: return 0xBA;
    case Qt::Key_Plus: return 0xBB;
    case Qt::Key_Less: return 0xBC;
    case Qt::Key_Equal: return 0xBD;
    case Qt::Key_Greater: return 0xBE;
    case Qt::Key_Question: return 0xBF;
    case Qt::Key_QuoteLeft: return 0xC0;
    case Qt::Key_BraceLeft: return 0xDB;
    case Qt::Key_Bar: return 0xDC;
    case Qt::Key_BraceRight: return 0xDD;
    case Qt::Key_AsciiTilde: return 0xDE;
    case Qt::Key_Underscore: return 0xE2;
    default: break;
    }
    return VirtualKeyOfQtKey(key);
}
