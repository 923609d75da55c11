#pragma once
// Key bindings as 16-bit shortcut values and their texts.
//
// A shortcut value holds a virtual-key code (the key numbering of the
// binding files, which came from Windows) in its low byte; 0x2000 adds Shift,
// 0x4000 Ctrl, 0x8000 Alt; 0 means no binding. The key text is what
// ShortCut.ini stores and the key dialog shows: the prefixes "Shift+",
// "Ctrl+", "Alt+" (in this order) and one key name ("A", "Num5", "F12",
// "BkSp", "変換", ":" ...). Punctuation keys are named as on a Japanese
// keyboard.
//
// The values are mapped to Qt key sequences for the menu items, and key
// events are mapped back for key capture.
//
// Pure functions; any thread.

#include <QKeySequence>
#include <QString>
#include <QStringList>

class QKeyEvent;

using TShortCut = quint16;

constexpr TShortCut scShift = 0x2000;
constexpr TShortCut scCtrl = 0x4000;
constexpr TShortCut scAlt = 0x8000;

// Modifier bits of a key text: "shift", "ctrl", "alt" anywhere in it,
// compared without regard to case.
TShortCut KeyTextModifiers(const QString &text);

// Key text -> shortcut value; 0 when the text names no key. Modifier
// prefixes are read in any order and case; a text containing "無変換",
// "変換" or "num" is read by those words (keypad digit = the last character).
TShortCut KeyTextToShortCut(const QString &text);

// Shortcut value -> key text; empty for 0 and for keys without a name.
// Keypad digits are written "Num5"; 変換 and 無変換 are written bare.
QString ShortCutToKeyText(TShortCut shortCut);

// The name of a virtual key alone ("A", "Num0", "F1", "Del", ":"); empty
// when it has none.
QString VirtualKeyName(int vk);

// The key names the key dialog offers, in its order, after its empty entry.
const QStringList &KeyNameList();

// Shortcut value <-> Qt key sequence. A value without a Qt key gives an
// empty sequence; a sequence that no value describes gives 0.
QKeySequence ShortCutToKeySequence(TShortCut shortCut);
TShortCut KeySequenceToShortCut(const QKeySequence &sequence);

// The virtual key of a key event (the key itself, modifiers left out);
// 0 when the key has none. Shifted punctuation is read back to its key as
// on a Japanese keyboard ("+" is the ";" key).
int VirtualKeyOfEvent(const QKeyEvent *event);
