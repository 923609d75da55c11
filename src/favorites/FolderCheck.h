#pragma once
// Whether the folders of favorites exist, found out on threads of their
// own: a folder on a mount that does not answer holds up only its own
// check, never the menus or the tree. Results come back on the owner's
// thread through `checked`.
//
// User-interface thread only (the checks run on their own threads).

#include "shell/BackgroundJobs.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QStringList>

class TFavoriteFolderCheck : public QObject
{
    Q_OBJECT
public:
    enum TState { fsUnknown, fsExists, fsMissing };

    explicit TFavoriteFolderCheck(QObject *parent = nullptr);

    // Starts a check for each path whose check is not running already.
    void Check(const QStringList &paths);
    // The last known state of the path.
    TState State(const QString &path) const { return FStates.value(path, fsUnknown); }
    // Checks started and not finished (a dead mount keeps its check here).
    int Pending() const { return int(FPending.size()); }

    // The sub-folders of a folder, in the order the file system lists them
    // ("." and ".." left out, links to folders included), as full paths.
    // Reads the file system: for worker threads.
    static QStringList SubFolders(const QString &folder, const std::atomic_bool &stop);

Q_SIGNALS:
    // A check ended; emitted only when the state changed.
    void checked(const QString &path, bool exists);

private:
    TBackgroundJobs FJobs{this};
    QHash<QString, TState> FStates;
    QSet<QString> FPending;
};
