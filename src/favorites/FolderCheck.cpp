/*
 * Runs the folder-existence checks of TFavoriteFolderCheck as background jobs and lists
 * sub-folders for worker threads. Check puts a path in FPending, tests it off this thread, then,
 * when the job ends, removes it from FPending, stores the result in FStates and emits checked.
 * SubFolders reads one directory and can be stopped between entries.
 */
#include "favorites/FolderCheck.h"

#include "shell/ShellNamespace.h"
#include "util/PathText.h"

#include <dirent.h>
#include <memory>
#include <sys/stat.h>

TFavoriteFolderCheck::TFavoriteFolderCheck(QObject *parent) : QObject(parent) {}

void TFavoriteFolderCheck::Check(const QStringList &paths)
{
    for (const QString &path : paths) {
        if (path.isEmpty() || FPending.contains(path)) continue;
        FPending.insert(path);
        // Shared because the worker writes the answer and the completion lambda reads it after the
        // job ends.
        auto result = std::make_shared<std::atomic_bool>(false);
        FJobs.Start([path, result](const std::atomic_bool &) { *result = IsFolderPath(path); },
                    [this, path, result] {
                        FPending.remove(path);
                        const TState state = *result ? fsExists : fsMissing;
                        // The first result for a path always differs from fsUnknown, so it is
                        // emitted; a repeated check with the same answer stays silent.
                        if (FStates.value(path, fsUnknown) == state) return;
                        FStates.insert(path, state);
                        Q_EMIT checked(path, state == fsExists);
                    });
    }
}

QStringList TFavoriteFolderCheck::SubFolders(const QString &folder, const std::atomic_bool &stop)
{
    QStringList out;
    const QByteArray dir = EncodeFileName(folder);
    DIR *d = ::opendir(dir.constData());
    if (!d) return out;
    // The stop flag is tested before each entry, so a stopped listing returns the sub-folders
    // found so far.
    while (!stop) {
        const dirent *entry = ::readdir(d);
        if (!entry) break;
        const QByteArray name(entry->d_name);
        if (name == "." || name == "..") continue;
        const QByteArray full = JoinPath(dir, name);
        bool isDir = entry->d_type == DT_DIR;
        // Some file systems report no type, and links carry their own type, so stat follows them:
        // a link to a folder counts, a broken link does not.
        if (entry->d_type == DT_UNKNOWN || entry->d_type == DT_LNK) {
            struct stat st;
            isDir = ::stat(full.constData(), &st) == 0 && S_ISDIR(st.st_mode);
        }
        if (isDir) out.append(DecodeFileName(full));
    }
    ::closedir(d);
    return out;
}
