/*
 * Checks TMainMenu against MainMenuTable: every row that is not a separator becomes one named
 * action with its caption, parent menu and default key, and the menu bar keeps its order. Items of
 * the hidden menu still answer keys, and commands without a handler stay disabled until SetHandler
 * gives them one. MenuFixture builds the menu for a plain QMainWindow and a Handlers object whose
 * mnuFileExitClick and mnuTabNextClick slots the menu connects. DefaultKeySequence is tested on
 * its own for the key texts.
 */
#include "app/MainMenu.h"

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QSet>
#include <gtest/gtest.h>

namespace {

// A handler object with a few of the main window's slots.
class Handlers : public QObject
{
    Q_OBJECT
public:
    // Counters that the tests read to see that a menu command reached a slot.
    int exits = 0;
    int nextTabs = 0;
public Q_SLOTS:
    void mnuFileExitClick() { ++exits; }
    void mnuTabNextClick() { ++nextTabs; }
};

// Members are built in declaration order, so window and handlers exist before the menu that takes
// their addresses.
struct MenuFixture : ::testing::Test
{
    QMainWindow window;
    Handlers handlers;
    TMainMenu menu{&window, &handlers};
};

// Where each fixed item sits in the built menu: its parent menu's name, or
// empty for the menu bar.
QString ParentNameOf(QAction *action, const TMainMenu &menu)
{
    // A linear search over all commands on each call; an action found in no submenu yields an
    // empty name.
    for (QAction *candidate : menu.Commands()) {
        if (QMenu *m = candidate->menu(); m && m->actions().contains(action)) return candidate->objectName();
    }
    return QString();
}

} // namespace

TEST_F(MenuFixture, EveryTableItemIsBuiltOnceWithItsCaptionParentAndKey)
{
    QSet<QString> names;
    int separators = 0;
    for (const TMenuItemDef &def : MainMenuTable()) {
        if (def.IsSeparator()) {
            ++separators;
            continue;
        }
        const QString name = QString::fromUtf8(def.name);
        // Names are the lookup keys of FindCommand, so a repeated name would leave one row
        // unreachable.
        EXPECT_FALSE(names.contains(name)) << "duplicate name " << def.name;
        names.insert(name);

        QAction *action = menu.FindCommand(name);
        ASSERT_NE(action, nullptr) << def.name;
        EXPECT_EQ(action->objectName(), name);
        EXPECT_EQ(action->text(), QString::fromUtf8(def.caption)) << def.name;
        EXPECT_EQ(ParentNameOf(action, menu), QString::fromUtf8(def.parent)) << def.name;
        // Both sides go through DefaultKeySequence, so this checks only that the row's key was
        // applied; the next check catches a key text that parses to nothing.
        EXPECT_EQ(action->shortcut(), DefaultKeySequence(QString::fromUtf8(def.key))) << def.name;
        if (def.key[0] != '\0') {
            EXPECT_FALSE(action->shortcut().isEmpty()) << "unreadable default key of " << def.name;
        }
        // Rows flagged SubMenu, and only those, own a QMenu.
        EXPECT_EQ(action->menu() != nullptr, bool(def.flags & TMenuItemDef::SubMenu)) << def.name;
    }
    // Equal counts together with unique names mean the menu holds no command beyond the table's
    // rows.
    EXPECT_EQ(menu.Commands().size(), names.size());
    EXPECT_GT(separators, 0);

    // Menu bar order.
    QStringList top;
    for (QAction *a : menu.MenuBar()->actions()) top << a->objectName();
    EXPECT_EQ(top, QStringList({"mnuFile", "mnuEdit", "mnuShow", "mnuSetting", "mnuFav2", "mnuLaunch", "mnuDir",
                                "mnuTab", "mnuHidden", "mnuTab2"}));
}

TEST_F(MenuFixture, CaptionsAndKeysOfSelectedItems)
{
    struct Case
    {
        const char *name;
        const char *caption;
        QKeySequence key;
    };
    // Spot checks with literal keys that do not depend on DefaultKeySequence, so a parser error
    // that the table test would accept on both sides shows up here.
    const Case cases[] = {
        {"mnuFileProperty", "プロパティ(&R)", QKeySequence(Qt::ALT | Qt::Key_Return)},
        {"mnuFileChgName", "名前の変更(&M)...", QKeySequence(Qt::Key_F2)},
        {"mnuEditDelete", "削除(&D)", QKeySequence(Qt::Key_Delete)},
        {"mnuHdnDelete", "ごみ箱に入れずに削除", QKeySequence(Qt::SHIFT | Qt::Key_Delete)},
        {"mnuHdnUpDir", "一つ上のフォルダ", QKeySequence(Qt::Key_Backspace)},
        {"mnuTabPrevious", "前のタブ(&L)", QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_Tab)},
        {"mnuShowFileSearch", "ファイルの検索(&F)", QKeySequence(Qt::Key_F3)},
        {"mnuShowFilter", "フィルタを表示(&B)", QKeySequence(Qt::CTRL | Qt::Key_7)},
        {"mnuTabRight", "アクティブタブを→に移動(&T)", QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_Right)},
        {"mnuHdnRootDir", "ルートフォルダ", QKeySequence(Qt::ALT | Qt::Key_Home)},
        {"mnuSortCheck", "昇順(C)", QKeySequence()},
        {"mnuDmy", "", QKeySequence()},
        {"mnuEditCut", "切り取り(&T)", QKeySequence(Qt::CTRL | Qt::Key_X)},
    };
    for (const Case &c : cases) {
        QAction *a = menu.FindCommand(QString::fromLatin1(c.name));
        ASSERT_NE(a, nullptr) << c.name;
        EXPECT_EQ(a->text(), QString::fromUtf8(c.caption)) << c.name;
        EXPECT_EQ(a->shortcut(), c.key) << c.name;
    }
}

TEST(DefaultKeySequence, ReadsKeyTexts)
{
    struct Case
    {
        const char *text;
        QKeySequence key;
    };
    // Covers key names, a hex code (0x72 gives F3), modifiers in lower case, and texts that must
    // give an empty sequence: empty, a dangling modifier, an unknown modifier, F13 and bad hex.
    const Case cases[] = {
        {"Alt+Enter", QKeySequence(Qt::ALT | Qt::Key_Return)},
        {"BkSp", QKeySequence(Qt::Key_Backspace)},
        {"0x72", QKeySequence(Qt::Key_F3)},
        {"Shift+Ctrl+Tab", QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_Tab)},
        {"ctrl+a", QKeySequence(Qt::CTRL | Qt::Key_A)},
        {"Ctrl+-", QKeySequence(Qt::CTRL | Qt::Key_Minus)},
        {"Ctrl+Num5", QKeySequence(QKeyCombination(Qt::ControlModifier | Qt::KeypadModifier, Qt::Key_5))},
        {"F12", QKeySequence(Qt::Key_F12)},
        {"PgDn", QKeySequence(Qt::Key_PageDown)},
        {"", QKeySequence()},
        {"Ctrl+", QKeySequence()},
        {"Hyper+A", QKeySequence()},
        {"F13", QKeySequence()},
        {"0xZZ", QKeySequence()},
    };
    for (const Case &c : cases) EXPECT_EQ(DefaultKeySequence(QString::fromUtf8(c.text)), c.key) << c.text;
}

TEST_F(MenuFixture, HiddenItemsAndMenus)
{
    QAction *hidden = menu.FindCommand("mnuHidden");
    ASSERT_NE(hidden, nullptr);
    EXPECT_FALSE(hidden->isVisible());
    EXPECT_FALSE(menu.FindCommand("mnuFav2refresh")->isVisible());
    // The hidden menu's items stay visible and belong to the window, so
    // their keys work although the menu is never shown.
    QAction *next = menu.FindCommand("mnuHdnTabNext");
    EXPECT_TRUE(next->isVisible());
    EXPECT_TRUE(window.actions().contains(next));

    // Menus that receive items at run time are menus with their fixed items.
    for (const char *name : {"mnuDir", "mnuLaunch", "mnuFavDrive", "mnuFileOpen", "mnuHdnMenu", "mnuTab2", "mnuFav2"})
        EXPECT_NE(menu.FindMenu(QString::fromLatin1(name)), nullptr) << name;
    // The sizes count only the fixed items that the table gives each menu before any run-time
    // items are added.
    EXPECT_EQ(menu.FindMenu("mnuDir")->actions().size(), 1);
    EXPECT_EQ(menu.FindMenu("mnuFav2")->actions().size(), 8);
    EXPECT_EQ(menu.FindMenu("mnuFileOpen")->actions().size(), 3);
}

TEST_F(MenuFixture, CommandsWithoutFeatureAreDisabledAndHandlersRun)
{
    EXPECT_TRUE(menu.FindCommand("mnuFileExit")->isEnabled());
    // mnuTabNew has no handler, as HasHandler confirms below, so it starts disabled.
    EXPECT_FALSE(menu.FindCommand("mnuTabNew")->isEnabled());
    EXPECT_FALSE(menu.FindCommand("mnuDmy")->isEnabled());
    EXPECT_TRUE(menu.FindCommand("mnuFile")->isEnabled()); // menus open
    EXPECT_TRUE(menu.HasHandler("mnuFileExit"));
    EXPECT_FALSE(menu.HasHandler("mnuTabNew"));

    menu.FindCommand("mnuFileExit")->trigger();
    EXPECT_EQ(handlers.exits, 1);
    // Items sharing a handler run the same command.
    menu.FindCommand("mnuTabNext")->trigger();
    menu.FindCommand("mnuHdnTabNext")->trigger();
    EXPECT_EQ(handlers.nextTabs, 2);

    int created = 0;
    // SetHandler both installs the handler and enables the command; for an unknown name it returns
    // false and creates nothing.
    EXPECT_TRUE(menu.SetHandler("mnuTabNew", [&] { ++created; }));
    EXPECT_TRUE(menu.FindCommand("mnuTabNew")->isEnabled());
    menu.FindCommand("mnuTabNew")->trigger();
    EXPECT_EQ(created, 1);
    EXPECT_FALSE(menu.SetHandler("noSuchCommand", [] {}));
    EXPECT_EQ(menu.FindCommand("noSuchCommand"), nullptr);
}

TEST_F(MenuFixture, SharedActionsDriveTheirMenuItems)
{
    // FindAction looks up the shared actions by their own names, separately from the mnu commands.
    QAction *cut = menu.FindAction("ShellFileCut1");
    QAction *item = menu.FindCommand("mnuEditCut");
    ASSERT_NE(cut, nullptr);
    EXPECT_EQ(cut->objectName(), "ShellFileCut1");
    // The item follows the enabled state of the shared action, which starts disabled.
    EXPECT_FALSE(item->isEnabled());

    int runs = 0;
    QObject::connect(cut, &QAction::triggered, [&] { ++runs; });
    cut->setEnabled(true);
    EXPECT_TRUE(item->isEnabled());
    // Triggering the menu item emits the shared action's triggered signal.
    item->trigger();
    EXPECT_EQ(runs, 1);

    QAction *report = menu.FindAction("ReportIcon1");
    report->setCheckable(true);
    report->setChecked(true);
    // The check state set on ReportIcon1 reaches mnuShowDetail too.
    EXPECT_TRUE(menu.FindCommand("mnuShowDetail")->isChecked());
    for (const char *name : {"ShellFileCopy1", "SelectAllItem1", "ReverseSelectedItem1", "LargeIcon1", "IconSmall1",
                             "ListIcon1", "ReportIcon1"})
        EXPECT_NE(menu.FindAction(QString::fromLatin1(name)), nullptr) << name;
}

#include "MainMenuTest.moc"
