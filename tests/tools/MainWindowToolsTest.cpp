// The tools and bars inside the main window: the tool menu and the user
// menus built at creation, the drive bar, the custom toolbar from
// "ToolBar.ini", the bands' pop-up menu, and executing several folders.

#include "common/FileTree.h"
#include "common/MsgBoxCatcher.h"
#include "common/PrivateHome.h"
#include "common/TestWait.h"

#include "app/BaseFolder.h"
#include "app/CoolBand.h"
#include "app/MainFrm.h"
#include "base/TypeIni.h"
#include "shell/ShellFileItem.h"
#include "shell/Volumes.h"
#include "shell/ui/ShellListViewEx.h"
#include "tabs/TabSet.h"
#include "tools/ToolSet.h"
#include "tools/UserTools.h"
#include "util/IniFile.h"
#include "util/TextFile.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QToolBar>

#include <memory>

// Builds a private home with a base folder holding Tools.ini (two tools around a separator),
// ToolBar.ini (three buttons, the middle one a separator) and an option file with CustomToolBar
// on. The work folder the window opens on holds exactly three sub-folders.
class MainWindowTools : public PrivateHomeTest
{
protected:
    void SetUp() override
    {
        PrivateHomeTest::SetUp();
        // FRoot is passed to mkdir as raw bytes and decoded for QString paths. FBase ends with
        // "/", so file names are appended to it directly.
        FBase = DecodeFileName(FRoot) + "/base/";
        FWork = DecodeFileName(FRoot) + "/work";
        for (const char *sub : {"/base", "/work", "/work/one", "/work/two", "/work/three"})
            ::mkdir((FRoot + sub).constData(), 0755);
        // Tool items follow the three fixed items of the File-open menu and are named by their
        // menu position, so the first tool is mnuFileOpen_004, the separator takes _005 and the
        // last tool is _006.
        ASSERT_TRUE(WriteListFile(FBase + "Tools.ini", {"表示|/bin/echo %1", "-", "もう一つ|/bin/true"}));
        // Each line is "command,caption", and ",-" is a separator. Buttons are named "tBtn" plus
        // the command, which is how the creation test finds them.
        ASSERT_TRUE(WriteListFile(FBase + "ToolBar.ini", {"mnuTabNew,新規", ",-", "mnuFileOpen_004,表示"}));
        TMemIniFile options(FBase + OptionFileName());
        options.WriteBool("Option", "CustomToolBar", true);
        ASSERT_TRUE(options.UpdateFile());
    }
    void TearDown() override
    {
        // The window is destroyed before the private home is torn down.
        form.reset();
        PrivateHomeTest::TearDown();
    }
    void Open()
    {
        // Opens the window on the base folder with the work folder as its only start path, then
        // waits for the asynchronous listing.
        form = std::make_unique<TMainForm>(FBase, QStringList{FWork});
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        list = form->ShellListViewEx;
        // Checking the busy flag, the path and the item count together keeps the test from reading
        // a partial listing.
        ASSERT_TRUE(WaitUntil([&] { return !list->IsBusy() && list->Path() == FWork && list->FileList()->Count() == 3; }));
    }
    QString FBase, FWork;
    std::unique_ptr<TMainForm> form;
    TShellListViewEx *list = nullptr;
};

TEST_F(MainWindowTools, CommandsAndBarsExistAfterCreation)
{
    Open();
    QAction *tool = form->FindCommand("mnuFileOpen_004");
    ASSERT_NE(tool, nullptr);
    EXPECT_EQ(tool->text(), "表示");
    EXPECT_NE(form->FindCommand("mnuFileOpen_006"), nullptr);
    EXPECT_NE(form->FindCommand("mnuHdnMenu0"), nullptr);
    EXPECT_NE(form->FindCommand("mnuHdnMenu9"), nullptr);
    EXPECT_TRUE(form->FindCommand("mnuShowRefreshDriveBar")->isEnabled());
    EXPECT_TRUE(form->FindCommand("mnuSettingToolBar")->isEnabled());
    EXPECT_TRUE(form->FindCommand("mnuFileOpenTextEditer")->isEnabled());

    // Drive bar: one button per volume, and the drive items are commands.
    const QStringList roots = DriveEntries();
    // Expects one drive-bar button per entry of the volume list computed in the same process.
    EXPECT_EQ(form->tBarDrive->actions().size(), roots.size());
    EXPECT_NE(form->FindCommand("mnuFavDrive_"), nullptr);
    EXPECT_TRUE(form->tBarDrive->isVisible());

    // Custom toolbar: the tool button runs the tool like its menu item.
    const QList<QAction *> buttons = form->tBarCustom->actions();
    ASSERT_EQ(buttons.size(), 3);
    EXPECT_EQ(buttons[0]->objectName(), "tBtnmnuTabNew");
    EXPECT_EQ(buttons[2]->objectName(), "tBtnmnuFileOpen_004");
    EXPECT_TRUE(form->tBarCustom->isVisible());
    EXPECT_TRUE(form->FindCommand("mnuShowtBarCustomMoji")->isEnabled());
    QList<QStringList> started;
    // Replaces the process start on the tool set so nothing is launched; each start is recorded as
    // the program followed by its arguments.
    form->Tools()->Tools->StartProgram = [&](const QString &program, const QStringList &args, const QString &) {
        started.append(QStringList{program} + args);
        return true;
    };
    list->SetAllRowsSelected(true);
    buttons[2]->trigger();
    // The tool's line uses %1, so with all three folders selected it starts once per entry; the
    // first start receives the path of "one".
    ASSERT_EQ(started.size(), 3);
    EXPECT_EQ(started[0], QStringList({"/bin/echo", FWork + "/one"}));

    // The bands' pop-up menu mirrors the view commands.
    auto *pop = form->findChild<QMenu *>("mnuTBarPop");
    ASSERT_NE(pop, nullptr);
    QAction *drive = pop->findChild<QAction *>("mnuDriveBarVisible");
    ASSERT_NE(drive, nullptr);
    // Triggering the pop-up's drive-bar item unchecks the View command and hides the bar, which
    // shows that both share one state.
    drive->trigger();
    EXPECT_FALSE(form->FindCommand("mnuShowDriveBar")->isChecked());
    EXPECT_FALSE(form->tBarDrive->isVisible());
}

TEST_F(MainWindowTools, ExecutingSeveralFoldersOpensATabForEach)
{
    // The option is written before Open so the window reads it at creation.
    TMemIniFile options(FBase + OptionFileName());
    options.WriteBool("Option", "ChangeOpenTab", false);
    ASSERT_TRUE(options.UpdateFile());
    Open();
    const int before = form->TabSet()->Count();
    list->SetAllRowsSelected(true);
    form->FindCommand("mnuHdnExecute")->trigger();
    // Three selected folders open three tabs at once.
    EXPECT_EQ(form->TabSet()->Count(), before + 3);

    // One folder: the view moves there, no tab is added.
    ASSERT_TRUE(WaitUntil([&] { return !list->IsBusy(); }));
    form->ShowFolder(FWork);
    ASSERT_TRUE(WaitUntil([&] { return !list->IsBusy() && list->Path() == FWork && list->FileList()->Count() == 3; }));
    list->SetAllRowsSelected(false);
    list->SetRowSelected(0, true);
    const int tabs = form->TabSet()->Count();
    // The target is the first listed item's path, so the wait below checks that the view moved
    // into it.
    const QString target = list->FileList()->FileItem(0)->Path();
    form->FindCommand("mnuHdnExecute")->trigger();
    EXPECT_TRUE(WaitUntil([&] { return list->Path() == target; }));
    EXPECT_EQ(form->TabSet()->Count(), tabs);
}

TEST_F(MainWindowTools, TreeBarMenuShowsAndHidesButtons)
{
    Open();
    auto *menu = form->findChild<QMenu *>("mnuPopTreeTab");
    ASSERT_NE(menu, nullptr);
    const QList<QAction *> items = menu->actions();
    ASSERT_EQ(items.size(), 8);
    EXPECT_EQ(items[1]->objectName(), "mnuPopTT_Fav");
    // Emitting aboutToShow directly refreshes the check marks without opening the menu.
    Q_EMIT menu->aboutToShow();
    EXPECT_TRUE(items[1]->isChecked());
    items[1]->trigger(); // unchecks: the favorites button goes
    EXPECT_FALSE(form->tBtnFav->isVisible());
    // Triggers every item that is still checked, so afterwards no button is left, which is the
    // case in which the bar itself is hidden.
    for (QAction *item : items)
        if (item->isChecked()) item->trigger();
    EXPECT_FALSE(form->tBarTree->isVisible()); // no button left: the bar goes
}

TEST_F(MainWindowTools, StandardToolBarImagesComeFromTheIconFolder)
{
    // The test maps back.ico to mnuHdnTabUndo and new.ico to mnuTabNew, and checks the centre
    // pixel of a 16x16 rendering. The catcher exists before Open because the error for up.ico is
    // shown while the window is being created.
    const QString icons = DecodeFileName(FRoot) + "/icons/";
    ::mkdir(EncodeFileName(icons).constData(), 0755);
    QImage red(16, 16, QImage::Format_ARGB32);
    red.fill(Qt::red);
    ASSERT_TRUE(red.save(icons + "back.ico", "ico"));
    ASSERT_TRUE(WriteBytes(EncodeFileName(icons + "up.ico"), "not an icon"));
    ASSERT_TRUE(red.save(icons + "new.ico", "ico")); // after the bad one: not reached
    TMemIniFile options(FBase + OptionFileName());
    options.WriteBool("Option", "ChangeIcon", true);
    options.WriteString("Option", "IconDir", icons);
    ASSERT_TRUE(options.UpdateFile());
    TMsgBoxCatcher boxes;
    Open();
    const QImage back = form->FindCommand("mnuHdnTabUndo")->icon().pixmap(16, 16).toImage();
    EXPECT_EQ(back.pixelColor(8, 8), QColor(Qt::red));
    const QImage fresh = form->FindCommand("mnuTabNew")->icon().pixmap(16, 16).toImage();
    EXPECT_NE(fresh.pixelColor(8, 8), QColor(Qt::red));
    ASSERT_FALSE(boxes.texts.isEmpty());
    EXPECT_EQ(boxes.texts.first(), QStringLiteral("アイコンファイルが不正です\nファイル名：[up.ico]"));
}
