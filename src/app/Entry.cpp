#include "app/Entry.h"

#include "app/BaseFolder.h"
#include "app/MainFrm.h"
#include "app/MsgBox.h"
#include "app/QuitSignals.h"
#include "app/SingleInstance.h"

#include <QApplication>

int BrellinMain(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationDisplayName(QStringLiteral("Brellin"));
    QStringList args = QApplication::arguments();
    args.removeFirst();

    // Before any window exists: hand the arguments to a running instance, or
    // become the instance others hand theirs to.
    const bool controlHeld = QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ControlModifier);
    TSingleInstance instance(ExecutableName());
    switch (instance.Start(args, controlHeld)) {
    case TSingleInstance::TStartMode::HandedOver:
        return 0;
    case TSingleInstance::TStartMode::Failed:
        MsgBox(nullptr, QMessageBox::Critical, QStringLiteral("起動できません"));
        return 1;
    case TSingleInstance::TStartMode::Independent:
    case TSingleInstance::TStartMode::Serving:
        break;
    }

    TMainForm window(BaseFolder(), args);
    InstallQuitHandlers(&window);
    TSingleInstance::TReceiver receiver;
    receiver.openPath = [&window](const QString &path) { window.OpenHandedOverPath(path); };
    receiver.restore = [&window] {
        if (window.isMinimized())
            window.setWindowState(window.windowState() & ~Qt::WindowMinimized);
    };
    receiver.foreground = [&window] {
        window.raise();
        window.activateWindow();
    };
    window.show();
    instance.SetReceiver(std::move(receiver));
    return app.exec();
    // The marker goes with `instance`, after the loop has ended.
}
