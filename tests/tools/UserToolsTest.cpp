// The tool menu built from "Tools.ini", running tools and editors, and the
// user menus.

#include "ToolsFixture.h"

#include "tools/UserTools.h"
#include "util/TextFile.h"

class UserToolsTest : public ToolsFixture
{
protected:
    void SetUp() override
    {
        ToolsFixture::SetUp();
        tools = new TUserTools(FHost, Menu("mnuFileOpen"), Menu("mnuHdnMenu"), FWindow.get());
        tools->StartProgram = [this](const QString &program, const QStringList &args, const QString &dir) {
            FStarts.append({program, args, dir});
            return !program.contains("missing");
        };
    }
    TUserTools *tools = nullptr;
};

TEST_F(UserToolsTest, ToolMenuItemsAreNamedCommandsThatRunTheirLine)
{
    ASSERT_TRUE(WriteListFile(Base() + "/Tools.ini", {"編集|/usr/bin/gedit %1", "-", "端末|/usr/bin/term --dir %2",
                                                      "壊れた|/opt/missing/tool"}));
    tools->ReloadTools();
    const QList<QAction *> items = Menu("mnuFileOpen")->actions();
    ASSERT_EQ(items.size(), 3 + 1 + 4);
    EXPECT_TRUE(items[3]->isSeparator());
    EXPECT_EQ(items[4]->objectName(), "mnuFileOpen_004");
    EXPECT_EQ(items[4]->text(), "編集");
    EXPECT_TRUE(items[5]->isSeparator());
    EXPECT_EQ(items[5]->objectName(), "mnuFileOpen_005");
    EXPECT_EQ(items[6]->objectName(), "mnuFileOpen_006");
    EXPECT_EQ(FHost.FindCommand("mnuFileOpen_006"), items[6]);

    // Two files: the editor starts twice, each path one argument; the
    // terminal once, in the folder shown.
    FSelected = {"/work dir/a b$c.txt", "/work dir/\"q\".txt"};
    items[4]->trigger();
    items[6]->trigger();
    ASSERT_EQ(FStarts.size(), 3);
    EXPECT_EQ(FStarts[0].Args, QStringList({"/work dir/a b$c.txt"}));
    EXPECT_EQ(FStarts[1].Args, QStringList({"/work dir/\"q\".txt"}));
    EXPECT_EQ(FStarts[2].Program, "/usr/bin/term");
    EXPECT_EQ(FStarts[2].Args, QStringList({"--dir", "/work dir"}));
    EXPECT_TRUE(FStatus.isEmpty());

    // A program that cannot start is told in the status bar.
    items[7]->trigger();
    ASSERT_EQ(FStatus.size(), 1);
    EXPECT_EQ(FStatus[0], TUserTools::StartFailedText("/opt/missing/tool"));

    // Rebuilding replaces the items; a removed file leaves the fixed three.
    ASSERT_TRUE(QFile::remove(Base() + "/Tools.ini"));
    tools->ReloadTools();
    EXPECT_EQ(Menu("mnuFileOpen")->actions().size(), 3);
    EXPECT_FALSE(tools->Modified());
}

TEST_F(UserToolsTest, EditorsNeedASelectionAndTakeTheFocusedEntry)
{
    EXPECT_FALSE(tools->RunEditor("/usr/bin/gedit"));
    FSelected = {"/d/one file.txt", "/d/two"};
    EXPECT_TRUE(tools->RunEditor("/usr/bin/gedit"));
    EXPECT_FALSE(tools->RunEditor(""));
    EXPECT_TRUE(tools->RunEditor("hexedit --readonly"));
    ASSERT_EQ(FStarts.size(), 2);
    EXPECT_EQ(FStarts[0].Program, "/usr/bin/gedit");
    EXPECT_EQ(FStarts[0].Args, QStringList({"/d/one file.txt"}));
    EXPECT_EQ(FStarts[1].Program, "hexedit");
    EXPECT_EQ(FStarts[1].Args, QStringList({"--readonly", "/d/one file.txt"}));
    EXPECT_EQ(FStarts[0].WorkingDir, "/work dir");

    // The fixed items are enabled while the menu is open only with a selection.
    QMenu *menu = Menu("mnuFileOpen");
    FSelected.clear();
    Q_EMIT menu->aboutToShow();
    EXPECT_FALSE(menu->actions()[0]->isEnabled());
    Q_EMIT menu->aboutToHide();
    EXPECT_TRUE(menu->actions()[0]->isEnabled());
}

TEST_F(UserToolsTest, UserMenusShowTheirFileWithSeparatorsForUnknownCommands)
{
    tools->CreateUserMenus();
    const QList<QAction *> hidden = Menu("mnuHdnMenu")->actions();
    ASSERT_EQ(hidden.size(), 10);
    EXPECT_EQ(hidden[0]->objectName(), "mnuHdnMenu0");
    EXPECT_EQ(hidden[9]->objectName(), "mnuHdnMenu9");
    EXPECT_EQ(hidden[3]->text(), "ユーザーメニュー3");

    // No file: nothing shows.
    EXPECT_EQ(tools->ShowUserMenu("mnuHdnMenu3"), nullptr);

    int newTabs = 0;
    FMenu->SetHandler("mnuTabNew", [&] { ++newTabs; });
    ASSERT_TRUE(WriteListFile(Base() + "/mnuHdnMenu3.ini",
                              {"mnuTabNew|私の新しいタブ", "-", "mnuFav2_042|消えたお気に入り", "mnuTabClose|閉じる"}));
    hidden[3]->trigger();
    auto *popup = FWindow->findChild<QMenu *>("mnuTemp");
    ASSERT_NE(popup, nullptr);
    const QList<QAction *> items = popup->actions();
    ASSERT_EQ(items.size(), 4);
    EXPECT_EQ(items[0]->text(), "私の新しいタブ");
    EXPECT_TRUE(items[1]->isSeparator());
    EXPECT_TRUE(items[2]->isSeparator()); // the favorite no longer exists
    EXPECT_EQ(items[3]->text(), "閉じる");
    items[0]->trigger();
    EXPECT_EQ(newTabs, 1);
    popup->close();

    // A file of separators and unknown names only still pops up nothing useful
    // but shows; an empty file shows nothing.
    ASSERT_TRUE(WriteListFile(Base() + "/mnuHdnMenu4.ini", {}));
    EXPECT_EQ(tools->ShowUserMenu("mnuHdnMenu4"), nullptr);
}
