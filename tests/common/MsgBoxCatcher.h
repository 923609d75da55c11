#pragma once
// Answers the program's message boxes in place of a user while it lives:
// every text shown is kept in `texts`, every box gets `answer`. The box that
// was in place before comes back when the catcher goes.

#include "base/MsgBox.h"

#include <QStringList>

struct TMsgBoxCatcher
{
    TMsgBoxCatcher()
        : FPrevious(
            SetMsgBoxHandler([this](QWidget *, QMessageBox::Icon, const QString &text, QMessageBox::StandardButtons) {
                texts.append(text);
                return answer;
            }))
    {}
    ~TMsgBoxCatcher() { SetMsgBoxHandler(FPrevious); }
    TMsgBoxCatcher(const TMsgBoxCatcher &) = delete;
    TMsgBoxCatcher &operator=(const TMsgBoxCatcher &) = delete;

    QStringList texts;
    QMessageBox::StandardButton answer = QMessageBox::Yes;

private:
    TMsgBoxHandler FPrevious;
};
