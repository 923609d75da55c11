/*
 * Routes each message box through one replaceable handler kept in a function-local static; with no
 * handler it shows a modal QMessageBox captioned with the application's display name.
 */
#include "base/MsgBox.h"

#include <QGuiApplication>

#include <cerrno>
#include <cstring>

namespace {
TMsgBoxHandler &Handler()
{
    static TMsgBoxHandler handler;
    return handler;
}
} // namespace

QMessageBox::StandardButton MsgBox(QWidget *parent, QMessageBox::Icon icon, const QString &text,
                                   QMessageBox::StandardButtons buttons)
{
    QString shown = text;
    // Converted before the handler too, so handlers only ever see "\n".
    shown.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    if (Handler()) return Handler()(parent, icon, shown, buttons);
    QMessageBox box(icon, QGuiApplication::applicationDisplayName(), shown, buttons, parent);
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

TMsgBoxHandler SetMsgBoxHandler(TMsgBoxHandler handler)
{
    // Moving out leaves the stored handler empty until the new one is assigned.
    TMsgBoxHandler previous = std::move(Handler());
    Handler() = std::move(handler);
    return previous;
}

QString RenameFailedText(const QString &newName, int error)
{
    // EEXIST shows only the name; any other error adds the system's text on a second line.
    if (error == EEXIST) return QStringLiteral("%1 は既に存在します。").arg(newName);
    return QStringLiteral("%1 に名前を変更できません。\r\n%2")
        .arg(newName, QString::fromLocal8Bit(std::strerror(error)));
}
