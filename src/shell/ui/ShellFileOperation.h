#pragma once
// The shell copy, move and delete helpers: a list of sources, a destination
// folder, an operation and flags, as the program's commands pass them. They
// run the file-operation engine with the program's windows (progress,
// conflicts, errors) and return true only when everything was done.
//
// Operation codes and flags keep their traditional values; of the flags,
// FOF_SILENT (no progress window), FOF_NOCONFIRMATION (no question before
// deleting), FOF_RENAMEONCOLLISION (a taken name gets a new one) and
// FOF_ALLOWUNDO (deleting goes to the trash; the operation can be undone)
// have a meaning here.
//
// Threads: user-interface thread only.

#include <QString>
#include <QStringList>

class QWidget;

enum : unsigned { FO_MOVE = 1, FO_COPY = 2, FO_DELETE = 3, FO_RENAME = 4 };
enum : unsigned {
    FOF_SILENT = 0x0004,
    FOF_RENAMEONCOLLISION = 0x0008,
    FOF_NOCONFIRMATION = 0x0010,
    FOF_ALLOWUNDO = 0x0040,
};

bool ShellFileOperation(const QStringList &sources, const QString &destination, unsigned operation, unsigned flags,
                        QWidget *owner = nullptr);
// Copy and move into a folder (a trailing delimiter of the destination is taken off).
bool ShellCopyFiles(const QStringList &sources, const QString &destination, unsigned flags = FOF_ALLOWUNDO,
                    QWidget *owner = nullptr);
bool ShellMoveFiles(const QStringList &sources, const QString &destination, unsigned flags = FOF_ALLOWUNDO,
                    QWidget *owner = nullptr);
// Deleting with the confirmation the desktop user expects: to the trash, or
// for good; true when everything went.
bool ShellDeleteFiles(const QStringList &paths, bool toTrash, QWidget *owner = nullptr, bool confirm = true);
