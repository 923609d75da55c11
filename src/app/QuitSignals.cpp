#include "app/QuitSignals.h"

#include <QApplication>
#include <QPointer>
#include <QSessionManager>
#include <QSocketNotifier>
#include <QWidget>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

int g_pipe[2] = {-1, -1};

void OnSignal(int)
{
    const int saved = errno;
    const char byte = 1;
    // A full pipe already holds a pending request; nothing to do then.
    [[maybe_unused]] const ssize_t n = ::write(g_pipe[1], &byte, 1);
    errno = saved;
}

void CloseMainWindow(QWidget *window)
{
    if (window && window->isVisible())
        window->close();
    // A window that was never shown, or one already closed, cannot hold the
    // program; a window whose close query refused (busy) keeps running.
    if (!window || !window->isVisible())
        QCoreApplication::quit();
}

} // namespace

void InstallQuitHandlers(QWidget *mainWindow)
{
    QPointer<QWidget> window(mainWindow);

    QObject::connect(qApp, &QGuiApplication::commitDataRequest, mainWindow,
                     [window](QSessionManager &) { CloseMainWindow(window); }, Qt::DirectConnection);

    if (g_pipe[0] >= 0)
        return;
    if (::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        g_pipe[0] = g_pipe[1] = -1;
        return;
    }
    auto *notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, qApp);
    QObject::connect(notifier, &QSocketNotifier::activated, qApp, [window] {
        char buffer[64];
        while (::read(g_pipe[0], buffer, sizeof buffer) > 0) {
        }
        CloseMainWindow(window);
    });

    struct sigaction action = {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int sig : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(sig, &action, nullptr);
}
