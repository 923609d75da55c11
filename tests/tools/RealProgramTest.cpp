// The built program in a real X session (the suite runs inside Xvfb): a
// user tool bound to a key runs once per selected file, with the file's
// path and the folder shown each as exactly one argument.

#include "common/Xdo.h"

#include "util/IniFile.h"
#include "util/TextFile.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <algorithm>

#ifdef BRELLIN_EXE
namespace {

// Lists the tool's output files in name order; each start of the tool writes exactly one of them.
QStringList RunFiles(const QString &dir)
{
    return QDir(dir).entryList({"run.*"}, QDir::Files, QDir::Name);
}

} // namespace

// Skipped without an X display and xdotool. The work folder and one file name contain blanks, "$"
// and quotes, so any shell-style re-splitting of arguments would change the number of lines
// recorded.
TEST(RealProgram, ToolBoundToAKeyRunsOncePerSelectedFileWithWholeArguments)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY") || QStandardPaths::findExecutable("xdotool").isEmpty())
        GTEST_SKIP() << "needs an X display and xdotool";
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QString base = home.path() + "/base", work = home.path() + "/my work $dir", runtime = home.path() + "/run";
    ASSERT_TRUE(QDir().mkpath(base));
    ASSERT_TRUE(QDir().mkpath(work));
    ASSERT_TRUE(QDir().mkpath(runtime));
    // The runtime folder gets owner-only permissions, as the XDG runtime directory requires.
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QStringList names = {"a b$HOME 'q'.txt", "plain.txt"};
    for (const QString &name : names) {
        QFile f(work + "/" + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // The tool writes each argument on a line of a file of its own.
    const QString tool = base + "/record args";
    {
        QFile f(tool);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The script makes a unique run.XXXXXX file next to itself with mktemp and prints each
        // argument on its own line, so a split argument shows up as extra lines.
        f.write("#!/bin/sh\nout=$(mktemp \"$(dirname \"$0\")/run.XXXXXX\")\nprintf '%s\\n' \"$@\" > \"$out\"\n");
    }
    QFile::setPermissions(tool, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    // The program path is quoted because "record args" contains a blank; %1 stands for each
    // selected file and %2 for the folder.
    ASSERT_TRUE(WriteListFile(base + "/Tools.ini", {"記録|\"" + tool + "\" %1 %2"}));
    // The option file is named after the executable's file name plus ".ini"; ShortCut must be on
    // for ShortCut.ini to take effect.
    TMemIniFile options(base + "/" + QFileInfo(BRELLIN_EXE).fileName() + ".ini");
    options.WriteBool("Option", "ShortCut", true);
    ASSERT_TRUE(options.UpdateFile());
    TMemIniFile keys(base + "/ShortCut.ini");
    // Ctrl+J runs the first tool item and Ctrl+A selects all entries.
    keys.WriteString("ShortCut", "mnuFileOpen_004", "Ctrl+J");
    keys.WriteString("ShortCut", "mnuEditSelectAll", "Ctrl+A");
    ASSERT_TRUE(keys.UpdateFile());

    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The base folder, HOME and the XDG folders all point into the temporary directory so the run
    // does not touch real user settings; xcb selects the X platform plugin.
    env.insert("BRELLIN_BASE_DIR", base);
    env.insert("HOME", home.path());
    env.insert("XDG_RUNTIME_DIR", runtime);
    env.insert("XDG_CONFIG_HOME", home.path() + "/config");
    env.insert("XDG_DATA_HOME", home.path() + "/data");
    env.insert("QT_QPA_PLATFORM", "xcb");
    program.setProcessEnvironment(env);
    program.start(BRELLIN_EXE, {"-new", work});
    ASSERT_TRUE(program.waitForStarted(30000));
    // On any exit from the test, a failed ASSERT included, the program is asked to terminate and
    // is killed if it has not ended within 15 s.
    struct Stop
    {
        QProcess &p;
        ~Stop()
        {
            if (p.state() != QProcess::NotRunning) {
                p.terminate();
                if (!p.waitForFinished(15000)) {
                    p.kill();
                    p.waitForFinished(5000);
                }
            }
        }
    } stop{program};
    QString window;
    ASSERT_TRUE(Until(
        [&] {
            // Takes the first visible window of this process whose name is exactly "Brellin".
            window =
                Xdo({"search", "--onlyvisible", "--pid", QString::number(program.processId()), "--name", "^Brellin$"})
                    .section('\n', 0, 0);
            return !window.isEmpty();
        },
        30000));
    // Fixed sleeps let the listing and the selection settle, since nothing inside the process can
    // be awaited from outside.
    QThread::msleep(1500); // the first listing
    Xdo({"windowfocus", "--sync", window});
    Xdo({"key", "ctrl+a"});
    QThread::msleep(300);
    Xdo({"key", "ctrl+j"});
    // Waits for at least two runs, then sleeps briefly so that a third start, if any, would appear
    // in the exact count below.
    ASSERT_TRUE(Until([&] { return RunFiles(base).size() >= 2; }, 15000)) << "the tool did not run twice";
    QThread::msleep(300);
    const QStringList runs = RunFiles(base);
    ASSERT_EQ(runs.size(), 2) << "one start per selected file";
    QList<QStringList> args;
    for (const QString &run : runs) {
        QString text;
        ASSERT_TRUE(ReadTextFile(base + "/" + run, &text));
        args.append(text.split('\n', Qt::SkipEmptyParts));
    }
    // Sorting removes any dependence on which start ran first; the file names are chosen so that
    // the sorted order matches names[0], names[1].
    std::sort(args.begin(), args.end());
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(args[i].size(), 2) << args[i].join('|').toStdString();
        EXPECT_EQ(args[i][0], work + "/" + names[i]);
        // cleanPath removes any trailing separator the folder argument may carry.
        EXPECT_EQ(QDir::cleanPath(args[i][1]), work);
    }
}
#endif
