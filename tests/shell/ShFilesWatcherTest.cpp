/*
 * These tests check TShFilesWatcher, which watches one folder and sends that folder's path through
 * OnChangeNotify. A burst of matching changes gives one report, sent only after a quiet period.
 * The filter decides which changes count, and a watcher sees only its own kind of name. Stop drops
 * any pending report, a removed folder is reported, and names that are not UTF-8 work. Collect
 * records each watcher's reports and the time of the first. Armed waits until OpenCount shows the
 * watch is set up, before any change is made.
 */
#include "shell/ShFilesWatcher.h"
#include "common/TestWait.h"

#include "util/PathText.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct Reports
{
    QStringList paths;
    qint64 firstAt = -1; // QElapsedTimer ms of the first report
};

void Collect(TShFilesWatcher *w, Reports *r, const QElapsedTimer *clock)
{
    // The watcher is the connection's context, so the lambda is dropped along with it.
    QObject::connect(w, &TShFilesWatcher::OnChangeNotify, w, [r, clock](QObject *, const QString &path) {
        // Only the first report sets firstAt, so the timing checks measure from the last change to
        // the first report.
        if (r->paths.isEmpty()) r->firstAt = clock->elapsed();
        r->paths << path;
    });
}

// Through the byte form of the name, so that names which are not valid UTF-8
// work too.
void WriteFile(const QString &path, const QByteArray &data = "x")
{
    const int fd = ::open(EncodeFileName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    // A failed ASSERT only returns from this helper; the test itself goes on.
    ASSERT_GE(fd, 0) << path.toStdString();
    ASSERT_EQ(::write(fd, data.constData(), data.size()), data.size());
    ::close(fd);
}

bool Armed(const TShFilesWatcher &w, int count = 1)
{
    return WaitUntil([&] { return w.OpenCount() >= count; });
}

} // namespace

// The waits of several cases run side by side to keep the suite short.
TEST(ShFilesWatcher, BurstsGiveOneReportAfterTheQuietPeriod)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QString busy = tmp.filePath("busy");
    const QString stopped = tmp.filePath("stopped");
    const QString vanishing = tmp.filePath("vanishing");
    // 0xE9 0xFF is not valid UTF-8; the watcher must keep the decoded name so that Path() gives it
    // back unchanged.
    const QByteArray oddBytes = QFile::encodeName(tmp.path()) + "/odd-\xE9\xFF";
    const QString odd = DecodeFileName(oddBytes);
    for (const QString &d : {busy, stopped, vanishing}) ASSERT_TRUE(QDir().mkdir(d));
    ASSERT_EQ(::mkdir(oddBytes.constData(), 0700), 0);

    QElapsedTimer clock;
    clock.start();
    // Two watchers on the same folder with different filters; each has to report the writes on its
    // own.
    TShFilesWatcher names(busy, FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_DIR_NAME);
    TShFilesWatcher info(busy, FILE_NOTIFY_CHANGE_ATTRIBUTES | FILE_NOTIFY_CHANGE_SIZE | FILE_NOTIFY_CHANGE_LAST_WRITE);
    TShFilesWatcher stop(stopped, FILE_NOTIFY_CHANGE_FILE_NAME);
    TShFilesWatcher gone(vanishing, FILE_NOTIFY_CHANGE_FILE_NAME);
    TShFilesWatcher oddName(odd, FILE_NOTIFY_CHANGE_FILE_NAME);
    Reports rNames, rInfo, rStop, rGone, rOdd;
    Collect(&names, &rNames, &clock);
    Collect(&info, &rInfo, &clock);
    Collect(&stop, &rStop, &clock);
    Collect(&gone, &rGone, &clock);
    Collect(&oddName, &rOdd, &clock);
    EXPECT_EQ(oddName.Path(), odd);
    for (TShFilesWatcher *w : {&names, &info, &stop, &gone, &oddName}) ASSERT_TRUE(Armed(*w));

    WriteFile(stopped + "/a");
    WriteFile(odd + "/a");
    ASSERT_TRUE(QDir().rmdir(vanishing));
    // The write into "stopped" comes first, so Stop falls inside its quiet period.
    stop.Stop(); // inside its quiet period: nothing may follow

    qint64 lastChange = 0;
    // Ten writes 90 ms apart form one burst; lastChange keeps the time of the last one.
    for (int i = 0; i < 10; ++i) {
        WriteFile(busy + QStringLiteral("/f%1").arg(i), QByteArray(100, 'x'));
        lastChange = clock.elapsed();
        RunEventsFor(90);
    }

    ASSERT_TRUE(WaitUntil([&] { return !rNames.paths.isEmpty() && !rInfo.paths.isEmpty(); }));
    ASSERT_TRUE(WaitUntil([&] { return !rGone.paths.isEmpty() && !rOdd.paths.isEmpty(); }));
    RunEventsFor(3000); // a second report would come within this time

    EXPECT_EQ(rNames.paths, QStringList{busy});
    EXPECT_EQ(rInfo.paths, QStringList{busy});
    // The single report comes no sooner than 1500 ms after the final write of the burst.
    EXPECT_GE(rNames.firstAt - lastChange, 1500);
    EXPECT_GE(rInfo.firstAt - lastChange, 1500);
    EXPECT_TRUE(rStop.paths.isEmpty());
    EXPECT_EQ(rGone.paths, QStringList{vanishing}); // the owner learns that the folder went away
    EXPECT_EQ(rOdd.paths, QStringList{odd});
    ::unlink((oddBytes + "/a").constData()); // QTemporaryDir cannot remove names that are not UTF-8
    ::rmdir(oddBytes.constData());
}

// A missing folder, or a path that names a file, leaves Path() empty. Setting the same text again
// does not re-arm: the count stays at 1. A new folder re-arms the watch and reports under its own
// path.
TEST(ShFilesWatcher, PathSetterRules)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QString a = tmp.filePath("a");
    const QString b = tmp.filePath("b");
    ASSERT_TRUE(QDir().mkdir(a));
    ASSERT_TRUE(QDir().mkdir(b));

    TShFilesWatcher missing(tmp.filePath("none"), FILE_NOTIFY_CHANGE_FILE_NAME);
    EXPECT_EQ(missing.Path(), QString());

    TShFilesWatcher w(a, FILE_NOTIFY_CHANGE_FILE_NAME);
    EXPECT_EQ(w.Path(), a);
    ASSERT_TRUE(Armed(w, 1));
    w.SetPath(a); // the same text: no re-arming
    RunEventsFor(300);
    EXPECT_EQ(w.OpenCount(), 1);

    w.SetPath(tmp.filePath("none"));
    EXPECT_EQ(w.Path(), QString());
    w.SetPath(tmp.filePath("a/file-not-folder"));
    EXPECT_EQ(w.Path(), QString());

    w.SetPath(b);
    EXPECT_EQ(w.Path(), b);
    ASSERT_TRUE(Armed(w, 2));
    bool reported = false;
    QObject::connect(&w, &TShFilesWatcher::OnChangeNotify, &w, [&](QObject *sender, const QString &path) {
        EXPECT_EQ(sender, &w);
        EXPECT_EQ(path, b);
        reported = true;
    });
    WriteFile(b + "/new");
    EXPECT_TRUE(WaitUntil([&] { return reported; }));
}

TEST(ShFilesWatcher, NameWatchersTellFilesFromFolders)
{
    // Filter 1 (file names) must not report a new folder, and filter 2
    // (folder names) not a new file; each sees its own kind.
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QString gotFolder = tmp.filePath("gotFolder");
    const QString gotFile = tmp.filePath("gotFile");
    ASSERT_TRUE(QDir().mkdir(gotFolder));
    ASSERT_TRUE(QDir().mkdir(gotFile));
    QElapsedTimer clock;
    clock.start();
    // Each folder gets two watchers, one for file names and one for folder names, so a wrong-kind
    // report would show up.
    TShFilesWatcher filesA(gotFolder, FILE_NOTIFY_CHANGE_FILE_NAME), dirsA(gotFolder, FILE_NOTIFY_CHANGE_DIR_NAME);
    TShFilesWatcher filesB(gotFile, FILE_NOTIFY_CHANGE_FILE_NAME), dirsB(gotFile, FILE_NOTIFY_CHANGE_DIR_NAME);
    Reports rFilesA, rDirsA, rFilesB, rDirsB;
    Collect(&filesA, &rFilesA, &clock);
    Collect(&dirsA, &rDirsA, &clock);
    Collect(&filesB, &rFilesB, &clock);
    Collect(&dirsB, &rDirsB, &clock);
    for (TShFilesWatcher *w : {&filesA, &dirsA, &filesB, &dirsB}) ASSERT_TRUE(Armed(*w));
    ASSERT_TRUE(QDir().mkdir(gotFolder + "/sub"));
    WriteFile(gotFile + "/file");
    ASSERT_TRUE(WaitUntil([&] { return !rDirsA.paths.isEmpty() && !rFilesB.paths.isEmpty(); }));
    RunEventsFor(1000); // the wrong kind would have reported at the same time
    EXPECT_TRUE(rFilesA.paths.isEmpty());
    EXPECT_TRUE(rDirsB.paths.isEmpty());
}
