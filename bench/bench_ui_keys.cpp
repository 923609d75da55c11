// Key bindings and gestures: what applying ShortCut.ini to the whole menu
// costs beside reading the file alone, and what the gesture recognizer's
// application-wide filter adds to the delivery of one mouse move.
//
// Prints "name: value" lines; runs on the offscreen platform.

#include "BenchCommon.h"

#include "app/MainFrm.h"
#include "custom/CommandSet.h"
#include "custom/TTKMouseGestures.h"
#include "util/IniFile.h"

#include <QAction>
#include <QApplication>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QWidget>
#include <QWindow>

#include <cstdio>

namespace {

// Sends moves to a window the way the platform does, going through every
// application filter. Returns nanoseconds per move.
double MoveCost(QWindow *window, int moves, Qt::MouseButtons buttons = Qt::NoButton)
{
    const double ms = BestOf(5, [&] {
        for (int i = 0; i < moves; ++i) {
            const QPointF pos(10 + i % 200, 10 + (i / 200) % 200);
            QMouseEvent move(QEvent::MouseMove, pos, window->mapToGlobal(pos), Qt::NoButton, buttons, Qt::NoModifier);
            QCoreApplication::sendEvent(window, &move);
        }
    });
    return ms * 1e6 / moves;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    const QString base = dir.path() + "/";

    TMainForm form(base, {});
    const QList<QAction *> commands = form.MenuCommands();
    {
        TMemIniFile ini(base + "ShortCut.ini");
        for (QAction *c : commands)
            ini.WriteString("ShortCut", c->objectName(),
                            QStringLiteral("Shift+Ctrl+Alt+F%1").arg(1 + c->text().size() % 12));
        ini.UpdateFile();
    }
    const double readOnly = BestOf(20, [&] { TMemIniFile ini(base + "ShortCut.ini"); });
    const double apply = BestOf(20, [&] { form.s_LoadShortCut(base + "ShortCut.ini"); });
    std::printf("commands: %d\n", int(commands.size()));
    std::printf("shortcut_ini_read_ms (baseline): %.3f\n", readOnly);
    std::printf("shortcut_ini_apply_ms: %.3f\n", apply);
    const double park = BestOf(20, [&] {
        form.s_StoreShortCut();
        form.m_bCreate = true;
        form.m_bIsShortCutOn = true;
        form.s_SuspendShortCut();
        form.s_CheckShortCut();
    });
    std::printf("park_suspend_rearm_ms: %.3f\n", park);

    QWidget window;
    window.resize(400, 400);
    window.show();
    QCoreApplication::processEvents();
    const int moves = 20000;
    const double without = MoveCost(window.windowHandle(), moves);
    const double withoutHeld = MoveCost(window.windowHandle(), moves, Qt::RightButton);
    TTTKMouseGestures mg;
    mg.GestureComponents = {"QWidget"};
    mg.StartHook();
    const double idle = MoveCost(window.windowHandle(), moves);
    mg.BeginGesture(QPoint(0, 0), &window);
    const double drawing = MoveCost(window.windowHandle(), moves, Qt::RightButton);
    mg.EndGesture();
    std::printf("mouse_move_ns_without_hook (baseline): %.0f\n", without);
    std::printf("mouse_move_ns_with_hook_idle: %.0f\n", idle);
    std::printf("mouse_move_ns_right_held_without_hook (baseline): %.0f\n", withoutHeld);
    std::printf("mouse_move_ns_with_hook_drawing: %.0f\n", drawing);
    return 0;
}
