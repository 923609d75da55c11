// The tab set in the main window: commands, strip, panes, histories, list
// files and the start-up folder list; and the real program restoring its
// tabs and taking folders from a second start.

#include "app/CoolBand.h"
#include "app/MainFrm.h"
#include "app/MainMenu.h"
#include "browse/Navigator.h"
#include "browse/TabController.h"
#include "common/DropEvents.h"
#include "common/MainFormAccess.h"
#include "common/MsgBoxCatcher.h"
#include "common/RunningProgram.h"
#include "common/TestWait.h"
#include "shell/DirMonitor.h"
#include "shell/ShellFileList.h"
#include "shell/Volumes.h"
#include "shell/ui/ShellListViewEx.h"
#include "shell/ui/ShellTreeViewEx.h"
#include "tabs/TabLists.h"
#include "tabs/TabSet.h"
#include "tabs/TabStrip.h"
#include "tabs/frmSetTabColor.h"
#include "util/IniFile.h"
#include "util/PathText.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QToolButton>
#include <QUrl>
#include <gtest/gtest.h>

#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Fixture shared by every test below: each test gets its own empty base folder for settings and
// list files and a separate tree of folders to open, so no test sees another's files.
struct TabsFixture : ::testing::Test
{
    QTemporaryDir dir;  // base folder
    QTemporaryDir tree; // folders to open
    TMsgBoxCatcher boxes; // every question is answered with Yes

    // An ASSERT in SetUp ends the test before its body runs, so no test touches a folder that
    // could not be created.
    void SetUp() override { ASSERT_TRUE(dir.isValid() && tree.isValid()); }

    // Ends in a slash because callers append file names to it directly and the form is built with
    // it as its base.
    QString Base() const { return dir.path() + "/"; }
    // mkpath also makes the parents, so Folder("top/mid/low") creates all three levels. The path
    // comes back without a trailing slash, which is the form the tabs report back in the checks
    // below.
    QString Folder(const QString &name)
    {
        const QString path = tree.path() + "/" + name;
        QDir().mkpath(path);
        return path;
    }
    // Writes keys into the "Option" section of the ini file named after the running test program,
    // in the base folder. It only has an effect if called before Start, since the form reads the
    // file while it is being built.
    void Options(const QList<std::pair<QString, QString>> &values)
    {
        TMemIniFile ini(Base() + QFileInfo(QCoreApplication::applicationFilePath()).fileName() + ".ini");
        for (const auto &[key, value] : values) ini.WriteString("Option", key, value);
        ASSERT_TRUE(ini.UpdateFile());
    }
    // With an empty dirList no list file is written here, so a start then sees whatever
    // DirList.ini an earlier form in the same test left behind.
    std::unique_ptr<TMainForm> Start(const QStringList &dirList = {}, const QStringList &args = {})
    {
        if (!dirList.isEmpty()) EXPECT_TRUE(WriteFolderList(Base() + "DirList.ini", dirList));
        // The form is given the base folder and the command-line words; the unique_ptr destroys it
        // when the test ends.
        auto form = std::make_unique<TMainForm>(Base(), args);
        form->show();
        // Returns once m_bCreate is set; the result of the wait is not checked here.
        WaitUntil([&] { return form->m_bCreate; });
        return form;
    }
    // The strip, the pane and the tab-switch menu show the model.
    static void ExpectInStep(TMainForm &form)
    {
        // Builds the pane's row texts and the menu's action texts and compares both with the
        // model's paths, so order and duplicates must match exactly.
        const QStringList paths = form.TabSet()->Paths();
        QStringList pane, menu;
        for (int i = 0; i < form.lstTab->count(); ++i) pane << form.lstTab->item(i)->text();
        for (QAction *a : form.MainMenu()->FindMenu("mnuTab2")->actions()) menu << a->text();
        EXPECT_EQ(pane, paths);
        EXPECT_EQ(menu, paths);
        EXPECT_EQ(form.lstTab->currentRow(), form.TabSet()->Active());
        // Every tab in the model must also have a laid-out rectangle in the strip; the index is
        // printed when one does not.
        for (int i = 0; i < paths.size(); ++i) EXPECT_TRUE(form.TabControlEx->TabRect(i).isValid()) << i;
    }
    // The ASSERTs here abort only this helper, not the calling test, so a missing or disabled
    // command is reported and the test carries on.
    static void Run(TMainForm &form, const char *command)
    {
        QAction *a = form.FindCommand(command);
        ASSERT_TRUE(a) << command;
        ASSERT_TRUE(a->isEnabled()) << command;
        a->trigger();
    }
    // Looks the item up by its object name among the menu's children; a missing name yields
    // nullptr, which the callers trigger without a check.
    static QAction *PopupItem(QMenu *menu, const char *name)
    {
        return menu->findChild<QAction *>(QString::fromLatin1(name));
    }
    static void PressOnTab(TMainForm &form, int index, Qt::MouseButton button = Qt::LeftButton)
    {
        // Clicks the centre of the tab's rectangle, so the tab must be laid out and visible.
        QTest::mouseClick(form.TabControlEx, button, {}, form.TabControlEx->TabRect(index).center());
    }
};

// A folder named on the command line gets a tab and is the first folder
// shown: the first saved tab is not listed on the way.
TEST_F(TabsFixture, StartWithAFolderArgumentShowsThatFolderFirst)
{
    const QString a = Folder("a"), b = Folder("b");
    // The saved list holds only a; the words "-new" and b add b as a second tab, and that tab
    // starts active.
    auto form = Start({a}, {"-new", b});
    EXPECT_EQ(form->TabSet()->Paths(), QStringList({a, b}));
    EXPECT_EQ(form->TabSet()->Active(), 1);
    EXPECT_EQ(form->CurrentFolder(), b);
    // The history holds just b, which shows the first tab's folder was never visited during
    // start-up.
    EXPECT_EQ(form->Navigator()->FolderHistory().Items(), QStringList({b}));
    ExpectInStep(*form);
    // The first tab is listed when it is chosen.
    PressOnTab(*form, 0);
    // Waits for the folder change instead of checking at once, since a click does not have to
    // switch the folder before it returns.
    ASSERT_TRUE(WaitUntil([&] { return form->CurrentFolder() == a; }));
    EXPECT_EQ(form->TabSet()->Active(), 0);
    form->close();
}

TEST_F(TabsFixture, StartRestoresTheTabsAndShowsOnlyTheFirst)
{
    QStringList paths;
    // Fifty distinct folders, then paths[3] added again, so the list has 51 entries.
    for (int i = 0; i < 50; ++i) paths << Folder(QString("f%1").arg(i));
    paths << paths[3]; // duplicates in the file are separate tabs
    auto form = Start(paths);
    EXPECT_EQ(form->TabSet()->Paths(), paths);
    EXPECT_EQ(form->TabSet()->Active(), 0);
    EXPECT_EQ(form->CurrentFolder(), paths[0]);
    // The window title is the active folder followed by the program name.
    EXPECT_EQ(form->ApplicationTitle(), paths[0] + " - Brellin");
    ExpectInStep(*form);
    // Only the folder shown went into the history.
    EXPECT_EQ(form->Navigator()->FolderHistory().Items(), QStringList({paths[0]}));
    // Back is disabled because the history has exactly one entry.
    EXPECT_FALSE(form->FindCommand("mnuHdnTabUndo")->isEnabled()); // back starts here
    form->close();
    // After closing, the list file holds the same 51 entries in the same order, duplicate
    // included.
    EXPECT_EQ(ReadFolderList(Base() + "DirList.ini"), paths);
}

TEST_F(TabsFixture, OpenTabFindsOpenFoldersAndInsertsWhereTold)
{
    const QString a = Folder("Alpha"), b = Folder("b"), c = Folder("c");
    auto form = Start({a, b});
    // Asks for the first folder in another letter case by appending "/ALPHA" to the tree path. The
    // count stays at 2 because the open tab is matched, and only made active.
    form->OpenTab(a.toUpper() == a ? a : tree.path() + "/ALPHA"); // other letter case
    EXPECT_EQ(form->TabSet()->Count(), 2);
    EXPECT_EQ(form->TabSet()->Active(), 0);

    // Each case names the TabInsertPos setting, the tab active before opening, and the index where
    // the new tab is expected.
    struct Case
    {
        int insertPos;
        int active;
        int expected;
    };
    // The table implies where each setting puts the new tab. With 0 it goes first. With 1 it goes
    // last. With 2 it takes the active tab's place, so {2, 1, 1} puts c at 1. With 3 it goes just
    // after the active tab, so {3, 1, 2} puts c after b at 2.
    const Case cases[] = {{0, 1, 0}, {1, 0, 2}, {2, 0, 0}, {2, 1, 1}, {3, 0, 1}, {3, 1, 2}};
    for (const Case &cs : cases) {
        form->m_TypeIni.TabInsertPos = cs.insertPos;
        // Reset brings back the same two tabs before every case, so no case depends on the one
        // before it.
        form->TabSet()->Reset({a, b}, cs.active);
        // The trailing slash is dropped when the tab is stored; the check looks for c without it.
        form->OpenTab(c + "/");
        EXPECT_EQ(form->TabSet()->Paths().indexOf(c), cs.expected) << cs.insertPos << " " << cs.active;
        EXPECT_EQ(form->TabSet()->ActivePath(), c);
        EXPECT_EQ(form->CurrentFolder(), c);
        ExpectInStep(*form);
    }
    // An empty path opens the root folder; duplicates allowed open a second tab.
    form->m_TypeIni.OpenNewTabDup = true;
    form->OpenTab(QString());
    // Without OpenNewTabDup the second call would only reactivate the "/" tab; with it both calls
    // add a tab, so count sees two exact "/" entries.
    form->OpenTab(QString());
    EXPECT_EQ(form->TabSet()->Paths().count("/"), 2);
}

TEST_F(TabsFixture, CloseCommands)
{
    const QString a = Folder("a"), b = Folder("b"), c = Folder("c");
    auto form = Start({a, b, c});
    // Closing a, the active and leftmost tab, makes b (now leftmost) the active tab.
    Run(*form, "mnuTabClose"); // leftmost and active: the new leftmost becomes active
    EXPECT_EQ(form->TabSet()->Paths(), QStringList({b, c}));
    EXPECT_EQ(form->CurrentFolder(), b);
    // With c active, closing it moves back to b.
    form->ActivateTab(1);
    Run(*form, "mnuTabClose");
    EXPECT_EQ(form->CurrentFolder(), b);
    Run(*form, "mnuTabClose"); // never the last tab
    EXPECT_EQ(form->TabSet()->Paths(), QStringList({b}));
    // Closed tabs are kept in the order they were closed, a first, and the pane has one row for
    // each of them.
    EXPECT_EQ(form->Tabs()->ClosedTabs().Items(), QStringList({a, c}));
    EXPECT_EQ(form->lstClose->count(), 2);

    // Reopens c, the most recently closed tab, which is the last one in the list, and takes it off
    // the list.
    Run(*form, "mnuTabLastCloseDir");
    EXPECT_EQ(form->CurrentFolder(), c);
    EXPECT_EQ(form->Tabs()->ClosedTabs().Items(), QStringList({a}));
    ExpectInStep(*form);

    // "All others": the kept tab ends at position 0, active.
    form->TabSet()->Reset({a, b, c}, 1);
    Run(*form, "mnuTabUnActiveClose");
    EXPECT_EQ(form->TabSet()->Paths(), QStringList({b}));
    EXPECT_EQ(form->TabSet()->Active(), 0);
    ExpectInStep(*form);

    // CloseMax 0 records nothing.
    form->m_TypeIni.CloseMax = 0;
    // The list is emptied first, so an empty list afterwards proves that this close recorded
    // nothing.
    form->Tabs()->SetClosedTabs({});
    // Adds a as a second tab and makes it active, so the close that follows has a tab it is
    // allowed to close.
    form->OpenTab(a);
    Run(*form, "mnuTabClose");
    EXPECT_TRUE(form->Tabs()->ClosedTabs().Items().isEmpty());
}

TEST_F(TabsFixture, TabContextMenuActsOnTheTabUnderTheMouse)
{
    const QString data = Folder("data"), data2 = Folder("data2"), other = Folder("other"), sub = Folder("data/sub");
    // Tab 0 is data; data2 and data/sub both have paths that begin with data's path.
    auto form = Start({data, other, data2, sub});
    ASSERT_EQ(form->TabSet()->Count(), 4);
    form->ActivateTab(1);
    PressOnTab(*form, 0); // records the point (and activates the tab)
    // Closing "under" tab 0 removes data, data2 and data/sub, leaving other as the only tab, which
    // becomes active.
    PopupItem(TMainFormTestAccess::TabPopupMenu(*form), "mnuTabPopCloseUnder")->trigger();
    EXPECT_EQ(form->TabSet()->Paths(), QStringList({other}));
    EXPECT_EQ(form->TabSet()->Active(), 0);
    EXPECT_EQ(form->CurrentFolder(), other);

    // A point that is on no tab: nothing.
    form->TabSet()->Reset({data, other}, 0);
    // A point outside every tab, so the close command that follows finds no tab to act on.
    TMainFormTestAccess::SetTabMenuPoint(*form, QPoint(-50, -50));
    PopupItem(TMainFormTestAccess::TabPopupMenu(*form), "mnuTabPopClose")->trigger();
    EXPECT_EQ(form->TabSet()->Count(), 2);
    // The press on tab 1 sets the point that both the copy and the close-others command act on.
    PressOnTab(*form, 1);
    PopupItem(TMainFormTestAccess::TabPopupMenu(*form), "mnuTabPopCopyPath")->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), other);
    PopupItem(TMainFormTestAccess::TabPopupMenu(*form), "mnuTabPopCloseOther")->trigger();
    EXPECT_EQ(form->TabSet()->Paths(), QStringList({other}));
    ExpectInStep(*form);
}

TEST_F(TabsFixture, StripMouseActions)
{
    const QString a = Folder("a"), b = Folder("b");
    auto form = Start({a});
    // With ListMouseRUp set to 1 a right click closes the tab that was clicked, but never the only
    // tab.
    form->m_TypeIni.ListMouseRUp = 1;
    PressOnTab(*form, 0, Qt::RightButton); // one tab: nothing
    EXPECT_EQ(form->TabSet()->Count(), 1);
    form->OpenTab(b);
    form->ActivateTab(0);
    // Right-clicking b, which is not active, closes b; a stays open and stays shown.
    PressOnTab(*form, 1, Qt::RightButton); // not the active one: it stays
    EXPECT_EQ(form->TabSet()->Paths(), QStringList({a}));
    EXPECT_EQ(form->CurrentFolder(), a);

    form->OpenTab(b);
    // With ListMouseMUp set to 5 a middle click copies the clicked tab's path to the clipboard.
    form->m_TypeIni.ListMouseMUp = 5;
    PressOnTab(*form, 0, Qt::MiddleButton);
    EXPECT_EQ(QApplication::clipboard()->text(), a);
    PressOnTab(*form, 0);
    EXPECT_EQ(form->CurrentFolder(), a);
    EXPECT_EQ(form->lstTab->currentRow(), 0);
    // With ListDblClick set to 1 a double click closes the tab, so a goes and b is left.
    form->m_TypeIni.ListDblClick = 1;
    QTest::mouseDClick(form->TabControlEx, Qt::LeftButton, {}, form->TabControlEx->TabRect(0).center());
    EXPECT_EQ(form->TabSet()->Paths(), QStringList({b}));
}

TEST_F(TabsFixture, NextPreviousMoveAndSort)
{
    // The variable names differ from the folder names on purpose: a is "b1" and b is "A2", which
    // gives the sort something to order.
    const QString a = Folder("b1"), b = Folder("A2"), c = Folder("c3");
    auto form = Start({a, b, c});
    // From the first tab, previous goes to the last one; the next command then wraps from the last
    // back to the first.
    Run(*form, "mnuTabPrevious"); // wraps around
    EXPECT_EQ(form->CurrentFolder(), c);
    Run(*form, "mnuHdnTabNext");
    EXPECT_EQ(form->CurrentFolder(), a);
    Run(*form, "mnuTabLeft"); // at the left end: nothing
    EXPECT_EQ(form->TabSet()->Paths(), QStringList({a, b, c}));
    // Moving a right swaps it with b, and the active index follows the moved tab to 1.
    Run(*form, "mnuTabRight");
    EXPECT_EQ(form->TabSet()->Paths(), QStringList({b, a, c}));
    EXPECT_EQ(form->TabSet()->Active(), 1);
    Run(*form, "mnuTabSort");
    // Sorting leaves the order as it is, since ignoring case "A2" < "b1" < "c3", and the active
    // tab is still a.
    EXPECT_EQ(form->TabSet()->Paths(), QStringList({b, a, c})); // "A2" < "b1" ignoring case
    EXPECT_EQ(form->TabSet()->ActivePath(), a);
    ExpectInStep(*form);

    // The tab-switch menu activates by position.
    form->MainMenu()->FindMenu("mnuTab2")->actions().at(2)->trigger();
    EXPECT_EQ(form->CurrentFolder(), c);
}

TEST_F(TabsFixture, WheelSwitchesOnlyWhenAllowed)
{
    const QString a = Folder("a"), b = Folder("b");
    auto form = Start({a, b});
    const QPoint inside = form->TabControlEx->rect().center();
    // Sends a vertical wheel step to the strip and reports whether the strip accepted it; delta
    // -120 moves to the next tab and +120 to the previous one.
    auto wheel = [&](int delta) {
        QWheelEvent e(inside, form->TabControlEx->mapToGlobal(inside), QPoint(), QPoint(0, delta), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(form->TabControlEx, &e);
        return e.isAccepted();
    };
    form->TabControlEx->SetWheelSwitching(false);
    // With wheel switching off the strip leaves the event unaccepted and the tab does not change.
    EXPECT_FALSE(wheel(-120));
    EXPECT_EQ(form->TabSet()->Active(), 0);
    form->TabControlEx->SetWheelSwitching(true);
    EXPECT_TRUE(wheel(-120));
    EXPECT_EQ(form->TabSet()->Active(), 1);
    EXPECT_TRUE(wheel(120));
    EXPECT_EQ(form->TabSet()->Active(), 0);

    // While the address box has the focus the wheel does nothing in the window.
    form->activateWindow();
    // The window must be active before a focus request can take effect, hence the waits before
    // each focus check.
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == form.get(); }, 5000));
    form->cmbDrive->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->cmbDrive->hasFocus(); }, 5000));
    // The return value is ignored here; only the unchanged active tab matters.
    wheel(-120);
    EXPECT_EQ(form->TabSet()->Active(), 0);
    form->ShellListViewEx->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !form->cmbDrive->hasFocus(); }, 5000));
    // Once the focus is on the file list the wheel switches tabs again.
    EXPECT_TRUE(wheel(-120));
    EXPECT_EQ(form->TabSet()->Active(), 1);
}

TEST_F(TabsFixture, DraggedFilesActivateTheTabTheyRestOn)
{
    const QString a = Folder("a"), b = Folder("b");
    auto form = Start({a, b});
    TTabControlEx *strip = form->TabControlEx;
    // Drop mode 1 with a 30 ms hover delay: resting on a tab during a drag activates it after the
    // delay.
    strip->SetDropMode(1);
    strip->SetHoverDelay(30);
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(Folder("dragged"))});
    // Sends a drag move over the centre of the given tab; the events go straight to the strip, so
    // no time passes between calls.
    auto move = [&](int tab) {
        const QPointF pos = strip->TabRect(tab).center();
        QDragMoveEvent e(pos.toPoint(), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(strip, &e);
    };
    QDragEnterEvent enter(strip->TabRect(1).center(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(strip, &enter);
    // The strip has to accept the enter, or no move events would follow in a real drag.
    EXPECT_TRUE(enter.isAccepted());
    move(1);
    EXPECT_EQ(strip->DragOverIndex(), 1);
    EXPECT_TRUE(WaitUntil([&] { return form->TabSet()->Active() == 1; }, 5000));
    EXPECT_EQ(form->CurrentFolder(), b);
    // Resting on the active tab re-selects it (the tree is pointed at it again).
    QSignalSpy hover(strip, &TTabControlEx::hoverActivate);
    // Moving over tab 0 and back to tab 1 at once restarts the wait on tab 1 before the one for
    // tab 0 can fire, so the single hoverActivate signal carries index 1.
    move(0);
    move(1);
    EXPECT_TRUE(WaitUntil([&] { return hover.count() == 1; }, 5000));
    EXPECT_EQ(hover.at(0).at(0).toInt(), 1);
    EXPECT_EQ(form->CurrentFolder(), b);
    // Leaving stops the timer.
    move(0);
    // Leaving must stop the timer and clear the hovered index; the 80 ms wait, longer than the 30
    // ms delay, proves that no activation of tab 0 is still pending.
    QDragLeaveEvent leave;
    QApplication::sendEvent(strip, &leave);
    EXPECT_FALSE(strip->HoverTimerActive());
    EXPECT_EQ(strip->DragOverIndex(), -1);
    QTest::qWait(80);
    EXPECT_EQ(form->TabSet()->Active(), 1);
}

TEST_F(TabsFixture, FilesDroppedOnTheTabPaneFollowTheStripsRules)
{
    const QString a = Folder("a"), b = Folder("b"), src = Folder("src");
    QFile file(src + "/f.txt");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    // TabDnD 2 makes a drop on the pane ask, through a menu, what to do with the files.
    Options({{"TabDnD", "2"}});
    auto form = Start({a, b});
    // The enlarged pane keeps empty space below its two rows for the drop that must miss them.
    form->lstTab->resize(300, 400); // room below the rows, whatever the side pane shows
    QWidget *pane = form->lstTab->viewport();
    const QPoint onB = form->lstTab->visualItemRect(form->lstTab->item(1)).center();
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(src + "/f.txt")});

    // A menu: move or copy into the tab's folder.
    QStringList texts;
    // Picks the menu entry that begins with the given text and records every entry's text in
    // texts.
    AnswerNextMenu("コピー( ", &texts);
    EXPECT_TRUE(DropAt(pane, onB, &data));
    // The wait allows for the file operation finishing after the drop returns; the source file
    // staying in place shows the chosen entry copied rather than moved.
    EXPECT_TRUE(WaitUntil([&] { return QFile::exists(b + "/f.txt"); }, 10000));
    // The menu has exactly two entries, each naming b, the target folder, in parentheses.
    EXPECT_EQ(texts, QStringList({"移動( " + b + " )", "コピー( " + b + " )"}));
    EXPECT_TRUE(QFile::exists(src + "/f.txt"));
    // Below the rows there is no tab to drop on.
    EXPECT_FALSE(DropAt(pane, QPoint(5, pane->height() - 3), &data));

    // Hovering: resting on a row activates its tab; the drop does nothing.
    form->m_TypeIni.TabDnD = 1;
    // The changed TabDnD is applied before the next drop; from here on a drop on a row is refused.
    TMainFormTestAccess::ApplyTabOptions(*form);
    EXPECT_FALSE(DropAt(pane, onB, &data));
    QDragEnterEvent enter(onB, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(pane, &enter);
    QDragMoveEvent move(onB, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(pane, &move);
    // Only the hover activates b's tab, after the delay, which is why the test waits for it.
    EXPECT_TRUE(WaitUntil([&] { return form->TabSet()->Active() == 1; }, 5000));
    EXPECT_EQ(form->CurrentFolder(), b);
}

TEST_F(TabsFixture, FilesDroppedOnTheAddressBoxOpenTheirFolders)
{
    const QString a = Folder("a"), b = Folder("b"), c = Folder("c");
    QFile file(b + "/f.txt");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    auto form = Start({a});
    // Drops go to the combo's line edit when it has one, since that widget is the one that takes
    // the event.
    QWidget *box = form->cmbDrive->lineEdit() ? static_cast<QWidget *>(form->cmbDrive->lineEdit()) : form->cmbDrive;
    QMimeData data;
    data.setUrls(
        {QUrl::fromLocalFile(b + "/f.txt"), QUrl::fromLocalFile(tree.path() + "/gone"), QUrl::fromLocalFile(c)});
    EXPECT_TRUE(DropAt(box, box->rect().center(), &data));
    QStringList paths = form->TabSet()->Paths();
    // Sorted first, since the test checks only which tabs exist, not their order.
    paths.sort();
    EXPECT_EQ(paths, QStringList({a, b, c}));
    EXPECT_FALSE(QFile::exists(a + "/f.txt")) << "nothing is copied";
}

TEST_F(TabsFixture, UpFromTheFileSystemRootGoesUpTheTree)
{
    // With ChangeOpenTab off, going up changes the current tab instead of opening a new one.
    Options({{"ChangeOpenTab", "0"}});
    auto form = Start({"/"});
    TShellTreeViewEx *tree = form->ShellTreeViewEx;
    ASSERT_TRUE(tree->Selected());
    // The selected tree node for "/" must have a parent, and the first up must select that parent
    // by its text.
    TShellTreeNode *rootOfFiles = tree->Selected();
    ASSERT_TRUE(rootOfFiles->ParentNode());
    const QString computer = rootOfFiles->ParentNode()->text(0);
    Run(*form, "mnuHdnUpDir");
    ASSERT_TRUE(tree->Selected());
    EXPECT_EQ(tree->Selected()->text(0), computer);
    Run(*form, "mnuHdnUpDir");
    EXPECT_EQ(tree->Selected(), tree->RootNode());
    // At the tree's root node the up command leaves the selection as it is.
    Run(*form, "mnuHdnUpDir"); // the top node: nothing happens
    EXPECT_EQ(tree->Selected(), tree->RootNode());
}

TEST_F(TabsFixture, NavigationFeedsTheHistoriesAndFollowsChangeOpenTab)
{
    const QString top = Folder("top"), mid = Folder("top/mid"), low = Folder("top/mid/low");
    Folder("top/mid/a1");
    Folder("top/mid/z9");
    // HistMax 3 keeps at most three folders in the history.
    Options({{"ChangeOpenTab", "0"}, {"HistMax", "3"}});
    auto form = Start({low});
    Run(*form, "mnuHdnUpDir");
    EXPECT_EQ(form->CurrentFolder(), mid);
    EXPECT_EQ(form->TabSet()->Paths(), QStringList({mid})); // the same tab went up
    Run(*form, "mnuHdnUpDir");
    // The history lists the most recent folder first: top, mid, low.
    EXPECT_EQ(form->Navigator()->FolderHistory().Items(), QStringList({top, mid, low}));
    EXPECT_EQ(form->lstHist->item(0)->text(), top);
    EXPECT_TRUE(form->FindCommand("mnuHdnTabUndo")->isEnabled());
    EXPECT_FALSE(form->FindCommand("mnuHdnTabRedo")->isEnabled());
    // Back from top returns to mid, and forward becomes enabled.
    Run(*form, "mnuHdnTabUndo");
    EXPECT_EQ(form->CurrentFolder(), mid);
    EXPECT_TRUE(form->FindCommand("mnuHdnTabRedo")->isEnabled());
    Run(*form, "mnuHdnTabRedo");
    EXPECT_EQ(form->CurrentFolder(), top);

    // The drop-down lists of back and forward: the tree's lists, the most
    // recent first; a pick two entries down goes two steps.
    auto dropDown = [&](const char *command) {
        auto *button = qobject_cast<QToolButton *>(form->ToolBar->widgetForAction(form->FindCommand(command)));
        EXPECT_TRUE(button && button->menu());
        Q_EMIT button->menu()->aboutToShow();
        return button->menu()->actions();
    };
    // From top the back list shows the folder names mid then low, and picking low, the second
    // entry, goes back two steps.
    const QList<QAction *> back = dropDown("mnuHdnTabUndo");
    ASSERT_EQ(back.size(), 2);
    EXPECT_EQ(back[0]->text(), "mid");
    EXPECT_EQ(back[1]->text(), "low");
    back[1]->trigger();
    EXPECT_EQ(form->CurrentFolder(), low);
    // From low the forward list shows mid then top; picking top goes to the end of the history, so
    // forward is disabled again.
    const QList<QAction *> forward = dropDown("mnuHdnTabRedo");
    ASSERT_EQ(forward.size(), 2);
    EXPECT_EQ(forward[0]->text(), "mid");
    EXPECT_EQ(forward[1]->text(), "top");
    forward[1]->trigger();
    EXPECT_EQ(form->CurrentFolder(), top);
    EXPECT_FALSE(form->FindCommand("mnuHdnTabRedo")->isEnabled());

    form->ShowFolder(low);
    // The sibling commands walk the folders of mid in name order, a1, low, z9, and stop at either
    // end.
    Run(*form, "mnuHdnPreFolder"); // a1 < low < z9
    EXPECT_EQ(form->CurrentFolder(), mid + "/a1");
    Run(*form, "mnuHdnPreFolder"); // first sibling: nothing
    EXPECT_EQ(form->CurrentFolder(), mid + "/a1");
    Run(*form, "mnuHdnNextFolder");
    Run(*form, "mnuHdnNextFolder");
    EXPECT_EQ(form->CurrentFolder(), mid + "/z9");
    // The root command ends on a path with a trailing slash.
    Run(*form, "mnuHdnRootDir");
    EXPECT_TRUE(form->CurrentFolder().endsWith('/'));

    // Lowering the limits trims the lists.
    form->Tabs()->SetClosedTabs({"/1", "/2", "/3", "/4", "/5"});
    form->m_TypeIni.HistMax = 1;
    form->m_TypeIni.CloseMax = 2;
    // ApplyOptions trims both lists to the new limits: one history entry, and the two newest
    // closed tabs, /4 and /5.
    form->ApplyOptions();
    EXPECT_EQ(form->Navigator()->FolderHistory().Items().size(), 1);
    EXPECT_EQ(form->Tabs()->ClosedTabs().Items(), QStringList({"/4", "/5"}));
    EXPECT_EQ(form->lstClose->count(), 2);

    // With ChangeOpenTab every change goes to a tab of its own.
    form->m_TypeIni.ChangeOpenTab = true;
    form->ShowFolder(low);
    Run(*form, "mnuHdnUpDir");
    EXPECT_EQ(form->TabSet()->Paths(), QStringList({low, mid}));
    Run(*form, "mnuTabPrevious");
    // Up from low finds mid already open, so its tab is made active and no third tab is added.
    Run(*form, "mnuHdnUpDir"); // mid is open already: its tab becomes active
    EXPECT_EQ(form->TabSet()->Paths(), QStringList({low, mid}));
    EXPECT_EQ(form->TabSet()->Active(), 1);
}

TEST_F(TabsFixture, DriveCommands)
{
    const QString a = Folder("a");
    Options({{"ChangeOpenTab", "0"}});
    auto form = Start({a});
    // DriveEntries is expected to list "/" first, and both drive menus list exactly these entries.
    const QStringList drives = DriveEntries();
    ASSERT_FALSE(drives.isEmpty());
    EXPECT_EQ(drives.first(), "/");
    auto texts = [](QMenu *menu) {
        QStringList list;
        for (QAction *item : menu->actions()) list << item->text();
        return list;
    };
    // "ドライブ選択メニュー表示": a pick opens the drive in a tab.
    Run(*form, "mnuHdnChangeDrive");
    QMenu *popup = form->findChild<QMenu *>("DriveSelectPopup");
    ASSERT_TRUE(popup);
    EXPECT_EQ(texts(popup), drives);
    // The pick opens "/" as a new tab even with ChangeOpenTab off, and that tab becomes active.
    popup->actions().first()->trigger();
    EXPECT_EQ(form->TabSet()->Paths(), QStringList({a, "/"}));
    EXPECT_EQ(form->TabSet()->Active(), 1);
    popup->close();

    // "ドライブ移動(&D)" of the list's menu: the active tab goes to the drive.
    form->ActivateTab(0);
    QMenu *change = form->ViewPopup->findChild<QMenu *>("mnuListChgDrive");
    ASSERT_TRUE(change);
    // The submenu is filled on aboutToShow; picking "/" changes the active tab a to "/", leaving
    // two "/" tabs.
    Q_EMIT change->aboutToShow();
    EXPECT_EQ(texts(change), drives);
    change->actions().first()->trigger();
    EXPECT_EQ(form->TabSet()->Paths(), QStringList({"/", "/"}));
    EXPECT_EQ(form->TabSet()->Active(), 0);
    EXPECT_EQ(form->CurrentFolder(), "/");
}

TEST_F(TabsFixture, SelectedItemsOpenInTabsInOrder)
{
    const QString top = Folder("top"), a = Folder("top/a"), b = Folder("top/b"), other = Folder("other");
    // Each QFile is opened for writing, which creates an empty file; it is closed when it goes out
    // of scope.
    for (const QString &file : {top + "/c.txt", other + "/f.txt"}) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // top then holds a, b, c.txt and flink: the four entries the list waits for.
    ASSERT_TRUE(QFile::link(other + "/f.txt", top + "/flink")); // a link to a file opens nothing
    Options({{"ChangeOpenTab", "0"}});
    auto form = Start({top});
    TShellListViewEx *list = form->ShellListViewEx;
    ASSERT_TRUE(WaitUntil([&] { return !list->IsBusy() && list->FileList()->Count() == 4; }));
    list->SetAllRowsSelected(true);
    // Each selected folder opens as a tab in list order; a file opens the folder it is in, and the
    // link to a file opens nothing.
    Run(*form, "mnuTabSelNew");
    // a, b, then c.txt's folder, which is open already and becomes active.
    EXPECT_EQ(form->TabSet()->Paths(), QStringList({top, a, b}));
    EXPECT_EQ(form->TabSet()->Active(), 0);
    EXPECT_EQ(form->CurrentFolder(), top);
    // Opening the tabs keeps the folder monitor running and does not refresh the list, so its
    // update count stays at 0.
    EXPECT_TRUE(form->DirMonitor->Active());
    EXPECT_EQ(list->UpdateCount(), 0);
    ExpectInStep(*form);
    // The tree's context folder goes before the list's selection.
    list->SetAllRowsSelected(true);
    // The context folder is set to a file, so the folder it is in, other, is the one that opens;
    // the selected entries are open already and add nothing.
    form->m_sOpenDir = other + "/f.txt";
    Run(*form, "mnuTabSelNew");
    EXPECT_EQ(form->TabSet()->Paths(), QStringList({top, a, b, other}));
}

TEST_F(TabsFixture, FirstShowGivesTheItemViewFontAround)
{
    // The tree and the list take the desktop's item-view font; the address
    // box, the bars, the strip and the pane lists take the list's.
    const QFont previous = QApplication::font("QAbstractItemView");
    QFont itemFont = previous;
    itemFont.setFamily("Brellin Test Sans");
    // The item-view font is changed only for the start-up and put back before the checks, so a
    // widget passes only if it got the font during its first show.
    QApplication::setFont(itemFont, "QAbstractItemView");
    auto form = Start({Folder("a")});
    QApplication::setFont(previous, "QAbstractItemView");
    const std::pair<const char *, QWidget *> widgets[] = {
        {"list", form->ShellListViewEx}, {"tree", form->ShellTreeViewEx}, {"address", form->cmbDrive},
        {"strip", form->TabControlEx},   {"toolbar", form->ToolBar},      {"tabs", form->lstTab},
        {"history", form->lstHist},
    };
    // Only the family is compared, and the widget's name is printed on a mismatch.
    for (const auto &[name, widget] : widgets) EXPECT_EQ(widget->font().family(), itemFont.family()) << name;
}

TEST_F(TabsFixture, FolderHierarchyMenu)
{
    const QString low = Folder("top/mid/low");
    Folder("top/mid/side");
    Options({{"ChangeOpenTab", "0"}});
    auto form = Start({low});
    Run(*form, "mnuHdnChangeDir");
    QMenu *menu = form->findChild<QMenu *>("DirHierarchyPopup");
    ASSERT_TRUE(menu);
    // One entry per folder on the way, the root first, each ending in "/".
    QStringList expected{"/"};
    // Builds each step of the path from the root with a trailing slash; for a tree at /t the steps
    // are "/", "/t/", "/t/top/", "/t/top/mid/", "/t/top/mid/low/".
    for (const QString &part : low.mid(1).split('/')) expected << expected.last() + part + "/";
    QStringList texts;
    for (QAction *a : menu->actions()) texts << a->text();
    EXPECT_EQ(texts, expected);
    // An entry lists its sub-folders; its first item opens the folder itself.
    QMenu *mid = menu->actions().at(expected.size() - 2)->menu();
    ASSERT_TRUE(mid);
    Q_EMIT mid->aboutToShow();
    texts.clear();
    for (QAction *a : mid->actions()) texts << (a->isSeparator() ? "-" : a->text());
    // The submenu starts with mid's full path without a slash, then a separator, then the
    // sub-folders by name.
    EXPECT_EQ(texts, QStringList({tree.path() + "/top/mid", "-", "low", "side"}));
    mid->actions().first()->trigger();
    EXPECT_EQ(form->CurrentFolder(), tree.path() + "/top/mid");
    // With ChangeOpenTab off the pick changes the single tab instead of adding one.
    EXPECT_EQ(form->TabSet()->Paths(), QStringList({tree.path() + "/top/mid"}));
}

TEST_F(TabsFixture, HistoryPaneCommands)
{
    const QString a = Folder("a"), b = Folder("b");
    auto form = Start({a});
    form->m_TypeIni.ChangeOpenTab = false;
    // The history and its pane are set by hand, so the pane's only row is b.
    form->Navigator()->SetFolderHistory({b});
    form->ApplyOptions();
    form->lstHist->clear();
    form->lstHist->addItem(b);
    form->lstHist->setCurrentRow(0);
    QMenu *menu = form->lstHist->findChild<QMenu *>("mnulstHistPopup");
    ASSERT_TRUE(menu);
    // The pop-up's new-tab item opens the selected history folder as a tab at the end.
    PopupItem(menu, "mnulstHistNew")->trigger();
    EXPECT_EQ(form->TabSet()->Paths(), QStringList({a, b}));
    form->ActivateTab(0);
    // With the double-click option checked, activating a row changes the active tab instead of
    // opening another, so tab 0 changes from a to b.
    form->mnulstHistDbl->setChecked(true); // double click: the same tab
    form->lstHist->setCurrentRow(form->Navigator()->FolderHistory().Items().indexOf(b));
    Q_EMIT form->lstHist->itemActivated(form->lstHist->currentItem());
    EXPECT_EQ(form->TabSet()->Paths(), QStringList({b, b}));
}

TEST_F(TabsFixture, ListFilesAppendAndSave)
{
    const QString a = Folder("a"), b = Folder("b");
    auto form = Start({a});
    // The list file names b and a folder that does not exist.
    ASSERT_TRUE(WriteFolderList(Base() + "LogList.ini", {b, "/missing-folder"}));
    Run(*form, "mnuFileLogLoad");
    // Each load appends the file's entries as they are: no duplicate check and no existence check,
    // and the active tab stays at 0.
    Run(*form, "mnuFileLogLoad"); // twice: the tabs double
    EXPECT_EQ(form->TabSet()->Paths(), QStringList({a, b, "/missing-folder", b, "/missing-folder"}));
    EXPECT_EQ(form->TabSet()->Active(), 0);
    EXPECT_EQ(form->CurrentFolder(), a);
    ExpectInStep(*form);
    QFile::remove(Base() + "LogList.ini");
    // The file is removed first, so the check reads only what the save wrote.
    Run(*form, "mnuFileLogSave");
    EXPECT_EQ(ReadFolderList(Base() + "LogList.ini"), form->TabSet()->Paths());
    // A list file that does not exist makes the append return false.
    EXPECT_FALSE(form->AppendTabsFromFile(Base() + "none.lst"));
}

TEST_F(TabsFixture, SortedAtShutdownAndRestoredFromTheLog)
{
    const QString a = Folder("a"), b = Folder("B"), c = Folder("c");
    // With SortDirlist the list is sorted when it is saved on close.
    Options({{"SortDirlist", "1"}});
    {
        auto form = Start({c, a, b});
        form->close();
    }
    // a, B, c shows the sort ignores case: by character codes "B" would come before "a".
    EXPECT_EQ(ReadFolderList(Base() + "DirList.ini"), QStringList({a, b, c}));
    // StartLogList makes the start read LogList.ini, and CheckDir drops its missing folder, so
    // only b opens.
    Options({{"StartLogList", "1"}, {"CheckDir", "1"}});
    ASSERT_TRUE(WriteFolderList(Base() + "LogList.ini", {"/missing-folder", b}));
    auto form = Start();
    EXPECT_EQ(form->TabSet()->Paths(), QStringList({b}));
}

TEST_F(TabsFixture, HandedOverPathsOpenTheirFolder)
{
    const QString a = Folder("a"), b = Folder("b");
    QFile file(b + "/note.txt");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    // A folder whose name is not UTF-8 opens exactly.
    const QByteArray rawBytes = QFile::encodeName(tree.path()) + "/caf\xE9";
    ASSERT_EQ(::mkdir(rawBytes.constData(), 0700), 0);
    // The same bytes turned into a QString, which the form receives.
    const QString raw = DecodeFileName(rawBytes);

    auto form = Start({a});
    form->OpenHandedOverPath(b + "/note.txt");
    EXPECT_EQ(form->CurrentFolder(), b);
    form->OpenHandedOverPath(raw);
    EXPECT_EQ(form->CurrentFolder(), raw);
    // Encoding the active path back gives the exact bytes on disk, so the name survives the round
    // trip.
    EXPECT_EQ(EncodeFileName(form->TabSet()->ActivePath()), rawBytes);
    form->OpenHandedOverPath(a); // already open: activated
    // Three tabs, a, b and the raw-named folder; handing over a only activates it.
    EXPECT_EQ(form->TabSet()->Count(), 3);
    EXPECT_EQ(form->TabSet()->Active(), 0);
    form->OpenHandedOverPath("/no/such/folder/x"); // ignored
    form->OpenHandedOverPath("");
    EXPECT_EQ(form->TabSet()->Count(), 3);
    form->close();
    // The raw-named folder, the third tab, is written to the list file in a form that reads back
    // to the same string.
    EXPECT_EQ(ReadFolderList(Base() + "DirList.ini").at(2), raw);
}

TEST_F(TabsFixture, TabColourDialogAndOwnerDrawing)
{
    TRecordListX list;
    TfrmSetTabColor::SetColorChooser([](QWidget *, TColor *color) {
        *color = clRed;
        return true;
    });
    // New entry: preset with the inactive colours, inserted at the front.
    EXPECT_TRUE(SetTabColour(nullptr, "/w/a", list, clWindowText, clBtnFace, [](TfrmSetTabColor &d) {
        EXPECT_EQ(d.FontColor(), clWindowText);
        EXPECT_FALSE(d.chkOnly->isChecked());
        d.btnBack->click();
        d.chkOnly->setChecked(true);
        return true;
    }));
    ASSERT_EQ(list.GetCount(), 1);
    EXPECT_EQ(list.GetItem(0).clBack, clRed);
    EXPECT_TRUE(list.GetItem(0).bIsOnly);
    // Cancel changes nothing; an existing entry is updated in place.
    EXPECT_FALSE(SetTabColour(nullptr, "/w/A", list, 0, 0, [](TfrmSetTabColor &d) {
        d.btnFont->click();
        return false;
    }));
    EXPECT_EQ(list.GetItem(0).clFont, clWindowText);
    TRecListItemX other;
    other.sPath = "/x";
    list.Add(other);
    // "/W/A" again finds the first entry, whose values preset the dialog; accepting updates it at
    // index 0 and adds no entry.
    EXPECT_TRUE(SetTabColour(nullptr, "/W/A", list, 0, 0, [](TfrmSetTabColor &d) {
        EXPECT_TRUE(d.chkOnly->isChecked());
        d.btnFont->click();
        return true;
    }));
    EXPECT_EQ(list.GetCount(), 2);
    EXPECT_EQ(list.GetItem(0).clFont, clRed);
    // The chooser is static, so it is put back to empty for the tests that follow.
    TfrmSetTabColor::SetColorChooser({});

    // The strip draws inactive tabs in the entry's colours.
    const QString a = Folder("a"), b = Folder("b");
    auto form = Start({a, b});
    TRecListItemX entry;
    entry.sPath = b;
    entry.clFont = clWhite;
    entry.clBack = clNavy;
    // A colour entry for b, which is not the active tab, drawn white on navy once owner drawing is
    // on.
    form->m_recTabColor.Add(entry);
    form->m_TypeIni.TabOwnerDraw = true;
    form->ApplyOptions();
    QImage image(form->TabControlEx->size(), QImage::Format_RGB32);
    form->TabControlEx->render(&image);
    // Compares the pixel at the centre of b's tab with navy; the mask drops the alpha byte from
    // both.
    EXPECT_EQ(QColor(image.pixel(form->TabControlEx->TabRect(1).center() + QPoint(0, 0))).rgb() & 0xFFFFFF,
              QColor(0, 0, 0x80).rgb() & 0xFFFFFF);
    form->close();
    TRecordListX saved;
    // Closing writes the colour entries to TabColor.ini, and the one entry reads back.
    ASSERT_TRUE(ReadTabColorFile(Base() + "TabColor.ini", saved));
    EXPECT_EQ(saved.GetCount(), 1);
}

TEST_F(TabsFixture, StripStylesRowsAndAccessibility)
{
    QStringList paths;
    for (int i = 0; i < 12; ++i) paths << Folder(QString("folder-with-a-long-name-%1").arg(i));
    // Several rows, each tab 120 pixels wide.
    Options({{"TabMultiLine", "1"}, {"TabWidthEnabled", "1"}, {"TabWidth", "120"}});
    auto form = Start(paths);
    // At 500 pixels wide, twelve 120-pixel tabs need more than one row.
    form->resize(500, 400);
    QCoreApplication::processEvents();
    TTabControlEx *strip = form->TabControlEx;
    EXPECT_GT(strip->RowCount(), 1);
    const QRect first = strip->TabRect(0), last = strip->TabRect(11);
    // The strip's height is the span from the top of the first tab to the bottom of the last, plus
    // 2.
    EXPECT_EQ(strip->height(), last.bottom() + 1 - first.top() + 2);
    EXPECT_EQ(first.width(), 120);
    form->m_TypeIni.TabMultiLine = false;
    form->ApplyOptions();
    // Back on a single row the strip is 25 pixels high.
    EXPECT_EQ(strip->height(), 25);
    EXPECT_EQ(strip->RowCount(), 1);
    // Buttons at the bottom of the window; tabs at the top.
    form->m_TypeIni.Style = 1;
    form->m_TypeIni.TabPosition = 1;
    form->ApplyOptions();
    // Style 1 puts the strip's bar in the bottom toolbar area, while TabPosition 1 keeps the tabs
    // off the strip's bottom edge.
    EXPECT_EQ(form->toolBarArea(form->cBarTab), Qt::BottomToolBarArea);
    EXPECT_FALSE(strip->TabsAtBottom());
    form->m_TypeIni.Style = 0;
    form->m_TypeIni.TabPosition = 0;
    form->ApplyOptions();
    EXPECT_EQ(form->toolBarArea(form->cBarTab), Qt::TopToolBarArea);

    // Screen readers: a page-tab list whose children are the tabs.
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(strip);
    ASSERT_TRUE(iface);
    EXPECT_EQ(iface->role(), QAccessible::PageTabList);
    // One child per tab; a tab's name is its folder's last part and its description is the full
    // path.
    ASSERT_EQ(iface->childCount(), 12);
    QAccessibleInterface *tab = iface->child(3);
    EXPECT_EQ(tab->role(), QAccessible::PageTab);
    EXPECT_EQ(tab->text(QAccessible::Name), "folder-with-a-long-name-3");
    EXPECT_EQ(tab->text(QAccessible::Description), paths[3]);
    EXPECT_FALSE(tab->state().selected);
    // The press action selects the tab and shows its folder, as a click would.
    tab->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_TRUE(tab->state().selected);
    EXPECT_EQ(form->CurrentFolder(), paths[3]);
}

TEST_F(TabsFixture, NewWindowWritesTheTabsAndStartsANewProgram)
{
    const QString a = Folder("a"), b = Folder("b");
    auto form = Start({a, b});
    QString program, placement;
    QStringList args;
    form->StartNewProcess = [&](const QString &p, const QStringList &l, const QString &place) {
        program = p;
        args = l;
        placement = place;
        return true;
    };
    form->TabSet()->Reset({b, a}, 0);
    Run(*form, "mnuFileNewWindow");
    EXPECT_EQ(args, QStringList({"-new"}));
    EXPECT_EQ(program, QCoreApplication::applicationFilePath());
    // Before the start the current tabs are saved in their order, b then a.
    EXPECT_EQ(ReadFolderList(Base() + "DirList.ini"), QStringList({b, a}));
    // The placement is passed on as four comma-separated fields.
    EXPECT_EQ(placement.split(',').size(), 4);
}

#ifdef BRELLIN_EXE
// The real program: tabs survive SIGTERM and a restart, and a second start
// with a folder opens it as a tab in the first window and ends.
TEST_F(TabsFixture, RealProgramRestoresTabsAndTakesFoldersFromASecondStart)
{
    const QString a = Folder("a"), b = Folder("b"), c = Folder("c");
    QTemporaryDir runtime;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Points the program at this test's base folder, and the runtime variable at a private folder
    // where it leaves its marker file.
    env.insert("BRELLIN_BASE_DIR", dir.path());
    env.insert("XDG_RUNTIME_DIR", runtime.path());
    // Turns on the trace category whose lines on standard error are counted below.
    env.insert("QT_LOGGING_RULES", "brellin.trace.debug=true");
    if (qEnvironmentVariableIsEmpty("DISPLAY")) env.insert("QT_QPA_PLATFORM", "offscreen");
    else env.insert("QT_QPA_PLATFORM", "xcb");
    // The marker file is named after the program and the user id, in the runtime folder.
    const QString marker = runtime.path() + "/" + QFileInfo(BRELLIN_EXE).fileName() + "." + QString::number(::getuid());
    ASSERT_TRUE(WriteFolderList(Base() + "DirList.ini", {a}));

    // Waits for the marker file and then for a SIGTERM handler, so the later SIGTERM is handled,
    // not fatal.
    auto startFirst = [&](QProcess &first) {
        first.setProcessEnvironment(env);
        first.start(BRELLIN_EXE, QStringList());
        ASSERT_TRUE(first.waitForStarted(30000));
        ASSERT_TRUE(WaitUntil([&] { return QFile::exists(marker); }, 30000));
        ASSERT_TRUE(WaitUntil([&] { return CatchesSignal(first.processId(), SIGTERM); }, 30000));
    };
    // A second start with a folder should pass the folder on and end with code 0.
    auto handOver = [&](const QString &folder) {
        QProcess second;
        second.setProcessEnvironment(env);
        second.start(BRELLIN_EXE, {folder});
        ASSERT_TRUE(second.waitForFinished(60000));
        EXPECT_EQ(second.exitCode(), 0);
    };
    // On SIGTERM the program must exit with code 0 after saving its tabs to the list file.
    auto terminate = [&](QProcess &first) {
        ::kill(first.processId(), SIGTERM);
        ASSERT_TRUE(first.waitForFinished(30000));
        EXPECT_EQ(first.exitCode(), 0);
    };
    {
        QProcess first;
        startFirst(first);
        handOver(b);
        handOver(c);
        handOver(b); // open already: activated, not added
        // Each hand-over is answered as it arrives, before the next one and
        // before the signal is handled; the trace shows the last one taken.
        QByteArray log;
        EXPECT_TRUE(WaitUntil(
            [&] {
                // Reads standard error in small slices until three OpenHandedOverPath traces have
                // arrived, the repeated b included; the whole log is printed on a timeout.
                first.waitForReadyRead(20);
                log += first.readAllStandardError();
                return log.count("OpenHandedOverPath:") == 3;
            },
            30000))
            << log.constData();
        terminate(first);
    }
    // a from the file, then b and c from the hand-overs; the second b added no tab.
    EXPECT_EQ(ReadFolderList(Base() + "DirList.ini"), QStringList({a, b, c}));
    {
        QProcess again;
        // A start without arguments followed by SIGTERM writes the same three tabs back.
        startFirst(again);
        terminate(again);
    }
    EXPECT_EQ(ReadFolderList(Base() + "DirList.ini"), QStringList({a, b, c}));
}
#endif

} // namespace
