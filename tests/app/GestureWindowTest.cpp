// The built program in a real X session (the test suite runs inside Xvfb):
// real pointer and key events from xdotool reach the gesture recognizer and
// the key bindings the way a user's do.

#include "common/RunningProgram.h"
#include "util/IniFile.h"
#include "util/TextFile.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPoint>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#ifdef BRELLIN_EXE
namespace {

template <typename F> bool Until(F done, int timeoutMs = 15000)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > timeoutMs) return false;
        QThread::msleep(50);
    }
    return true;
}

struct RealWindow : ::testing::Test
{
    QTemporaryDir base;
    QProcess program;
    QString window;

    void SetUp() override
    {
        if (qEnvironmentVariableIsEmpty("DISPLAY") || QStandardPaths::findExecutable("xdotool").isEmpty())
            GTEST_SKIP() << "needs an X display and xdotool";
    }
    void TearDown() override
    {
        if (program.state() != QProcess::NotRunning) {
            program.kill();
            program.waitForFinished(10000);
        }
    }
    QString Ini() const { return base.filePath(QFileInfo(BRELLIN_EXE).fileName() + ".ini"); }
    void Start()
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("BRELLIN_BASE_DIR", base.path());
        env.insert("QT_QPA_PLATFORM", "xcb");
        program.setProcessEnvironment(env);
        program.start(BRELLIN_EXE, {"-new"});
        ASSERT_TRUE(program.waitForStarted(30000));
        const QString pid = QString::number(program.processId());
        ASSERT_TRUE(Until(
            [&] {
                window = Xdo({"search", "--onlyvisible", "--pid", pid, "--name", "^Brellin$"}).section('\n', 0, 0);
                return !window.isEmpty();
            },
            30000));
        QThread::msleep(500); // first show and layout
        Xdo({"windowfocus", "--sync", window});
    }
    // Visible windows of the program: the main window, plus one per open menu.
    int VisibleWindows()
    {
        const QString out =
            Xdo({"search", "--onlyvisible", "--pid", QString::number(program.processId()), "--name", ""});
        return out.isEmpty() ? 0 : int(out.split('\n').size());
    }
    // A right-button stroke from a point of the window, one move per leg.
    void Stroke(int x, int y, const QList<QPoint> &legs)
    {
        Xdo({"mousemove", "--window", window, QString::number(x), QString::number(y)});
        Xdo({"mousedown", "3"});
        for (const QPoint &leg : legs) {
            QThread::msleep(30);
            Xdo({"mousemove_relative", "--", QString::number(leg.x()), QString::number(leg.y())});
        }
        QThread::msleep(30);
        Xdo({"mouseup", "3"});
        QThread::msleep(300);
    }
};

} // namespace

TEST_F(RealWindow, GesturesContextMenusAndBoundKeys)
{
    TMemIniFile options(Ini());
    options.WriteBool("Option", "MouseGesture", true);
    options.WriteBool("Option", "ShortCut", true);
    ASSERT_TRUE(options.UpdateFile());
    ASSERT_TRUE(
        WriteTextFile(base.filePath("mouseg.ini"), QStringLiteral("mnuTabClose|↓→\r\nmnuShowToolBarAddress|↓←\r\n")));
    TMemIniFile keys(base.filePath("ShortCut.ini"));
    keys.WriteString("ShortCut", "mnuFileExit", "Ctrl+Q");
    ASSERT_TRUE(keys.UpdateFile());
    // Two tabs on empty folders: no item lies under the strokes, and no
    // item's hint can open a window.
    ASSERT_TRUE(QDir(base.path()).mkdir("empty"));
    ASSERT_TRUE(QDir(base.path()).mkdir("empty2"));
    ASSERT_TRUE(WriteListFile(base.filePath("DirList.ini"), {base.filePath("empty"), base.filePath("empty2")}));
    Start();
    const int shown = VisibleWindows();
    ASSERT_GE(shown, 1);

    // The file list (right of the side pane) and the empty end of the
    // standard toolbar both have a context menu.
    const QPoint list(600, 350), bar(790, 75);
    for (const QPoint &at : {list, bar}) {
        // A right click without movement opens it.
        Xdo({"mousemove", "--window", window, QString::number(at.x()), QString::number(at.y())});
        Xdo({"click", "3"});
        EXPECT_TRUE(Until([&] { return VisibleWindows() == shown + 1; }, 5000)) << "no context menu at " << at.x();
        Xdo({"key", "Escape"});
        ASSERT_TRUE(Until([&] { return VisibleWindows() == shown; }, 5000));
    }

    // A stroke from the same places runs its command and opens no menu.
    Stroke(list.x(), list.y(), {{0, 80}, {80, 0}});
    EXPECT_EQ(VisibleWindows(), shown) << "a context menu opened after a gesture";
    Stroke(bar.x(), bar.y(), {{0, 80}, {-80, 0}});
    EXPECT_EQ(VisibleWindows(), shown);

    // A key bound in ShortCut.ini runs its command: this one ends the program.
    Xdo({"windowfocus", "--sync", window});
    Xdo({"key", "ctrl+q"});
    ASSERT_TRUE(program.waitForFinished(20000)) << "the bound key did not run its command";
    EXPECT_EQ(program.exitCode(), 0);

    const TMemIniFile written(Ini());
    EXPECT_EQ(ReadListFile(base.filePath("DirList.ini")).size(), 1) << "↓→ did not close the active tab";
    EXPECT_FALSE(written.ReadBool("ToolBar", "AddressVisible", true)) << "↓← did not hide the address bar";
}
#endif
