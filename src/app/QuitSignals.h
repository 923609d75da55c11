#pragma once
// The ways a desktop ends a program without a click on the window's close
// button: the session manager's commit request, and the signals SIGTERM,
// SIGINT and SIGHUP. Each closes the main window the normal way, so its
// close query runs and every file is written; then the program quits.
//
// The signal handler only writes a byte into a pipe (async-signal-safe); a
// socket notifier on the pipe does the rest on the user-interface thread.

class QWidget;

// Call once the QApplication exists and before anything is read, so a
// signal during the start is never the default one that kills the program
// outright: it is kept until the event loop runs, then closes the window
// (or quits when there is none).
void InstallQuitHandlers();
// The window the handlers close; may be called again.
void SetQuitWindow(QWidget *mainWindow);
// Both at once, for a window that exists already.
void InstallQuitHandlers(QWidget *mainWindow);

// True while a quit request (a signal or the session's end) closes the
// window: nobody is there to answer a question then.
bool ClosingOnQuitRequest();
