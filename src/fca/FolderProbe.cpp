/*
 * Checks each absolute path with stat on its own detached thread and waits at most waitMs for all
 * answers, so a hanging file system cannot block the caller. The caller and the threads share one
 * heap block through shared_ptr, which stays alive for threads that answer after the call has
 * returned.
 */
#include "fca/FolderProbe.h"

#include "util/PathText.h"

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <sys/stat.h>
#include <thread>

namespace {

struct TProbeShared
{
    std::mutex lock;
    std::condition_variable done;
    QList<TFolderState> states;
    int pending = 0;
};

} // namespace

QList<TFolderState> ProbeFolders(const QStringList &paths, int waitMs)
{
    auto shared = std::make_shared<TProbeShared>();
    // Every slot starts as unknown, so a path whose thread has not answered when the wait ends is
    // reported as fsUnknown.
    shared->states = QList<TFolderState>(paths.size(), TFolderState::fsUnknown);
    for (qsizetype i = 0; i < paths.size(); ++i) {
        // Empty and relative paths are marked missing without starting a thread.
        if (paths[i].isEmpty() || !paths[i].startsWith(QLatin1Char('/'))) {
            shared->states[i] = TFolderState::fsMissing;
            continue;
        }
        ++shared->pending;
        std::thread([shared, i, bytes = EncodeFileName(paths[i])] {
            struct stat st;
            const bool folder = ::stat(bytes.constData(), &st) == 0 && S_ISDIR(st.st_mode);
            std::lock_guard guard(shared->lock);
            shared->states[i] = folder ? TFolderState::fsFolder : TFolderState::fsMissing;
            if (--shared->pending == 0) shared->done.notify_all();
        }).detach();
    }
    std::unique_lock guard(shared->lock);
    // The predicate skips spurious wakeups. The result is copied while the lock is still held, so
    // a late thread writes only into the shared block.
    shared->done.wait_for(guard, std::chrono::milliseconds(waitMs), [&] { return shared->pending == 0; });
    return shared->states;
}

bool IsFolderBounded(const QString &path, int waitMs)
{
    return ProbeFolders({path}, waitMs).value(0) == TFolderState::fsFolder;
}
