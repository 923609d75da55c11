#pragma once
// Change-notification filter bits shared by the watchers, and their mapping
// onto inotify. Thread-safe free functions.

#include "shell/OwnerLink.h"

#include <QObject>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

struct inotify_event;

constexpr uint32_t FILE_NOTIFY_CHANGE_FILE_NAME = 0x1;
constexpr uint32_t FILE_NOTIFY_CHANGE_DIR_NAME = 0x2;
constexpr uint32_t FILE_NOTIFY_CHANGE_ATTRIBUTES = 0x4;
constexpr uint32_t FILE_NOTIFY_CHANGE_SIZE = 0x8;
constexpr uint32_t FILE_NOTIFY_CHANGE_LAST_WRITE = 0x10;
constexpr uint32_t FILE_NOTIFY_CHANGE_SECURITY = 0x100;

// The inotify mask that reports what the filter asks for, plus the events
// that tell that the watched folder itself went away. Only directories are
// watched (IN_ONLYDIR).
uint32_t ShInotifyMask(uint32_t filter);

// True when an event of the given mask is a change the filter asks for.
// Names of files and of folders are told apart by IN_ISDIR; a queue overflow
// and the loss of the watched folder always count.
bool ShInotifyEventMatches(uint32_t filter, uint32_t eventMask);

// Reads every event waiting on a non-blocking inotify descriptor and hands
// each to the callback. False on a read error other than "nothing waiting".
bool ShReadInotifyEvents(int fd, const std::function<void(const inotify_event &)> &onEvent);

// True for the errno values of inotify_init1/inotify_add_watch that mean the
// per-user limit of instances or watches is used up.
bool ShIsInotifyLimitError(int error);

// True when the path names an existing directory (following symbolic
// links). Paths are encoded with EncodeFileName.
bool ShIsDirectory(const QString &path);

// Milliseconds left until the deadline, rounded up; 0 once it has passed.
// For the timeout of poll().
int ShMsUntil(std::chrono::steady_clock::time_point deadline);

// A non-blocking, close-on-exec eventfd used to wake a thread blocked in
// poll(); -1 on failure. ShWake/ShDrainWake write and read it.
int ShMakeWakeFd();
void ShWake(int fd);
void ShDrainWake(int fd);

// State shared between a watcher object (user-interface thread) and its
// thread. It is held by shared pointer so that a thread that is slow to end
// (stuck in a call on a dead network mount) can be let go without touching
// freed memory.
//
// Reports go to the owner (Attach) through the link (TOwnerLink::Post);
// ShRequestStop detaches it, so once it has returned nothing more is queued.
struct ShWatcherShared : TOwnerLink
{
    ShWatcherShared();
    ~ShWatcherShared() override;

    std::mutex section;            // guards every field below and those of derived states
    std::condition_variable ended; // signalled when finished becomes true
    bool stop = false;
    bool finished = false;
    int wakeFd = -1; // written to wake the thread from poll()

    void Wake() { ShWake(wakeFd); }

    // Thread side: marks the thread finished (last thing it does).
    void Finish();
};

// Owner side: starts the thread running body(shared).
template <class Shared>
std::thread ShStartWatcherThread(const std::shared_ptr<Shared> &shared, void (*body)(const std::shared_ptr<Shared> &))
{
    return std::thread([shared, body] {
        body(shared);
        shared->Finish();
    });
}

// Owner side: asks the thread to end and forgets the owner.
void ShRequestStop(ShWatcherShared &shared);
// Owner side: requests a stop, waits a short while for the thread and joins
// it, or lets it go when it does not end in time.
void ShShutdownWatcherThread(ShWatcherShared &shared, std::thread &thread);
