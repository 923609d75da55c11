#pragma once
// Every plain message box of the program (errors, confirmations with Yes and
// No) goes through MsgBox, so that tests can answer them instead of a user.

#include <QMessageBox>
#include <functional>

using TMsgBoxHandler = std::function<QMessageBox::StandardButton(
    QWidget *parent, QMessageBox::Icon icon, const QString &text, QMessageBox::StandardButtons buttons)>;

// Shows `text` (a "\r\n" in it is a line break) and returns the button
// pressed. The caption is the application's display name.
QMessageBox::StandardButton MsgBox(QWidget *parent, QMessageBox::Icon icon, const QString &text,
                                   QMessageBox::StandardButtons buttons = QMessageBox::Ok);

// Replaces the box by `handler` (an empty handler restores the real box);
// returns the previous handler.
TMsgBoxHandler SetMsgBoxHandler(TMsgBoxHandler handler);

// The text told when an entry cannot be given a new name (errno value).
QString RenameFailedText(const QString &newName, int error);
