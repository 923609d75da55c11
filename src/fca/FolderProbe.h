#pragma once
// Whether paths name existing folders, asked without letting a dead mount
// (NFS, sshfs, FUSE) freeze the caller: each path is looked at on a thread
// of its own and the caller waits at most the given time. A path whose
// answer is late counts as unknown; its thread ends when the system call
// returns and then only drops its answer.
//
// Threads: any.

#include <QList>
#include <QString>
#include <QStringList>

enum class TFolderState { fsMissing, fsFolder, fsUnknown };

QList<TFolderState> ProbeFolders(const QStringList &paths, int waitMs = 300);
// One path: true only when it is known to be a folder.
bool IsFolderBounded(const QString &path, int waitMs = 300);
