#pragma once
// The input box: a caption, a prompt and one line of text, answered OK or
// Cancel. Tests replace the box by a handler, as with MsgBox.
//
// User-interface thread only.

#include <QString>
#include <functional>

class QWidget;

// Shows the box preset with `value`; true with the entered text in `value`
// on OK, false (value unchanged) on Cancel.
bool InputQuery(QWidget *parent, const QString &caption, const QString &prompt, QString &value);

using TInputBoxHandler =
    std::function<bool(QWidget *parent, const QString &caption, const QString &prompt, QString &value)>;
// Replaces the box (an empty handler restores it); returns the previous one.
TInputBoxHandler SetInputBoxHandler(TInputBoxHandler handler);
