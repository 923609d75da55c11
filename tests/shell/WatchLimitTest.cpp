// When inotify cannot give another instance, each watcher says so once and
// keeps going. The limit is provoked by lowering the process's descriptor
// limit to the next free descriptor number.
#include "shell/DirMonitor.h"
#include "shell/ShDirWatcher.h"
#include "shell/ShFilesWatcher.h"
#include "shell/TestWait.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

namespace {

// While alive, no new file descriptor can be opened.
class NoMoreDescriptors
{
public:
    NoMoreDescriptors()
    {
        getrlimit(RLIMIT_NOFILE, &m_old);
        const int next = ::dup(0);
        ::close(next);
        rlimit tight = m_old;
        tight.rlim_cur = rlim_t(next);
        m_ok = setrlimit(RLIMIT_NOFILE, &tight) == 0;
    }
    ~NoMoreDescriptors() { setrlimit(RLIMIT_NOFILE, &m_old); }
    bool ok() const { return m_ok; }

private:
    rlimit m_old{};
    bool m_ok = false;
};

} // namespace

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
        NoMoreDescriptors limit;
        ASSERT_TRUE(limit.ok());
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
