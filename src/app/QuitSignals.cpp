/*
 * Turns SIGTERM, SIGINT, SIGHUP and the session manager's commit-data request into a close of the
 * main window on the GUI thread. The signal handler only writes a byte to a non-blocking pipe. A
 * socket notifier on the read end drains the pipe and calls CloseMainWindow, which sets the flag
 * that ClosingOnQuitRequest reports while the close runs.
 */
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
QPointer<QWidget> g_window;
bool g_closingOnRequest = false;

// Only write() is called here, and errno is restored for the interrupted code.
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
    g_closingOnRequest = true;
    if (window && window->isVisible()) window->close();
    g_closingOnRequest = false;
    // A window that was never shown, or one already closed, cannot hold the
    // program; a window whose close query refused (busy) keeps running.
    if (!window || !window->isVisible()) QCoreApplication::quit();
}

} // namespace

bool ClosingOnQuitRequest()
{
    return g_closingOnRequest;
}

void SetQuitWindow(QWidget *mainWindow)
{
    // Static, so a later call replaces the previous window's session connection.
    static QMetaObject::Connection session;
    QObject::disconnect(session);
    g_window = mainWindow;
    if (mainWindow)
        session = QObject::connect(
            qApp, &QGuiApplication::commitDataRequest, mainWindow, [](QSessionManager &) { CloseMainWindow(g_window); },
            Qt::DirectConnection);
}

void InstallQuitHandlers(QWidget *mainWindow)
{
    InstallQuitHandlers();
    SetQuitWindow(mainWindow);
}

void InstallQuitHandlers()
{
    // A repeat call does nothing once the pipe exists. If the pipe cannot be created, no signal
    // handlers are installed.
    if (g_pipe[0] >= 0) return;
    if (::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        g_pipe[0] = g_pipe[1] = -1;
        return;
    }
    auto *notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, qApp);
    QObject::connect(notifier, &QSocketNotifier::activated, qApp, [] {
        char buffer[64];
        // Drains every pending byte, so several signals give a single close.
        while (::read(g_pipe[0], buffer, sizeof buffer) > 0) {}
        CloseMainWindow(g_window);
    });

    struct sigaction action = {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) ::sigaction(sig, &action, nullptr);
}
