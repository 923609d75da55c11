#pragma once
// The ways a desktop ends a program without a click on the window's close
// button: the session manager's commit request, and the signals SIGTERM,
// SIGINT and SIGHUP. Each closes the main window the normal way, so its
// close query runs and every file is written; then the program quits.
//
// The signal handler only writes a byte into a pipe (async-signal-safe); a
// socket notifier on the pipe does the rest on the user-interface thread.

class QWidget;

// Call once, after the QApplication and the main window exist.
void InstallQuitHandlers(QWidget *mainWindow);
