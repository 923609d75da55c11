/*
 * Walks a folder tree depth first with an explicit stack of paths and reports each entry whose
 * decoded name the wildcard list matches. SearchTree does the walk on the calling thread;
 * TFileSearch runs it on a detached worker thread. The worker and TFileSearch share a TState
 * through a shared pointer, so the state outlives TFileSearch. The worker appends batches of hits
 * to it under its mutex and clears `running` last. The owner polls Take, IsRunning, RootOpened and
 * Counters, and Cancel only raises the flag that the walk checks.
 */
#include "search/FileSearch.h"

#include "util/PathText.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <unordered_set>
#include <vector>

namespace {

// Identifies a folder by device and inode, so the same folder reached by another path is
// recognised.
struct TDevIno
{
    dev_t dev;
    ino_t ino;
    bool operator==(const TDevIno &o) const { return dev == o.dev && ino == o.ino; }
};
struct TDevInoHash
{
    size_t operator()(const TDevIno &k) const
    {
        // Mixes inode and device into one 64-bit value for std::hash.
        return std::hash<quint64>()(quint64(k.ino) * 1000003u ^ quint64(k.dev));
    }
};

} // namespace

bool SearchTree(const QByteArray &root, const TWildMatchList &matcher, const TSearchOptions &options,
                const std::atomic<bool> &cancel, const std::function<void(TSearchHit &&)> &found,
                TSearchCounters *counters)
{
    TSearchCounters local;
    // Callers that pass no counters still get counting, into a throwaway local.
    TSearchCounters &count = counters ? *counters : local;
    std::unordered_set<TDevIno, TDevInoHash> seen;
    std::vector<QByteArray> stack;
    QByteArray start = root;
    while (start.size() > 1 && start.endsWith('/')) start.chop(1);
    stack.push_back(start);
    dev_t rootDev = 0;
    bool first = true;
    char16_t units[1024];
    while (!stack.empty()) {
        if (cancel.load(std::memory_order_relaxed)) return true;
        const QByteArray dir = std::move(stack.back());
        stack.pop_back();
        // Only the root may be a symbolic link to a folder; below it O_NOFOLLOW makes the open
        // fail on a link.
        const int fd = ::open(dir.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | (first ? 0 : O_NOFOLLOW));
        if (fd < 0) {
            // Failure on the root is the only case that returns false; later folders are skipped.
            if (first) return false;
            ++count.unreadable;
            continue;
        }
        struct stat st;
        if (::fstat(fd, &st) != 0) {
            ::close(fd);
            if (first) return false;
            continue;
        }
        // The root's device is the reference that later folders are compared with when
        // crossFileSystems is off.
        if (first) rootDev = st.st_dev;
        else if (!options.crossFileSystems && st.st_dev != rootDev) {
            ::close(fd);
            continue;
        }
        first = false;
        // A device and inode pair already in the set means the folder was entered before, so it is
        // skipped and counted.
        if (!seen.insert({st.st_dev, st.st_ino}).second) {
            ++count.skippedLoops;
            ::close(fd);
            continue;
        }
        if (options.folderProbe) options.folderProbe(dir);
        // On success the DIR owns fd, and closedir below closes it.
        DIR *d = ::fdopendir(fd);
        if (!d) {
            ::close(fd);
            continue;
        }
        ++count.folders;
        // Keeps the root "/" from producing "//name".
        const QByteArray prefix = dir == "/" ? QByteArray("/") : dir + '/';
        // Marks where this folder's subfolders begin on the stack, for the reverse below.
        const size_t subdirsFrom = stack.size();
        while (dirent *e = ::readdir(d)) {
            const char *name = e->d_name;
            if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) continue;
            // The flag is read on every 256th entry; breaking here still closes the folder, and
            // the loop top then returns true.
            if ((++count.entries & 255) == 0 && cancel.load(std::memory_order_relaxed)) break;
            const size_t length = std::strlen(name);
            bool isDir = e->d_type == DT_DIR;
            if (e->d_type == DT_UNKNOWN) {
                struct stat est;
                // Without a type from readdir, lstat-style fstatat decides, so a link to a folder
                // is not taken as a folder.
                isDir = ::fstatat(::dirfd(d), name, &est, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(est.st_mode);
            }
            bool match;
            // Names of up to 1024 bytes are decoded into the stack buffer; longer ones go through
            // a QString.
            if (length <= std::size(units)) {
                const qsizetype n = DecodeFileNameUnits(name, qsizetype(length), units);
                match = matcher.Match(std::u16string_view(units, size_t(n)));
            } else {
                match = matcher.Match(DecodeFileName(name, qsizetype(length)));
            }
            // Folders are pushed whether or not they match; a path is built only when it is
            // needed.
            if (match || isDir) {
                QByteArray path = prefix;
                path.append(name, qsizetype(length));
                if (isDir) stack.push_back(path);
                if (match) found(TSearchHit{std::move(path), isDir});
            }
        }
        ::closedir(d);
        // Folders of one parent are walked in the order they were met.
        std::reverse(stack.begin() + qsizetype(subdirsFrom), stack.end());
    }
    return true;
}

// `running` and `cancel` are atomics; `hits`, `rootOpened` and `counters` are guarded by `lock`.
struct TFileSearch::TState
{
    std::atomic<bool> cancel{false};
    std::atomic<bool> running{false};
    std::mutex lock;
    QList<TSearchHit> hits;
    bool rootOpened = true;
    TSearchCounters counters;
};

TFileSearch::TFileSearch() = default;

TFileSearch::~TFileSearch()
{
    Cancel();
}

bool TFileSearch::Start(const QByteArray &root, const QString &condition, const TSearchOptions &options)
{
    // Each walk gets a fresh state, so a previous worker still running writes only into its old
    // state, which nothing reads any more.
    Cancel();
    auto state = std::make_shared<TState>();
    // Set before the thread starts, so IsRunning is true as soon as Start returns.
    state->running = true;
    FState = state;
    try {
        std::thread([state, root, condition, options] {
            const TWildMatchList matcher(condition);
            std::vector<TSearchHit> batch;
            TSearchCounters counters;
            auto flush = [&] {
                std::lock_guard guard(state->lock);
                for (TSearchHit &hit : batch) state->hits.append(std::move(hit));
                batch.clear();
            };
            TSearchOptions walk = options;
            bool flushed = false;
            auto lastFlush = std::chrono::steady_clock::now();
            // Hits held back wait at most until the next folder.
            walk.folderProbe = [&, probe = options.folderProbe](const QByteArray &folder) {
                if (probe) probe(folder);
                if (!batch.empty() && std::chrono::steady_clock::now() - lastFlush > std::chrono::milliseconds(20)) {
                    flush();
                    lastFlush = std::chrono::steady_clock::now();
                }
            };
            const bool opened = SearchTree(
                root, matcher, walk, state->cancel,
                [&](TSearchHit &&hit) {
                    // The first hit at once, then batches: by size, or
                    // after a short while so the window shows them soon.
                    batch.push_back(std::move(hit));
                    const auto now = std::chrono::steady_clock::now();
                    if (!flushed || batch.size() >= 256 || now - lastFlush > std::chrono::milliseconds(20)) {
                        flush();
                        flushed = true;
                        lastFlush = now;
                    }
                },
                &counters);
            // The final flush happens before `running` is cleared under the lock, so once
            // IsRunning is false, one Take gets every hit.
            flush();
            std::lock_guard guard(state->lock);
            state->rootOpened = opened;
            state->counters = counters;
            state->running = false;
        }).detach();
    } catch (...) {
        // Thread creation threw, so there is no state and the getters report an idle search.
        state->running = false;
        FState.reset();
        return false;
    }
    return true;
}

void TFileSearch::Cancel()
{
    // Only raises the flag; the worker notices it at its next check and is never waited for.
    if (FState) FState->cancel = true;
}

QList<TSearchHit> TFileSearch::Take()
{
    if (!FState) return {};
    std::lock_guard guard(FState->lock);
    QList<TSearchHit> hits;
    // Swapping empties the shared list, so each hit is handed out once.
    hits.swap(FState->hits);
    return hits;
}

bool TFileSearch::IsRunning() const
{
    return FState && FState->running.load();
}

bool TFileSearch::RootOpened() const
{
    if (!FState) return false;
    std::lock_guard guard(FState->lock);
    return FState->rootOpened;
}

TSearchCounters TFileSearch::Counters() const
{
    if (!FState) return {};
    std::lock_guard guard(FState->lock);
    return FState->counters;
}

bool TFileSearch::WasCancelled() const
{
    // Stays true for the current walk once Cancel was called, even if the walk had already ended.
    return FState && FState->cancel.load();
}
