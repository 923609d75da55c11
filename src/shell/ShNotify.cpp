/*
 * Translates the watchers' change-filter bits into inotify masks and matches inotify events back
 * against a filter. It also reads inotify events and supplies the eventfd wake and stop sequence
 * for a watcher thread. A thread blocks in poll() on its inotify descriptor and the wake
 * descriptor. The owner calls ShRequestStop, which detaches the owner link, sets stop under the
 * section lock and writes the wake descriptor. The thread's last act is Finish, which sets
 * finished and signals ended; ShShutdownWatcherThread waits on that before joining.
 */
#include "shell/ShNotify.h"

#include "util/PathText.h"

#include <cerrno>
#include <chrono>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
constexpr uint32_t kNameEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO;
constexpr uint32_t kSelfEvents = IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT;
} // namespace

uint32_t ShInotifyMask(uint32_t filter)
{
    uint32_t mask = IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
    if (filter & (FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_DIR_NAME)) mask |= kNameEvents;
    if (filter & (FILE_NOTIFY_CHANGE_ATTRIBUTES | FILE_NOTIFY_CHANGE_SECURITY)) mask |= IN_ATTRIB;
    if (filter & (FILE_NOTIFY_CHANGE_SIZE | FILE_NOTIFY_CHANGE_LAST_WRITE)) mask |= IN_MODIFY | IN_CLOSE_WRITE;
    return mask;
}

bool ShInotifyEventMatches(uint32_t filter, uint32_t eventMask)
{
    // An overflow means events were lost, and the self events mean the watch is gone, so these
    // match whatever the filter asks for.
    if (eventMask & (IN_Q_OVERFLOW | kSelfEvents)) return true;
    if (eventMask & kNameEvents) {
        // Example: IN_CREATE|IN_ISDIR under a filter of only FILE_NOTIFY_CHANGE_FILE_NAME wants
        // DIR_NAME, finds it unset and falls through to the later checks, which also fail, so the
        // result is false.
        const uint32_t wanted = (eventMask & IN_ISDIR) ? FILE_NOTIFY_CHANGE_DIR_NAME : FILE_NOTIFY_CHANGE_FILE_NAME;
        if (filter & wanted) return true;
    }
    if ((eventMask & IN_ATTRIB) && (filter & (FILE_NOTIFY_CHANGE_ATTRIBUTES | FILE_NOTIFY_CHANGE_SECURITY)))
        return true;
    if ((eventMask & (IN_MODIFY | IN_CLOSE_WRITE))
        && (filter & (FILE_NOTIFY_CHANGE_SIZE | FILE_NOTIFY_CHANGE_LAST_WRITE)))
        return true;
    return false;
}

bool ShReadInotifyEvents(int fd, const std::function<void(const inotify_event &)> &onEvent)
{
    alignas(inotify_event) char buffer[16 * 1024];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            // EAGAIN means the queue is drained, which is success; any other error is reported as
            // false.
            return errno == EAGAIN || errno == EWOULDBLOCK;
        }
        if (n == 0) return true;
        // Each record is a header followed by len name bytes. Example: with a 16-byte header and
        // len 16, the next record starts 32 bytes on. The loop stops once less than a header
        // remains.
        for (ssize_t at = 0; at + ssize_t(sizeof(inotify_event)) <= n;) {
            const auto *ev = reinterpret_cast<const inotify_event *>(buffer + at);
            onEvent(*ev);
            at += sizeof(inotify_event) + ev->len;
        }
    }
}

bool ShIsInotifyLimitError(int error)
{
    return error == ENOSPC || error == EMFILE || error == ENFILE;
}

bool ShIsDirectory(const QString &path)
{
    if (path.isEmpty()) return false;
    struct stat st;
    return ::stat(EncodeFileName(path).constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

int ShMsUntil(std::chrono::steady_clock::time_point deadline)
{
    // Rounding up keeps poll() from waking just before the deadline and spinning; 2.4 ms left
    // gives 3, and a past deadline gives 0.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
    return left < 0 ? 0 : int(left);
}

int ShMakeWakeFd()
{
    return ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
}

void ShWake(int fd)
{
    const uint64_t one = 1;
    while (::write(fd, &one, sizeof one) < 0 && errno == EINTR) {}
}

void ShDrainWake(int fd)
{
    uint64_t value;
    // Reading an eventfd resets its counter, so poll() stops reporting it readable; since it is
    // non-blocking, nothing waiting just returns EAGAIN.
    while (::read(fd, &value, sizeof value) < 0 && errno == EINTR) {}
}

ShWatcherShared::ShWatcherShared() : wakeFd(ShMakeWakeFd()) {}

ShWatcherShared::~ShWatcherShared()
{
    if (wakeFd >= 0) ::close(wakeFd);
}

void ShWatcherShared::Finish()
{
    std::lock_guard lock(section);
    finished = true;
    ended.notify_all();
}

void ShRequestStop(ShWatcherShared &shared)
{
    // The owner is detached first, so no report can be posted to it once this returns.
    shared.Detach();
    std::lock_guard lock(shared.section);
    shared.stop = true;
    shared.Wake();
}

void ShShutdownWatcherThread(ShWatcherShared &shared, std::thread &thread)
{
    ShRequestStop(shared);
    // A thread that was never started has nothing to wait for.
    if (!thread.joinable()) return;
    bool done;
    {
        std::unique_lock lock(shared.section);
        done = shared.ended.wait_for(lock, std::chrono::seconds(1), [&] { return shared.finished; });
    }
    // A detached thread ends on its own later; its lambda holds a shared_ptr copy, so the shared
    // state outlives this owner.
    if (done) thread.join();
    else thread.detach();
}
