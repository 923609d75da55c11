/*
 * Shows a one-line text prompt in a QInputDialog, unless a handler has been installed with
 * SetInputBoxHandler, which then answers in its place.
 */
#include "favorites/InputBox.h"

#include <QInputDialog>
#include <QLineEdit>

namespace {
TInputBoxHandler &Handler()
{
    static TInputBoxHandler handler;
    return handler;
}
} // namespace

bool InputQuery(QWidget *parent, const QString &caption, const QString &prompt, QString &value)
{
    // An installed handler takes over completely, including whether `value` changes.
    if (Handler()) return Handler()(parent, caption, prompt, value);
    QInputDialog box(parent);
    box.setObjectName(QStringLiteral("InputBox"));
    box.setWindowTitle(caption);
    box.setLabelText(prompt);
    box.setTextValue(value);
    box.setOkButtonText(QStringLiteral("OK"));
    box.setCancelButtonText(QStringLiteral("キャンセル"));
    // The box is kept at least 420 wide so that long paths fit.
    box.resize(qMax(box.sizeHint().width(), 420), box.sizeHint().height());
    if (box.exec() != QDialog::Accepted) return false;
    value = box.textValue();
    return true;
}

TInputBoxHandler SetInputBoxHandler(TInputBoxHandler handler)
{
    // The old handler is moved out before the new one goes in, so the caller can put it back
    // later.
    TInputBoxHandler previous = std::move(Handler());
    Handler() = std::move(handler);
    return previous;
}
