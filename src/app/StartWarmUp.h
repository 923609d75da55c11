#pragma once
// Start-up work that the second processor does while the interface thread
// builds the window: reading the font configuration (a few milliseconds of
// parsing before the first text can be measured) and loading the icon
// theme's index (as long again, paid by the first icon looked up).
//
// Threads: the functions are called on the interface thread only; the work
// runs on threads of its own. Until WaitWarmUp has returned the interface
// thread looks up no icon (the widget style only reads the theme's name,
// which is set before the icon thread starts) and leaves the font
// configuration to fontconfig's own locking.

#include <QString>

// Before the QApplication exists: the font configuration.
void BeginFontWarmUp();
// Once the QApplication exists: the icon theme, with the fallback theme the
// window uses already set (SetIconThemeFallback).
void BeginIconWarmUp();
// True once BeginIconWarmUp has run: the fallback theme is set.
bool IconWarmUpBegun();
// Before the interface thread looks up its first icon. Does nothing when
// nothing was begun or it has been waited for already.
void WaitWarmUp();

// Without a desktop icon theme, the icons come from Adwaita when it is
// installed, else from the widget style.
void SetIconThemeFallback();
