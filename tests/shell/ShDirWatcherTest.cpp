#include "shell/ShDirWatcher.h"
#include "common/TestWait.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

bool Armed(const TShDirWatcher &w, int count)
{
    return WaitUntil([&] { return w.OpenCount() >= count; });
}

} // namespace

TEST(ShDirWatcher, FolderListRules)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QString root = tmp.path();
    for (const char *d : {"b", "a", "C", "c"}) ASSERT_TRUE(QDir(root).mkdir(d));
    QFile(root + "/file").open(QIODevice::WriteOnly);

    TShDirWatcher w({root + "/b", root + "/a/", root + "/missing", root + "/file", root + "/a"},
                    FILE_NOTIFY_CHANGE_DIR_NAME);
    const QStringList ab{root + "/a/", root + "/b/"};
    EXPECT_EQ(w.Folders(), ab);
    ASSERT_TRUE(Armed(w, 2));

    // Equal after normalising: nothing is re-armed. The Add that follows is
    // handled after it, so the count shows whether anything was reopened.
    w.SetFolders({root + "/b/", root + "/a"});
    w.Add(root + "/a");
    w.Add(root + "/missing");
    w.Add(root + "/C");
    EXPECT_EQ(w.Folders(), (QStringList{root + "/C/", root + "/a/", root + "/b/"}));
    ASSERT_TRUE(Armed(w, 3));
    RunEventsFor(300);
    EXPECT_EQ(w.OpenCount(), 3);

    // Case matters: "c" is another folder than "C".
    w.SetFolders({root + "/c", root + "/C"});
    EXPECT_EQ(w.Folders(), (QStringList{root + "/C/", root + "/c/"}));
    ASSERT_TRUE(Armed(w, 4)); // only "c" is new

    w.SetFolders({});
    EXPECT_TRUE(w.Folders().isEmpty());
    w.Add(root + "/a/");
    EXPECT_EQ(w.Folders(), QStringList{root + "/a/"});
    ASSERT_TRUE(Armed(w, 5));
}

// The waits of several cases run side by side to keep the suite short.
TEST(ShDirWatcher, ChangesAndDelayedEventsAreReportedOnceAfterTheirDelay)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QString a = tmp.filePath("a"), b = tmp.filePath("b"), doomed = tmp.filePath("a/doomed");
    const QString s = tmp.filePath("s");
    for (const QString &d : {a, b, doomed, s}) ASSERT_TRUE(QDir().mkdir(d));

    QElapsedTimer clock;
    clock.start();
    TShDirWatcher w({a, b, doomed}, FILE_NOTIFY_CHANGE_DIR_NAME);
    TShDirWatcher stopped({s}, FILE_NOTIFY_CHANGE_DIR_NAME);
    QStringList changes;
    qint64 changeAt = -1;
    QList<std::shared_ptr<int>> delivered;
    qint64 delayAt = -1;
    int stoppedReports = 0;
    QObject::connect(&w, &TShDirWatcher::OnChangeNotify, &w, [&](QObject *sender, const QString &path) {
        EXPECT_EQ(sender, &w);
        EXPECT_FALSE(w.Changeing());
        changes << path;
        changeAt = clock.elapsed();
    });
    QObject::connect(&w, &TShDirWatcher::OnDelay, &w, [&](QObject *, TShDirWatcher::TShDelayData data) {
        delivered << std::static_pointer_cast<int>(data);
        delayAt = clock.elapsed();
    });
    QObject::connect(&stopped, &TShDirWatcher::OnChangeNotify, &stopped, [&] { ++stoppedReports; });
    QObject::connect(&stopped, &TShDirWatcher::OnDelay, &stopped, [&] { ++stoppedReports; });
    ASSERT_TRUE(Armed(w, 3));
    ASSERT_TRUE(Armed(stopped, 1));

    // A file is not a folder name change; folders in two watched folders and
    // the removal of a watched folder make one burst.
    QFile(a + "/file").open(QIODevice::WriteOnly);
    ASSERT_TRUE(QDir().mkdir(a + "/new"));
    ASSERT_TRUE(QDir().rmdir(doomed));
    ASSERT_TRUE(QDir().mkdir(b + "/new"));
    const qint64 lastChange = clock.elapsed();
    EXPECT_TRUE(WaitUntil([&] { return w.Changeing(); }));

    // Two delayed requests within a second: only the second is delivered.
    auto first = std::make_shared<int>(1);
    std::weak_ptr<int> firstAlive = first;
    w.InvokeDeleyEvent(std::move(first));
    RunEventsFor(300);
    w.InvokeDeleyEvent(std::make_shared<int>(2));
    const qint64 secondRequest = clock.elapsed();
    EXPECT_TRUE(firstAlive.expired()); // replaced data is released

    ASSERT_TRUE(QDir().mkdir(s + "/new"));
    stopped.InvokeDeleyEvent(std::make_shared<int>(3));
    stopped.Stop();

    ASSERT_TRUE(WaitUntil([&] { return !changes.isEmpty() && !delivered.isEmpty(); }));
    RunEventsFor(2500);
    EXPECT_EQ(changes, QStringList{QString()});
    EXPECT_GE(changeAt - lastChange, TShDirWatcher::QuietMs - 100);
    ASSERT_EQ(delivered.size(), 1);
    EXPECT_EQ(*delivered[0], 2);
    EXPECT_GE(delayAt - secondRequest, TShDirWatcher::DelayMs - 100);
    EXPECT_EQ(stoppedReports, 0);
    // The removed folder has left the list.
    EXPECT_EQ(w.Folders(), (QStringList{a + "/", b + "/"}));
}

TEST(ShDirWatcher, DelayedEventWithoutReceiverIsDropped)
{
    TShDirWatcher w({}, FILE_NOTIFY_CHANGE_DIR_NAME);
    auto data = std::make_shared<int>(1);
    std::weak_ptr<int> alive = data;
    w.InvokeDeleyEvent(std::move(data));
    EXPECT_TRUE(alive.expired());
}
