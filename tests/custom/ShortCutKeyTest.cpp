/*
 * Checks the conversions between shortcut values, their key-name text, Qt key sequences and key
 * events. A value keeps the key code in its low byte and adds modifier flags above it. The cases
 * show Shift as 0x2000, Ctrl as 0x4000 and Alt as 0x8000, so Shift+Ctrl+N is 0x2000 + 0x4000 +
 * 0x4E = 0x604E. Reading text accepts any case and modifier order, while writing always gives
 * Shift, then Ctrl, then Alt.
 */
#include "custom/ShortCutKey.h"

#include <QKeyEvent>
#include <gtest/gtest.h>

// Each case must convert both ways exactly, so its text is the written form.
TEST(KeyText, EveryKeyNameBothWays)
{
    struct Case
    {
        const char *text;
        int value;
    };
    const Case cases[] = {
        {"0", 0x30},
        {"9", 0x39},
        {"A", 0x41},
        {"Z", 0x5A},
        {"Num0", 0x60},
        {"Num9", 0x69},
        {"F1", 0x70},
        {"F12", 0x7B},
        {"BkSp", 0x08},
        {"Tab", 0x09},
        {"Enter", 0x0D},
        {"Esc", 0x1B},
        {"Space", 0x20},
        {"PgUp", 0x21},
        {"PgDn", 0x22},
        {"End", 0x23},
        {"Home", 0x24},
        {"Left", 0x25},
        {"Up", 0x26},
        {"Right", 0x27},
        {"Down", 0x28},
        {"Ins", 0x2D},
        {"Del", 0x2E},
        {"変換", 0x1C},
        {"無変換", 0x1D},
        {":", 0xBA},
        {";", 0xBB},
        {",", 0xBC},
        {"-", 0xBD},
        {".", 0xBE},
        {"/", 0xBF},
        {"@", 0xC0},
        {"[", 0xDB},
        {"\\", 0xDC},
        {"]", 0xDD},
        {"^", 0xDE},
        {"Shift+Ctrl+N", 0x604E},
        {"Alt+Enter", 0x800D},
        {"Shift+Ctrl+Alt+F5", 0xE074},
        {"Ctrl+Num5", 0x4065},
        {"Shift+Del", 0x202E},
        {"Ctrl+-", 0x40BD},
        {"Alt+^", 0x80DE},
    };
    for (const Case &c : cases) {
        const QString text = QString::fromUtf8(c.text);
        EXPECT_EQ(KeyTextToShortCut(text), c.value) << c.text;
        EXPECT_EQ(ShortCutToKeyText(TShortCut(c.value)), text) << c.text;
    }
    // The second backslash key reads back as the first.
    EXPECT_EQ(ShortCutToKeyText(0xE2), "\\");
    // The same folding holds with a modifier.
    EXPECT_EQ(ShortCutToKeyText(0x40E2), "Ctrl+\\");
}

// These are read only, because the written form of most of them differs.
TEST(KeyText, ReadingIsLenient)
{
    struct Case
    {
        const char *text;
        int value;
    };
    // "Ctrl + A" fails because spaces are not trimmed, and "F13", "F0" and "NumX" fail because
    // only names in the table are accepted.
    const Case cases[] = {
        // modifiers in any order and case
        {"ctrl+shift+n", 0x604E},
        {"ALT+CTRL+x", 0xC058},
        {"Alt+Shift+Ctrl+bksp", 0xE008},
        {"ctrl+NUM5", 0x4065},
        {"num0", 0x60},
        {"Shift+Alt+Num9", 0xA069},
        // 変換 and 無変換 keep the modifiers written anywhere
        {"Shift+無変換", 0x201D},
        {"Ctrl+変換", 0x401C},
        {"無変換", 0x1D},
        {"f12", 0x7B},
        {"pgdn", 0x22},
        {"a", 0x41},
        // unreadable: no binding
        {"", 0},
        {"Ctrl+", 0},
        {"Shift+Ctrl+", 0},
        {"Hyper+A", 0},
        {"F13", 0},
        {"F0", 0},
        {"Ctrl+Num", 0},
        {"NumX", 0},
        {"Ctrl + A", 0},
        {"Enter2", 0},
        {"ＡＢ", 0},
        {"Ctrl+AB", 0},
    };
    for (const Case &c : cases) EXPECT_EQ(KeyTextToShortCut(QString::fromUtf8(c.text)), c.value) << c.text;
}

TEST(KeyText, WritingRules)
{
    EXPECT_EQ(ShortCutToKeyText(0x4065), "Ctrl+Num5");
    EXPECT_EQ(ShortCutToKeyText(0x0060), "Num0");
    EXPECT_EQ(ShortCutToKeyText(0x201D), QStringLiteral("無変換")); // written bare
    // Ctrl and Alt are dropped just as Shift is above.
    EXPECT_EQ(ShortCutToKeyText(0xC01C), QStringLiteral("変換"));
    EXPECT_EQ(ShortCutToKeyText(0), "");
    EXPECT_EQ(ShortCutToKeyText(0x4000), ""); // a modifier without a key
    EXPECT_EQ(ShortCutToKeyText(0x006A), ""); // keypad * has no name
    EXPECT_EQ(ShortCutToKeyText(0x407C), ""); // F13
    EXPECT_EQ(KeyNameList().size() + 1, 85);  // with the dialog's empty entry
    // These keys have names but are not offered in the list.
    EXPECT_FALSE(KeyNameList().contains("^"));
    EXPECT_FALSE(KeyNameList().contains("/"));
}

TEST(KeyText, QtKeySequencesRoundTrip)
{
    // Every named key is tried alone and with three modifier sets; key 0xE2 comes back as 0xDC,
    // matching the text folding above.
    for (int vk = 0x08; vk <= 0xFF; ++vk) {
        if (ShortCutToKeyText(TShortCut(vk)).isEmpty()) continue;
        for (TShortCut mods : {TShortCut(0), scShift, scCtrl, TShortCut(scShift | scCtrl | scAlt)}) {
            const TShortCut value = TShortCut(vk | mods);
            const QKeySequence seq = ShortCutToKeySequence(value);
            ASSERT_FALSE(seq.isEmpty()) << vk;
            const TShortCut back = KeySequenceToShortCut(seq);
            EXPECT_EQ(back, vk == 0xE2 ? TShortCut(0xDC | mods) : value) << std::hex << vk;
        }
    }
    // A keypad digit carries Qt's keypad modifier, while the plain digit below does not.
    EXPECT_EQ(ShortCutToKeySequence(0x4065),
              QKeySequence(QKeyCombination(Qt::ControlModifier | Qt::KeypadModifier, Qt::Key_5)));
    EXPECT_EQ(ShortCutToKeySequence(0x4035), QKeySequence(Qt::CTRL | Qt::Key_5));
    EXPECT_EQ(ShortCutToKeySequence(0x802E), QKeySequence(Qt::ALT | Qt::Key_Delete));
    EXPECT_TRUE(ShortCutToKeySequence(0).isEmpty());
    // A key with no matching code gives 0, and so does a sequence of more than one chord.
    EXPECT_EQ(KeySequenceToShortCut(QKeySequence(Qt::Key_Launch0)), 0);
    EXPECT_EQ(KeySequenceToShortCut(QKeySequence("Ctrl+A, Ctrl+B")), 0);
}

TEST(KeyText, KeyEventsNameTheirKey)
{
    struct Case
    {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        const char *name;
    };
    const Case cases[] = {
        {Qt::Key_A, Qt::NoModifier, "A"},
        {Qt::Key_5, Qt::KeypadModifier, "Num5"},
        {Qt::Key_5, Qt::ControlModifier, "5"},
        {Qt::Key_F11, Qt::NoModifier, "F11"},
        {Qt::Key_Backspace, Qt::NoModifier, "BkSp"},
        {Qt::Key_Enter, Qt::KeypadModifier, "Enter"},
        {Qt::Key_Backtab, Qt::ShiftModifier, "Tab"},
        {Qt::Key_Muhenkan, Qt::NoModifier, "無変換"},
        {Qt::Key_Slash, Qt::NoModifier, "/"},
        {Qt::Key_AsciiCircum, Qt::NoModifier, "^"},
        // shifted characters of a Japanese keyboard name their key
        {Qt::Key_Plus, Qt::ShiftModifier, ";"},
        {Qt::Key_Asterisk, Qt::ShiftModifier, ":"},
        {Qt::Key_Exclam, Qt::ShiftModifier, "1"},
        {Qt::Key_Underscore, Qt::ShiftModifier, "\\"},
        {Qt::Key_Asterisk, Qt::KeypadModifier, ""},
        {Qt::Key_Shift, Qt::ShiftModifier, ""},
        {Qt::Key_Print, Qt::NoModifier, ""},
    };
    // The event is first turned into a key code, then named; Ctrl+5 without the keypad flag names
    // the top-row 5, and Shift+Backtab names Tab.
    for (const Case &c : cases) {
        QKeyEvent event(QEvent::KeyRelease, c.key, c.modifiers);
        EXPECT_EQ(VirtualKeyName(VirtualKeyOfEvent(&event)), QString::fromUtf8(c.name)) << c.name;
    }
}
