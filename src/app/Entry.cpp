#include "app/Entry.h"

#include "app/BaseFolder.h"
#include "app/MainFrm.h"
#include "app/QuitSignals.h"
#include "app/SingleInstance.h"
#include "app/StartWarmUp.h"
#include "base/MsgBox.h"
#include "util/PathText.h"

#include <QApplication>

#include <cstring>

int BrellinMain(int argc, char **argv)
{
    // The font configuration is read on the second processor while the
    // application connects to the display.
    BeginFontWarmUp();
    QApplication app(argc, argv);
    // And the icon theme while the window is built up to its first icon.
    // Every way out waits for both.
    BeginIconWarmUp();
    struct TWarmUpWait
    {
        ~TWarmUpWait() { WaitWarmUp(); }
    } warmUpWait;
    QApplication::setApplicationDisplayName(QStringLiteral("Brellin"));
    // Qt has taken its own options out of argv. The rest are paths: their
    // bytes are decoded by the path-text rule, so a name that is not UTF-8
    // reaches the running instance and the window exactly (arguments()
    // would turn such bytes into U+FFFD).
    QStringList args;
    for (int i = 1; i < argc; ++i) args.append(DecodeFileName(argv[i], qsizetype(std::strlen(argv[i]))));

    // Before any window exists: hand the arguments to a running instance, or
    // become the instance others hand theirs to.
    const bool controlHeld = QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ControlModifier);
    TSingleInstance instance(ExecutableName());
    switch (instance.Start(args, controlHeld)) {
    case TSingleInstance::TStartMode::HandedOver: return 0;
    case TSingleInstance::TStartMode::Failed: {
        // What is wrong (the marker's folder taken, the instance not
        // answering) follows the fixed text.
        QString text = QStringLiteral("起動できません");
        if (!instance.ErrorText().isEmpty()) text += QStringLiteral("\r\n") + instance.ErrorText();
        WaitWarmUp(); // the message box's icon
        MsgBox(nullptr, QMessageBox::Critical, text);
        return 1;
    }
    case TSingleInstance::TStartMode::Independent:
    case TSingleInstance::TStartMode::Serving: break;
    }

    // Before the window reads its files: a signal then closes the window
    // once it exists rather than killing the program.
    InstallQuitHandlers();
    TMainForm window(BaseFolder(), args);
    SetQuitWindow(&window);
    TSingleInstance::TReceiver receiver;
    receiver.openPath = [&window](const QString &path) { window.OpenHandedOverPath(path); };
    receiver.restore = [&window] {
        if (window.isMinimized()) window.setWindowState(window.windowState() & ~Qt::WindowMinimized);
    };
    receiver.foreground = [&window] {
        window.raise();
        window.activateWindow();
    };
    window.show();
    instance.SetReceiver(std::move(receiver));
    const int result = app.exec();
    // A file that could not be written at shutdown fails the run.
    return result == 0 && !window.SaveFailures().isEmpty() ? 1 : result;
    // The marker goes with `instance`, after the loop has ended.
}
