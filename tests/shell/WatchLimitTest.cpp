// When inotify cannot give another instance, each watcher says so once and
// keeps going.
//
// The failures are provoked through this file's own inotify_init1 and
// eventfd, which the program's calls reach instead of the C library's: while
// a Refuse scope lives they fail with EMFILE, as when the descriptor table is
// full, and otherwise they pass the call on. Lowering the process's
// descriptor limit instead would starve every other user of descriptors as
// well: the undefined-behaviour sanitizer checks each new object type it
// meets with a pipe and, given none, reports sound objects as having an
// invalid vptr.
#include "common/TestWait.h"
#include "shell/DirMonitor.h"
#include "shell/ShDirWatcher.h"
#include "shell/ShFilesWatcher.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

std::atomic<bool> g_refuseInstances{false};
std::atomic<bool> g_refuseWakeFds{false};

// While alive, the calls named fail as if no descriptor were left.
class Refuse
{
public:
    explicit Refuse(std::atomic<bool> &flag) : m_flag(flag) { m_flag = true; }
    ~Refuse() { m_flag = false; }

private:
    std::atomic<bool> &m_flag;
};

} // namespace

extern "C" int inotify_init1(int flags) noexcept
{
    if (g_refuseInstances) {
        errno = EMFILE;
        return -1;
    }
    return int(::syscall(SYS_inotify_init1, flags));
}

extern "C" int eventfd(unsigned int count, int flags) noexcept
{
    if (g_refuseWakeFds) {
        errno = EMFILE;
        return -1;
    }
    return int(::syscall(SYS_eventfd2, count, flags));
}

TEST(WatchLimit, EachWatcherReportsOnceAndRecovers)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QString a = tmp.filePath("a"), b = tmp.filePath("b");
    ASSERT_TRUE(QDir().mkdir(a));
    ASSERT_TRUE(QDir().mkdir(b));

    TShFilesWatcher files(QString(), FILE_NOTIFY_CHANGE_FILE_NAME);
    TShDirWatcher dirs({}, FILE_NOTIFY_CHANGE_DIR_NAME);
    TDirMonitor monitor;
    monitor.SetDirectory(a);
    int filesLimit = 0, dirsLimit = 0, monitorLimit = 0;
    QObject::connect(&files, &TShFilesWatcher::watchLimitReached, &files, [&] { ++filesLimit; });
    QObject::connect(&dirs, &TShDirWatcher::watchLimitReached, &dirs, [&] { ++dirsLimit; });
    QObject::connect(&monitor, &TDirMonitor::watchLimitReached, &monitor, [&] { ++monitorLimit; });

    {
        Refuse noInstances(g_refuseInstances);
        monitor.SetActive(true);
        EXPECT_FALSE(monitor.Active());
        monitor.SetActive(true); // a second failure is not reported again
        files.SetPath(a);
        dirs.SetFolders({a});
        ASSERT_TRUE(WaitUntil([&] { return filesLimit > 0 && dirsLimit > 0; }));
        files.SetPath(b);
        ASSERT_TRUE(WaitUntil([&] { return files.OpenCount() == 0 && dirs.Folders().isEmpty(); }));
        RunEventsFor(200);
    }
    EXPECT_EQ(filesLimit, 1);
    EXPECT_EQ(dirsLimit, 1);
    EXPECT_EQ(monitorLimit, 1);

    // With descriptors to spare again, the watchers work.
    monitor.SetActive(true);
    EXPECT_TRUE(monitor.Active());
    files.SetPath(a);
    dirs.SetFolders({a, b});
    EXPECT_TRUE(WaitUntil([&] { return files.OpenCount() == 1 && dirs.OpenCount() == 2; }));
    EXPECT_EQ(dirs.Folders().size(), 2);
}

// A watcher made when not even its wake descriptor can be had could never be
// stopped: its thread ends at once and says so, and the watcher can still be
// used and deleted.
TEST(WatchLimit, WatcherWithoutWakeDescriptorEndsAtOnce)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    std::unique_ptr<TShFilesWatcher> files;
    std::unique_ptr<TShDirWatcher> dirs;
    {
        Refuse noWakeFds(g_refuseWakeFds);
        files = std::make_unique<TShFilesWatcher>(tmp.path(), FILE_NOTIFY_CHANGE_FILE_NAME);
        dirs = std::make_unique<TShDirWatcher>(QStringList{tmp.path()}, FILE_NOTIFY_CHANGE_DIR_NAME);
    }
    int filesEnded = 0, dirsEnded = 0;
    QObject::connect(files.get(), &TShFilesWatcher::OnTerminate, files.get(), [&] { ++filesEnded; });
    QObject::connect(dirs.get(), &TShDirWatcher::OnTerminate, dirs.get(), [&] { ++dirsEnded; });
    ASSERT_TRUE(WaitUntil([&] { return filesEnded > 0 && dirsEnded > 0; }));
    files->SetPath(QString());
    dirs->SetFolders({});
    RunEventsFor(100);
    EXPECT_EQ(filesEnded, 1);
    EXPECT_EQ(dirsEnded, 1);
    EXPECT_EQ(files->OpenCount(), 0);
    files.reset();
    dirs.reset();
}
