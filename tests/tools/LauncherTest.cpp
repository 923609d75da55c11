// The launcher: its order, its stop, its menu, starting entries, and the
// ".desktop" Exec rule.

#include "ToolsFixture.h"

#include "common/MsgBoxCatcher.h"
#include "tools/DesktopEntry.h"
#include "tools/Launcher.h"
#include "util/TextFile.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>

namespace {

// Creates or truncates the file and writes the given bytes, so an empty byte array leaves an empty
// file. A failed open is a fatal gtest failure that returns from this helper only, not from the
// calling test.
void Touch(const QString &path, const QByteArray &bytes = {})
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// The order the file system lists a folder in.
QStringList RawOrder(const QString &folder)
{
    QStringList names;
    // Hidden and system entries are included and "." and ".." are left out, so the list matches a
    // plain directory read; only the last path component of each entry is kept.
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    while (it.hasNext()) names.append(it.next().section('/', -1));
    return names;
}

// Collects only the top-level captions, in entry order; children are not visited.
QStringList Captions(const QList<TLaunchEntry> &entries)
{
    QStringList out;
    for (const TLaunchEntry &e : entries) out.append(e.Caption);
    return out;
}

} // namespace

// Sets up a "launch" folder with two sub-folders (Zsub holding a nested folder and a file, asub
// empty), a plain file, an owner-executable script, an Application entry with a localized name and
// a quoted Exec path, and a Link entry whose file URL points outside "launch".
class LauncherTest : public ToolsFixture
{
protected:
    void SetUp() override
    {
        ToolsFixture::SetUp();
        FDir = Base() + "/launch";
        ASSERT_TRUE(QDir().mkpath(FDir + "/Zsub/inner"));
        ASSERT_TRUE(QDir().mkpath(FDir + "/asub"));
        Touch(FDir + "/b.txt");
        Touch(FDir + "/a.sh", "#!/bin/sh\n");
        // Only owner bits are set, which is enough for the test user to run the script; the start
        // test expects it to be started as a program rather than opened as a document.
        QFile::setPermissions(FDir + "/a.sh", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        Touch(FDir + "/Zsub/inner/deep.txt");
        Touch(FDir + "/Zsub/x.txt");
        Touch(FDir + "/Editor.desktop",
              "[Desktop Entry]\nType=Application\nName=My Editor\nName[ja]=エディタ\nExec=\"/opt/ed it\" --new %F\n");
        ASSERT_TRUE(QDir().mkpath(Base() + "/target folder"));
        // The blank in the target folder is written as %20 in the URL; the start test expects the
        // decoded "target folder" to be opened.
        Touch(FDir + "/Place.desktop",
              "[Desktop Entry]\nType=Link\nName=Place\nURL=file://" + QFile::encodeName(Base()) + "/target%20folder\n");
    }
    QString FDir;
    // Catches message boxes raised during a test so their texts can be checked without a dialog
    // blocking the run.
    TMsgBoxCatcher FBoxes;
};

TEST_F(LauncherTest, FoldersComeFirstInListingOrderAndLoopsAreReadOnce)
{
    // The link inside Zsub points back at the launch folder itself and forms a cycle, which the
    // reader must list without descending it again. Because it sits in Zsub, the top-level order
    // stays unchanged.
    ASSERT_TRUE(QFile::link(FDir, FDir + "/Zsub/loop")); // a link back up
    std::atomic_bool stop{false};
    const QList<TLaunchEntry> entries = ReadLaunchFolder(FDir, stop);
    QStringList folders, files;
    // The expectation is derived from the same file-system order the reader sees, so the test does
    // not rely on any name sorting. Folders keep their listed order and so do files;
    // Editor.desktop shows its Name[ja] value, Place.desktop its Name, and other files drop their
    // last extension ("a.sh" becomes "a").
    for (const QString &name : RawOrder(FDir)) {
        const QFileInfo info(FDir + "/" + name);
        (info.isDir() ? folders : files).append(name);
    }
    QStringList expected = folders;
    for (const QString &f : files) {
        if (f == "Editor.desktop") expected.append("エディタ");
        else if (f == "Place.desktop") expected.append("Place");
        else expected.append(QFileInfo(f).completeBaseName());
    }
    EXPECT_EQ(Captions(entries), expected);
    const TLaunchEntry *zsub = nullptr;
    for (const TLaunchEntry &e : entries)
        if (e.Caption == "Zsub") zsub = &e;
    ASSERT_NE(zsub, nullptr);
    EXPECT_TRUE(zsub->Folder);
    // Inside a sub-menu too: the folders before the files.
    bool seenFile = false;
    for (const TLaunchEntry &e : zsub->Children) {
        EXPECT_FALSE(e.Folder && seenFile) << e.Caption.toStdString();
        seenFile = seenFile || !e.Folder;
    }
    // The loop link is listed but not read again.
    for (const TLaunchEntry &e : zsub->Children)
        if (e.Caption == "loop") EXPECT_TRUE(e.Children.isEmpty());

    // Asked to stop: nothing more is read.
    stop = true;
    // With the flag already set, the read returns an empty list rather than a partial one.
    EXPECT_TRUE(ReadLaunchFolder(FDir, stop).isEmpty());
}

// The menu stays hidden until LaunchVisible is on and a folder exists. A missing folder still
// finishes one build, and a real folder gives three fixed items followed by folder sub-menus and
// then file entries.
TEST_F(LauncherTest, MenuIsBuiltByTheThreadAndRefreshStopsAndWaits)
{
    QMenu *menu = Menu("mnuLaunch");
    TLauncher launcher(FHost, menu);
    EXPECT_FALSE(menu->menuAction()->isVisible());
    launcher.SetOptions(FDir, false);
    launcher.ApplyOptions();
    EXPECT_FALSE(menu->menuAction()->isVisible()); // LaunchVisible off
    int builds = 0;
    QObject::connect(&launcher, &TLauncher::built, [&] { ++builds; });
    launcher.SetOptions(Base() + "/nowhere", true);
    launcher.ApplyOptions();
    // builds counts the built signal, so reaching 1 shows the thread finished even though the
    // folder does not exist.
    ASSERT_TRUE(WaitUntil([&] { return builds == 1; }));
    EXPECT_FALSE(menu->menuAction()->isVisible()); // no such folder

    launcher.SetOptions(FDir, true);
    launcher.ApplyOptions();
    // All three conditions are needed: the thread has ended, the menu has been re-enabled (it is
    // disabled during a build, as checked below), and the second built signal has arrived.
    ASSERT_TRUE(WaitUntil([&] { return !launcher.Building() && menu->menuAction()->isEnabled() && builds == 2; }));
    EXPECT_TRUE(menu->menuAction()->isVisible());
    const int fixed = 3;
    // 3 fixed items, plus 2 folders (Zsub, asub), plus 4 files (a.sh, b.txt and the two .desktop
    // entries) gives 9.
    ASSERT_EQ(menu->actions().size(), fixed + 2 + 4);
    EXPECT_TRUE(menu->actions()[fixed]->menu()); // folders first
    EXPECT_TRUE(menu->actions()[fixed + 1]->menu());
    EXPECT_FALSE(menu->actions()[fixed + 2]->menu());
    EXPECT_EQ(menu->actions()[0]->objectName(), "mnuLaunchRefresh");

    // A refresh while a build runs: the old thread is stopped and waited
    // for, and the menu ends with exactly one copy of the entries.
    launcher.Refresh();
    EXPECT_FALSE(menu->menuAction()->isEnabled());
    // A QPointer turns null if the thread object is deleted, so the check after the second Refresh
    // accepts either a deleted or a finished thread.
    QPointer<TLaunchThread> first = launcher.LaunchThread();
    launcher.Refresh();
    EXPECT_TRUE(first.isNull() || first->isFinished());
    ASSERT_TRUE(WaitUntil([&] { return !launcher.Building() && menu->menuAction()->isEnabled(); }));
    // The extra wait lets any queued result from the stopped thread arrive; the count must still
    // be 9, with no entry added twice.
    QTest::qWait(50);
    EXPECT_EQ(menu->actions().size(), fixed + 2 + 4);

    // Shutdown during a build waits for the thread.
    launcher.Refresh();
    QPointer<TLaunchThread> running = launcher.LaunchThread();
    launcher.Shutdown();
    // Shutdown must not return while the thread it stopped is still running.
    EXPECT_TRUE(running.isNull() || running->isFinished());

    launcher.OpenLaunchDir();
    // Opening the launch folder goes through the host's OpenTab, which records into FOpened.
    EXPECT_EQ(FOpened, QStringList({FDir}));
}

// StartProgram and OpenDocument are replaced by recorders. Only "/opt/ed it" reports a failed
// start, so only the Editor entry raises a message box; each launch is awaited through the
// launched signal.
TEST_F(LauncherTest, EntriesStartProgramsOpenFoldersAndReportFailures)
{
    TLauncher launcher(FHost, Menu("mnuLaunch"));
    QList<TStarted> runs;
    QStringList documents;
    launcher.StartProgram = [&](const QString &program, const QStringList &args, const QString &dir) {
        runs.append({program, args, dir});
        return program != "/opt/ed it";
    };
    launcher.OpenDocument = [&](const QString &path) {
        documents.append(path);
        return true;
    };
    int done = 0;
    QObject::connect(&launcher, &TLauncher::launched, [&] { ++done; });

    launcher.s_LaunchMenuProc(FDir + "/Place.desktop"); // a Link to a folder: a tab
    ASSERT_TRUE(WaitUntil([&] { return done == 1; }));
    // The %20 in the Link's URL becomes a blank in the folder that is opened as a tab.
    EXPECT_EQ(FOpened, QStringList({Base() + "/target folder"}));

    launcher.s_LaunchMenuProc(FDir + "/a.sh"); // a program runs in its folder
    ASSERT_TRUE(WaitUntil([&] { return done == 2; }));
    ASSERT_EQ(runs.size(), 1);
    EXPECT_EQ(runs[0].Program, FDir + "/a.sh");
    // A program is started with the folder that contains it as its working directory.
    EXPECT_EQ(runs[0].WorkingDir, FDir);

    launcher.s_LaunchMenuProc(FDir + "/b.txt"); // a document opens
    ASSERT_TRUE(WaitUntil([&] { return done == 3; }));
    EXPECT_EQ(documents, QStringList({FDir + "/b.txt"}));
    EXPECT_TRUE(FBoxes.texts.isEmpty());

    launcher.s_LaunchMenuProc(FDir + "/Editor.desktop"); // Exec fails to start
    ASSERT_TRUE(WaitUntil([&] { return done == 4; }));
    ASSERT_EQ(runs.size(), 2);
    // The quoted program in Exec loses its quotes, and %F with no files gives no argument, leaving
    // "--new" as the only argument.
    EXPECT_EQ(runs[1].Args, QStringList({"--new"}));
    EXPECT_EQ(FBoxes.texts, QStringList({"起動できませんでした"}));

    // A symbolic link to a folder opens the folder.
    ASSERT_TRUE(QFile::link(Base() + "/target folder", FDir + "/to-target"));
    launcher.s_LaunchMenuProc(FDir + "/to-target");
    ASSERT_TRUE(WaitUntil([&] { return done == 5; }));
    // The link resolves to a folder, so a second tab is opened instead of a program start or a
    // document open.
    EXPECT_EQ(FOpened.size(), 2);

    // A path that no longer exists does nothing at all.
    launcher.s_LaunchMenuProc(FDir + "/gone");
    // No signal is expected here, so a fixed wait is used and the count must stay at 5.
    QTest::qWait(200);
    EXPECT_EQ(done, 5);
}

// Field codes expand only in unquoted words: %f and %U with no file drop out, %c gives the Name,
// %k the entry's file path, %i the two words "--icon" and the Icon value, and %% a literal percent
// sign. An unclosed quote or an empty Exec yields no arguments.
TEST(DesktopExec, FieldCodesStayInsideTheirWord)
{
    TDesktopEntryInfo entry;
    entry.Name = "My App";
    entry.Icon = "my-icon";
    const QString file = "/apps/my app.desktop";
    struct
    {
        QString exec;
        QStringList args;
    } cases[] = {
        {"app %f", {"app"}},
        {"app %U --x", {"app", "--x"}},
        {"\"/opt/my app/bin\" --name=%c %k", {"/opt/my app/bin", "--name=My App", file}},
        {"app %i", {"app", "--icon", "my-icon"}},
        {"app 100%%", {"app", "100%"}},
        {"sh -c \"echo \\\"$HOME\\\" %f\"", {"sh", "-c", "echo \"$HOME\" %f"}}, // no codes inside quotes
        {"app\\sname", {"app", "name"}}, // escapes come before the quoting rule
        {"app \"unclosed", {}},
        {"", {}},
    };
    // On failure, the Exec string of the failing case is printed.
    for (const auto &c : cases) EXPECT_EQ(DesktopExecArguments(c.exec, entry, file), c.args) << c.exec.toStdString();

    // Only keys in the [Desktop Entry] group count, so the Name from the earlier [Other] group is
    // ignored.
    const TDesktopEntryInfo parsed =
        ParseDesktopEntry("[Other]\nName=No\n[Desktop Entry]\nType=Link\nName=Yes\nURL=file:///tmp\nIcon=folder\n");
    EXPECT_TRUE(parsed.Valid);
    EXPECT_EQ(parsed.Type, "Link");
    EXPECT_EQ(parsed.Name, "Yes");
    EXPECT_EQ(parsed.Url, "file:///tmp");
}
