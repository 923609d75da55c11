/*
 * Tests TDirMonitor, which reports changes under a folder through its OnChange signal. All
 * monitors share one check interval and one timer. The fixture shortens the interval to 50 ms for
 * every monitor through a throwaway instance, then restores it. The tests show that the timer runs
 * only while at least one monitor is active. They also show that a monitor switches itself off
 * when it has nothing to watch, and that destroying or re-aiming a monitor stops reports for it.
 */
#include "shell/DirMonitor.h"
#include "common/TestWait.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Opening for writing creates an empty file (or empties an existing one), and the QFile destructor
// closes it. A failed ASSERT here only returns from this helper.
void Touch(const QString &path)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
}

// A short shared interval for the tests, restored afterwards.
class DirMonitorTest : public ::testing::Test
{
protected:
    // A temporary monitor is enough to read and set the interval, because the interval is shared
    // by every monitor. The old value is kept for TearDown.
    void SetUp() override
    {
        ASSERT_TRUE(tmp.isValid());
        TDirMonitor probe;
        oldInterval = probe.Interval();
        probe.SetInterval(50);
    }
    void TearDown() override
    {
        TDirMonitor probe;
        probe.SetInterval(oldInterval);
    }
    QTemporaryDir tmp;
    // This stays at 2000 only if SetUp stopped at the isValid check before reading the real
    // interval.
    int oldInterval = 2000;
};

struct Counter
{
    int changes = 0;
    // The monitor is the connection's context object, so the connection ends when the monitor is
    // destroyed. Each signal is checked to name this monitor as its sender.
    void Attach(TDirMonitor &m)
    {
        QObject::connect(&m, &TDirMonitor::OnChange, &m, [this, &m](QObject *sender) {
            EXPECT_EQ(sender, &m);
            ++changes;
        });
    }
};

} // namespace

TEST_F(DirMonitorTest, DefaultsAndSharedInterval)
{
    TDirMonitor a, b;
    EXPECT_FALSE(a.Active());
    EXPECT_EQ(a.Filter(), TDirMonitorFilter(dmfFileName) | dmfAttributes | dmfSize | dmfLastWrite);
    EXPECT_FALSE(a.IncludeSubDir());
    a.SetInterval(70);
    EXPECT_EQ(b.Interval(), 70);
}

TEST_F(DirMonitorTest, EmptyDirectoryWatchesTheCurrentDirectory)
{
    const QString old = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(tmp.path()));
    TDirMonitor m;
    m.SetFilter(TDirMonitorFilter(dmfFileName) | dmfDirName);
    m.SetActive(true);
    // The folder is restored right after arming, yet the file touched in tmp below is still
    // reported. This shows the empty directory was resolved once, when the monitor was armed.
    QDir::setCurrent(old); // the folder was looked up when armed
    ASSERT_TRUE(m.Active());
    EXPECT_EQ(m.Directory(), QString());
    EXPECT_TRUE(TDirMonitor::TimerRunning());
    Counter c;
    c.Attach(m);
    Touch(tmp.filePath("new"));
    EXPECT_TRUE(WaitUntil([&] { return c.changes > 0; }));
    m.SetActive(false);
    EXPECT_FALSE(TDirMonitor::TimerRunning());
}

TEST_F(DirMonitorTest, ArmingRules)
{
    TDirMonitor m;
    m.SetDirectory(tmp.filePath("missing"));
    m.SetActive(true);
    EXPECT_FALSE(m.Active()); // cannot watch: switched off
    EXPECT_FALSE(TDirMonitor::TimerRunning());

    m.SetDirectory(tmp.path());
    m.SetActive(true);
    EXPECT_TRUE(m.Active());
    m.SetFilter(TDirMonitorFilter());
    EXPECT_FALSE(m.Active()); // nothing to watch for

    // The timer runs while any monitor is active.
    TDirMonitor other;
    other.SetDirectory(tmp.path());
    m.SetFilter(dmfFileName);
    m.SetActive(true);
    other.SetActive(true);
    // Switching m off leaves other active, so the shared timer keeps running.
    m.SetActive(false);
    EXPECT_TRUE(TDirMonitor::TimerRunning());
    {
        // At the end of this block, gone is destroyed while still active, and other has already
        // been switched off. The timer stopping afterwards shows that destruction counts as
        // deactivation.
        TDirMonitor gone;
        gone.SetDirectory(tmp.path());
        gone.SetActive(true);
        other.SetActive(false);
        EXPECT_TRUE(TDirMonitor::TimerRunning());
    }
    EXPECT_FALSE(TDirMonitor::TimerRunning());
}

TEST_F(DirMonitorTest, FiltersSubfoldersAndDeactivation)
{
    const QString top = tmp.path();
    ASSERT_TRUE(QDir(top).mkpath("deep/er"));
    TDirMonitor dirsOnly, flat, sub, off;
    Counter cDirs, cFlat, cSub, cOff;
    for (auto [m, c] : {std::pair{&dirsOnly, &cDirs}, {&flat, &cFlat}, {&sub, &cSub}, {&off, &cOff}}) {
        m->SetDirectory(top);
        c->Attach(*m);
    }
    dirsOnly.SetFilter(dmfDirName);
    flat.SetFilter(dmfFileName);
    sub.SetFilter(dmfFileName);
    sub.SetIncludeSubDir(true);
    for (TDirMonitor *m : {&dirsOnly, &flat, &sub, &off}) m->SetActive(true);
    // The subfolder watch covers top, deep and deep/er (3), while the flat watch covers top only
    // (1).
    EXPECT_EQ(sub.WatchCount(), 3);
    EXPECT_EQ(flat.WatchCount(), 1);

    Touch(top + "/deep/er/file");
    // Switched off after the touch: any report already queued for it must not arrive (checked at
    // the end).
    off.SetActive(false);
    ASSERT_TRUE(WaitUntil([&] { return cSub.changes > 0; }));
    // Several 50 ms ticks pass, giving flat and dirsOnly the chance to report wrongly. The file is
    // too deep for flat, and dirsOnly does not watch file names.
    RunEventsFor(300);
    EXPECT_EQ(cFlat.changes, 0);
    EXPECT_EQ(cDirs.changes, 0);

    // A folder made after arming is watched as well.
    ASSERT_TRUE(QDir(top).mkdir("later"));
    ASSERT_TRUE(WaitUntil([&] { return cDirs.changes > 0; }));
    // The new folder adds a fourth watch to the subfolder monitor while it runs.
    ASSERT_TRUE(WaitUntil([&] { return sub.WatchCount() == 4; }));
    cSub.changes = 0;
    Touch(top + "/later/file");
    EXPECT_TRUE(WaitUntil([&] { return cSub.changes > 0; }));
    EXPECT_EQ(cFlat.changes, 0);
    EXPECT_EQ(cOff.changes, 0);
}

TEST_F(DirMonitorTest, HandlerMayDeleteMonitors)
{
    auto first = std::make_unique<TDirMonitor>();
    auto second = std::make_unique<TDirMonitor>();
    int calls = 0;
    for (TDirMonitor *m : {first.get(), second.get()}) {
        m->SetDirectory(tmp.path());
        m->SetActive(true);
        // The first handler deletes both monitors, so the other monitor's pending report is never
        // delivered and calls stays at 1.
        QObject::connect(m, &TDirMonitor::OnChange, m, [&] {
            ++calls;
            first.reset();
            second.reset();
        });
    }
    Touch(tmp.filePath("x"));
    ASSERT_TRUE(WaitUntil([&] { return calls > 0; }));
    RunEventsFor(200);
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(TDirMonitor::TimerRunning());
}

// Re-arming on another folder (what the window does on every folder change)
// reports that folder only: nothing queued for the old one leaks through.
TEST_F(DirMonitorTest, MovingToAnotherFolderWatchesOnlyTheNewOne)
{
    const QString a = tmp.filePath("a"), b = tmp.filePath("b");
    ASSERT_TRUE(QDir().mkpath(a) && QDir().mkpath(b));
    TDirMonitor m;
    Counter c;
    c.Attach(m);
    m.SetDirectory(a);
    m.SetActive(true);
    Touch(a + "/before-move"); // queued, then dropped by the move
    m.SetActive(false);
    m.SetDirectory(b);
    m.SetActive(true);
    ASSERT_TRUE(m.Active());
    EXPECT_EQ(m.WatchCount(), 1);
    Touch(a + "/old-folder");
    RunEventsFor(300);
    EXPECT_EQ(c.changes, 0);
    Touch(b + "/new-folder");
    EXPECT_TRUE(WaitUntil([&] { return c.changes > 0; }));

    // Back to the first folder again, and off.
    c.changes = 0;
    // This changes the folder while the monitor is still active, without an off/on pair, and the
    // watch follows the new folder.
    m.SetDirectory(a);
    Touch(b + "/left");
    RunEventsFor(300);
    EXPECT_EQ(c.changes, 0);
    Touch(a + "/back");
    EXPECT_TRUE(WaitUntil([&] { return c.changes > 0; }));
    m.SetActive(false);
    EXPECT_FALSE(TDirMonitor::TimerRunning());
}
