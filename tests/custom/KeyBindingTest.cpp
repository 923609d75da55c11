// Key bindings of the main window: ShortCut.ini with the option on and off,
// parking, suspension in the edit boxes, hidden-menu and duplicate keys.

#include "app/MainFrm.h"
#include "app/MainMenu.h"
#include "common/MsgBoxCatcher.h"
#include "custom/CommandSet.h"
#include "custom/MouseGesturePage.h"
#include "custom/ReportList.h"
#include "custom/TTKMouseGestures.h"
#include "custom/frmEditShortCut.h"
#include "shell/ui/ShellListViewEx.h"
#include "shell/ui/ShellStatusBar.h"
#include "shell/ui/ShellTreeViewEx.h"
#include "util/IniFile.h"
#include "util/TextFile.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Each test gets its own temporary folder as the form's base folder; ShortCut.ini and the options
// file are written there before Shown builds the form, so the form starts from them.
struct KeyBindingFixture : ::testing::Test
{
    QTemporaryDir dir;
    // Base ends with a slash, so file names such as ShortCut.ini and subfolder names are simply
    // appended to it.
    QString Base() const { return dir.path() + "/"; }

    // The keys go under section ShortCut as given, empty texts included; the option goes into
    // Option/ShortCut of the ini named after the application.
    void WriteShortCutFile(const QList<std::pair<QString, QString>> &keys, bool optionOn)
    {
        TMemIniFile ini(Base() + "ShortCut.ini");
        for (const auto &[name, text] : keys) ini.WriteString("ShortCut", name, text);
        ASSERT_TRUE(ini.UpdateFile());
        TMemIniFile options(Base() + QCoreApplication::applicationName() + ".ini");
        options.WriteBool("Option", "ShortCut", optionOn);
        ASSERT_TRUE(options.UpdateFile());
    }
    // The wait for activation has its result dropped on purpose: tests that send keys check
    // activeWindow themselves and skip, the others do not need it.
    std::unique_ptr<TMainForm> Shown()
    {
        auto form = std::make_unique<TMainForm>(Base(), QStringList());
        form->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        form->activateWindow();
        (void)QTest::qWaitFor([&] { return QApplication::activeWindow() == form.get(); }, 5000);
        return form;
    }
    // Text of the command's current shortcut; an unbound command gives an empty string.
    static QString Key(TMainForm &form, const char *name)
    {
        return ShortCutToKeyText(ItemShortCut(form.FindCommand(name)));
    }
};

} // namespace

TEST_F(KeyBindingFixture, TheFileDecidesOnlyWithTheOptionOn)
{
    // Five cases: a remap, a numpad key written in lower case, an unreadable key name, a command
    // that does not exist, and an empty text.
    const QList<std::pair<QString, QString>> keys = {{"mnuTabNew", "Ctrl+9"},
                                                     {"mnuHdnRootDir", "ctrl+NUM5"},
                                                     {"mnuShowTree", "Ctrl+Bogus"},
                                                     {"mnuNoSuchCommand", "F7"},
                                                     {"mnuFileChgName", ""}};
    WriteShortCutFile(keys, false);
    {
        auto form = Shown();
        EXPECT_EQ(Key(*form, "mnuTabNew"), "Ctrl+N");
        EXPECT_EQ(Key(*form, "mnuShowRefresh"), "F5");
        EXPECT_EQ(Key(*form, "mnuHdnUpDir"), "BkSp");
        // m_bIsShortCutOn says the bindings are armed, not that the file is used: it is true with
        // the option off too.
        EXPECT_TRUE(form->m_bIsShortCutOn);
    }
    WriteShortCutFile(keys, true);
    auto form = Shown();
    EXPECT_EQ(Key(*form, "mnuTabNew"), "Ctrl+9");
    EXPECT_EQ(ItemShortCut(form->FindCommand("mnuHdnRootDir")), 0x4065);
    // Unmentioned, empty and unreadable: unbound, defaults included.
    EXPECT_EQ(Key(*form, "mnuShowRefresh"), "");
    EXPECT_EQ(Key(*form, "mnuShowTree"), "");
    EXPECT_EQ(Key(*form, "mnuFileChgName"), "");
    EXPECT_EQ(Key(*form, "mnuHdnUpDir"), "");
    // Parked.
    EXPECT_EQ(ItemTag(form->FindCommand("mnuTabNew")), 0x4039);
    EXPECT_EQ(ItemTag(form->FindCommand("mnuShowRefresh")), 0);

    // A missing file with the option on leaves everything unbound.
    QFile::remove(Base() + "ShortCut.ini");
    // Reloading from a missing path with the option still on unbinds everything instead of falling
    // back to the defaults.
    form->s_LoadShortCut(Base() + "ShortCut.ini");
    EXPECT_EQ(Key(*form, "mnuTabNew"), "");
}

TEST_F(KeyBindingFixture, BoundKeysRunTheirCommandsAlsoHiddenOnes)
{
    // Ctrl+9 is moved to the side-pane command, and two hidden-menu commands are given the same
    // Alt+F9 to test the duplicate rule.
    WriteShortCutFile({{"mnuShowTreeVisible", "Ctrl+9"},
                       {"mnuHdnTabNext", "Alt+F9"},
                       {"mnuHdnTabPrevious", "Alt+F9"},
                       {"mnuTabNew", "Alt+F8"}},
                      true);
    auto form = Shown();
    // Keys reach the bindings only while the form is the active window; where the platform will
    // not activate it, the test skips rather than fails.
    if (QApplication::activeWindow() != form.get()) GTEST_SKIP() << "the platform does not activate windows";
    form->ShellListViewEx->setFocus();

    QTest::keyClick(form->ShellListViewEx, Qt::Key_9, Qt::ControlModifier);
    EXPECT_FALSE(form->IsSidePaneVisible());
    QTest::keyClick(form->ShellListViewEx, Qt::Key_0, Qt::ControlModifier); // the default no longer applies
    EXPECT_FALSE(form->IsSidePaneVisible());

    // Hand-edited duplicate on hidden-menu items: the first in menu order runs.
    int next = 0, previous = 0;
    // SetHandler replaces what the commands do, so the counters show which of the two duplicates
    // ran.
    form->MainMenu()->SetHandler("mnuHdnTabNext", [&] { ++next; });
    form->MainMenu()->SetHandler("mnuHdnTabPrevious", [&] { ++previous; });
    QTest::keyClick(form->ShellListViewEx, Qt::Key_F9, Qt::AltModifier);
    // Exactly one runs, and it is mnuHdnTabNext, the earlier of the two in menu order.
    EXPECT_EQ(next + previous, 1);
    EXPECT_EQ(next, 1);

    // A disabled command does not run.
    int tabs = 0;
    QObject::connect(form->FindCommand("mnuTabNew"), &QAction::triggered, [&] { ++tabs; });
    // The key stays bound; only the disabled action keeps the command from running.
    form->FindCommand("mnuTabNew")->setEnabled(false);
    QTest::keyClick(form->ShellListViewEx, Qt::Key_F8, Qt::AltModifier);
    EXPECT_EQ(tabs, 0);
}

// No ShortCut.ini is written, so the default bindings apply and Backspace belongs to mnuHdnUpDir.
TEST_F(KeyBindingFixture, TheAddressBoxSuspendsEveryBinding)
{
    auto form = Shown();
    if (QApplication::activeWindow() != form.get()) GTEST_SKIP() << "the platform does not activate windows";
    int ups = 0;
    form->MainMenu()->SetHandler("mnuHdnUpDir", [&] { ++ups; });
    form->ShellListViewEx->setFocus();
    QTest::keyClick(form->ShellListViewEx, Qt::Key_Backspace);
    EXPECT_EQ(ups, 1);

    // The focus change is handled by the event loop, so events are processed before the disarmed
    // state is checked.
    form->cmbDrive->setFocus();
    QApplication::processEvents();
    EXPECT_FALSE(form->m_bIsShortCutOn);
    EXPECT_EQ(Key(*form, "mnuHdnUpDir"), "");
    EXPECT_EQ(ItemTag(form->FindCommand("mnuHdnUpDir")), 0x08); // parked
    form->cmbDrive->lineEdit()->setText("/usr/x");
    // With bindings suspended, Backspace edits the text: "/usr/x" becomes "/usr/" and the up
    // command count stays at 1.
    QTest::keyClick(form->cmbDrive->lineEdit(), Qt::Key_Backspace);
    EXPECT_EQ(form->cmbDrive->lineEdit()->text(), "/usr/");
    EXPECT_EQ(ups, 1);
    // Re-arming is refused while the box keeps the focus.
    form->s_CheckShortCut();
    EXPECT_FALSE(form->m_bIsShortCutOn);
    // The key dialog shows the parked keys, not the suspended ones.
    EXPECT_EQ(form->BoundShortCut(form->FindCommand("mnuHdnUpDir")), 0x08);

    // Focus back on the list re-arms the bindings, and the key is restored from the park.
    form->ShellListViewEx->setFocus();
    QApplication::processEvents();
    EXPECT_TRUE(form->m_bIsShortCutOn);
    EXPECT_EQ(Key(*form, "mnuHdnUpDir"), "BkSp");
    QTest::keyClick(form->ShellListViewEx, Qt::Key_Backspace);
    EXPECT_EQ(ups, 2);
}

TEST_F(KeyBindingFixture, AnInPlaceRenameInTheTreeSuspendsEveryBinding)
{
    ASSERT_TRUE(QDir(Base()).mkpath("folder"));
    auto form = Shown();
    // SetPath completes asynchronously, so the rename may only begin once the tree reports the
    // folder as its path.
    form->ShellTreeViewEx->SetPath(Base() + "folder");
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->ShellTreeViewEx->Path() == Base() + "folder"; }, 10000));
    ASSERT_TRUE(form->ShellTreeViewEx->BeginRename());
    QApplication::processEvents();
    EXPECT_FALSE(form->m_bIsShortCutOn);
    EXPECT_EQ(Key(*form, "mnuFileChgName"), "");
    form->s_CheckShortCut(); // refused while the edit runs
    EXPECT_FALSE(form->m_bIsShortCutOn);

    // The in-place editor is the tree's QLineEdit child; Escape cancels the rename, and the
    // bindings return only after IsEditing turns false.
    auto *editor = form->ShellTreeViewEx->findChild<QLineEdit *>();
    ASSERT_NE(editor, nullptr);
    QTest::keyClick(editor, Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !form->ShellTreeViewEx->IsEditing(); }, 5000));
    QApplication::processEvents();
    EXPECT_TRUE(form->m_bIsShortCutOn);
    EXPECT_EQ(Key(*form, "mnuFileChgName"), "F2");
}

// The walk lists each submenu action before its items, so the indices are mnuFav2 0, fixed0 to
// fixed7 1 to 8, mnuFav2_008 9 and mnuFav2_008_000 10; the separator and the unnamed action leave
// nothing after these.
TEST(CommandSet, WalkAndGeneratedNames)
{
    QMenuBar bar;
    QMenu *fav = bar.addMenu("お気に入り(&O)");
    fav->menuAction()->setObjectName("mnuFav2");
    for (int i = 0; i < 8; ++i) fav->addAction(QString("fixed%1").arg(i))->setObjectName(QString("fixed%1").arg(i));
    QMenu *folder = fav->addMenu("folder");
    // Generated names add an underscore and three digits, mnuFav2 with 8 giving mnuFav2_008;
    // nesting repeats this, giving mnuFav2_008_000.
    folder->menuAction()->setObjectName(GeneratedItemName("mnuFav2", 8));
    folder->addAction("first")->setObjectName(GeneratedItemName("mnuFav2_008", 0));
    fav->addSeparator();
    fav->addAction("unnamed");
    QStringList names;
    for (QAction *a : CommandItems(&bar)) names << a->objectName();
    EXPECT_EQ(names.mid(0, 2), QStringList({"mnuFav2", "fixed0"}));
    EXPECT_EQ(names.mid(9), QStringList({"mnuFav2_008", "mnuFav2_008_000"}));
    EXPECT_EQ(NumberedItemName("mnuHdnMenu", 3), "mnuHdnMenu3");
    EXPECT_EQ(GeneratedItemName("mnuFileOpen", 4), "mnuFileOpen_004");
    EXPECT_EQ(FindCommandItem(bar.actions(), "mnuFav2_008_000")->text(), "first");
    // An empty name finds nothing, although the action "unnamed" has an empty object name.
    EXPECT_EQ(FindCommandItem(bar.actions(), ""), nullptr);
}

namespace {

// Runs `work` on the modal dialog that the next command opens.
template <typename Dialog, typename F> void OnNextDialog(F work)
{
    // The zero-delay timer fires inside the event loop of the modal dialog that the command opens,
    // so OnNextDialog must be called before the trigger; a failed ASSERT there only leaves the
    // lambda.
    QTimer::singleShot(0, [work] {
        auto *dialog = qobject_cast<Dialog *>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        work(dialog);
    });
}

} // namespace

TEST_F(KeyBindingFixture, TheKeyDialogWritesAndAppliesItsKeys)
{
    auto form = Shown();
    // The catcher answers Yes to any confirmation the dialog raises; reset puts the previous
    // message box handler back.
    auto yes = std::make_unique<TMsgBoxCatcher>();
    OnNextDialog<TfrmEditShortCut>([](TfrmEditShortCut *d) {
        for (int r = 0; r < d->RowCount(); ++r) {
            if (d->RowText(r, TfrmEditShortCut::colName) == "mnuTabNew") d->SetRowKey(r, "Ctrl+9");
        }
        d->chkShortCut->setChecked(true);
        d->btnOK->click();
    });
    form->FindCommand("mnuSettingKey")->trigger();
    yes.reset();

    EXPECT_TRUE(form->m_TypeIni.ShortCut);
    EXPECT_EQ(Key(*form, "mnuTabNew"), "Ctrl+9");
    // The other rows still held their default keys, so OK kept F5 and also wrote BkSp for
    // mnuHdnUpDir into the file.
    EXPECT_EQ(Key(*form, "mnuShowRefresh"), "F5"); // the rows held the defaults
    EXPECT_EQ(ItemTag(form->FindCommand("mnuTabNew")), 0x4039);
    const TMemIniFile ini(Base() + "ShortCut.ini");
    EXPECT_EQ(ini.ReadString("ShortCut", "mnuTabNew", ""), "Ctrl+9");
    EXPECT_EQ(ini.ReadString("ShortCut", "mnuHdnUpDir", ""), "BkSp");

    // Cancel changes nothing.
    OnNextDialog<TfrmEditShortCut>([](TfrmEditShortCut *d) {
        d->SetRowKey(0, "F9");
        d->chkShortCut->setChecked(false);
        d->btnCancel->click();
    });
    form->FindCommand("mnuSettingKey")->trigger();
    EXPECT_TRUE(form->m_TypeIni.ShortCut);
    // The default "?" tells a missing entry from an empty one: an empty value means the entry
    // exists, and F9 was not written.
    EXPECT_EQ(TMemIniFile(Base() + "ShortCut.ini").ReadString("ShortCut", "mnuFile", "?"), "");
}

TEST_F(KeyBindingFixture, TheOptionsGesturePageSwitchesGesturesOn)
{
    auto form = Shown();
    // Gestures start unhooked; the page assigns the clicks down, then right, to mnuTabClose, and
    // OK must switch the option on, hook the list and write mouseg.ini.
    EXPECT_FALSE(form->mgList->IsHooked());
    auto yes = std::make_unique<TMsgBoxCatcher>();
    OnNextDialog<QDialog>([](QDialog *d) {
        auto *page = d->findChild<TMouseGesturePage *>();
        ASSERT_NE(page, nullptr);
        page->lvMouseG->SelectRow(page->RowOf("mnuTabClose"));
        page->btnDownM->click();
        page->btnRightM->click();
        d->findChild<QPushButton *>("btnOK")->click();
    });
    form->FindCommand("mnuSettingOption")->trigger();
    yes.reset();

    EXPECT_TRUE(form->m_TypeIni.bIsMouseG_ON);
    EXPECT_TRUE(form->mgList->IsHooked());
    EXPECT_TRUE(form->mgList->Enabled());
    ASSERT_EQ(form->mgList->Gestures().size(), 1);
    EXPECT_EQ(form->mgList->Gestures()[0].GestureString, "↓→");
    EXPECT_TRUE(TMemIniFile(form->IniFileName()).ReadBool("Option", "MouseGesture", false));
    // mouseg.ini holds one line per gesture as command name, a bar, then the arrows in click
    // order.
    EXPECT_EQ(ReadListFile(Base() + "mouseg.ini"), QStringList({"mnuTabClose|↓→"}));
}
