// The file tools in the main window: the FCA page and its mode kept in the
// option file, FolderList.lst and filter.txt written at close, the
// destination pop-up of the hidden copy command, a filter-list entry
// applied, the find bar's command, and F3 opening the search window.

#include "common/DropEvents.h"
#include "common/FileTree.h"
#include "common/PrivateHome.h"
#include "common/TestWait.h"

#include "app/BaseFolder.h"
#include "app/FindAndCopy.h"
#include "app/MainFrm.h"
#include "app/MainMenu.h"
#include "common/MsgBoxCatcher.h"
#include "fca/FcaPane.h"
#include "filter/FilterListPane.h"
#include "filter/FindBar.h"
#include "search/FileSearchWindow.h"
#include "shell/ShellFileItem.h"
#include "shell/ui/ShellListViewEx.h"
#include "util/IniFile.h"
#include "util/TextFile.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

#include <memory>

// Fixture that gives each test a private home with a work folder holding a.txt, b.log and the
// folder sub, which is why Open waits for exactly three entries. The base folder holds the
// FolderList.lst and filter.txt the window reads when it opens.
class FileToolsWindow : public PrivateHomeTest
{
protected:
    void SetUp() override
    {
        PrivateHomeTest::SetUp();
        FWork = FRoot + "/work";
        // FBase keeps its trailing slash, because file names are appended to it directly, as in
        // FBase + "FolderList.lst".
        FBase = DecodeFileName(FRoot + "/base/");
        ::mkdir(FWork.constData(), 0755);
        ::mkdir((FWork + "/sub").constData(), 0755);
        ::mkdir((FRoot + "/base").constData(), 0755);
        ::mkdir((FRoot + "/dest").constData(), 0755);
        WriteBytes(FWork + "/a.txt", "alpha");
        WriteBytes(FWork + "/b.log", "beta");
        // Two destinations: the FCA test expects List().Count() == 2 from this file, and the copy
        // pop-up is expected to offer the work folder among its entries.
        ASSERT_TRUE(WriteListFile(FBase + "FolderList.lst", {DecodeFileName(FRoot + "/dest"), DecodeFileName(FWork)}));
        // Entry 0 is a name condition and entry 1 is a folder; the filter test clicks them in that
        // order and expects different bar behaviour for each.
        ASSERT_TRUE(WriteListFile(FBase + "filter.txt", {"*.log", DecodeFileName(FWork + "/sub")}));
        // The window is opened only after both list files exist, so it reads them at start.
        Open();
    }
    void Open()
    {
        // The work folder is given as the start path, so the list and the search window's folder
        // both begin there.
        form = std::make_unique<TMainForm>(FBase, QStringList{DecodeFileName(FWork)});
        form->show();
        form->activateWindow();
        (void)QTest::qWaitForWindowActive(form.get());
        list = form->ShellListViewEx;
        // Loading is asynchronous; three entries means a.txt, b.log and sub are all listed.
        ASSERT_TRUE(WaitUntil([&] {
            return !list->IsBusy() && list->Path() == DecodeFileName(FWork) && list->FileList()->Count() == 3;
        }));
    }
    void TearDown() override
    {
        // The window is destroyed before the base teardown, while the private home it was opened
        // on still exists.
        form.reset();
        PrivateHomeTest::TearDown();
    }
    // Clears the selection, then selects and focuses each row whose caption matches; if no row
    // matches, nothing stays selected.
    void Select(const QString &caption)
    {
        list->SetAllRowsSelected(false);
        for (int r = 0; r < list->FileList()->Count(); ++r)
            if (list->FileList()->FileItem(r)->Caption() == caption) {
                list->SetRowSelected(r, true);
                list->SetFocusedRow(r);
            }
    }

    QByteArray FWork;
    QString FBase;
    TMsgBoxCatcher FBoxes;
    std::unique_ptr<TMainForm> form;
    TShellListViewEx *list = nullptr;
};

TEST_F(FileToolsWindow, FcaPageModeAndListSurviveARestart)
{
    TFcaPane *fca = FcaPaneOf(form.get());
    ASSERT_TRUE(fca);
    EXPECT_EQ(fca->parentWidget(), form->PanePage(TMainForm::ppFCA));
    EXPECT_EQ(fca->List().Count(), 2);
    EXPECT_TRUE(fca->rdoModeCopy->isChecked());
    fca->rdoModeMove->click();
    // The empty second entry checks that a blank destination is written back as it stands.
    fca->List().SetEntries({DecodeFileName(FRoot + "/dest"), QString()});
    // close() runs before reset so the close-time saving of the mode and both list files happens.
    form->close();
    form.reset();
    // rdoMode 1 is what is stored for the Move button, checked by the reopen below.
    EXPECT_EQ(TMemIniFile(FBase + OptionFileName()).ReadInteger("FCA", "rdoMode", 0), 1);
    EXPECT_EQ(ReadListFile(FBase + "FolderList.lst"), QStringList({DecodeFileName(FRoot + "/dest"), QString()}));
    // filter.txt is expected unchanged, since the test never touched the filter list.
    EXPECT_EQ(ReadListFile(FBase + "filter.txt"), QStringList({"*.log", DecodeFileName(FWork + "/sub")}));
    Open();
    EXPECT_TRUE(FcaPaneOf(form.get())->rdoModeMove->isChecked());
}

TEST_F(FileToolsWindow, HiddenCopyCommandOffersTheDestinations)
{
    // Nothing selected: no pop-up.
    list->SetAllRowsSelected(false);
    QAction *copy = form->FindCommand(QStringLiteral("mnuHdnCopy"));
    ASSERT_TRUE(copy && copy->isEnabled());
    // With no selection the command is expected to open no pop-up at all.
    copy->trigger();
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    Select(QStringLiteral("a.txt"));
    QStringList texts;
    // Picks the dest entry from the next menu and collects every text it shows; entry 0 is
    // expected to be the header.
    AnswerNextMenu(DecodeFileName(FRoot + "/dest"), &texts);
    copy->trigger();
    // The copy finishes asynchronously, so the test polls for the new file.
    ASSERT_TRUE(WaitUntil([&] { return Exists(FRoot + "/dest/a.txt"); }));
    EXPECT_EQ(texts.value(0), QStringLiteral("コピー先を指定"));
    EXPECT_TRUE(texts.contains(DecodeFileName(FWork)));
    // The source is expected to remain, so the command copies rather than moves.
    EXPECT_TRUE(Exists(FWork + "/a.txt"));
    const QStringList log = FcaPaneOf(form.get())->LogLines();
    EXPECT_TRUE(log.contains("を " + DecodeFileName(FRoot + "/dest") + " へコピーしました"));
}

TEST_F(FileToolsWindow, FilterEntriesAndTheFindBarCommand)
{
    TFilterListPane *pane = FilterPaneOf(form.get());
    TFindBar *bar = FindBarOf(form.get());
    ASSERT_TRUE(pane && bar);
    EXPECT_FALSE(bar->isVisible());
    // A condition: the bar shows in show-only mode.
    QListWidget *lst = pane->lstFilter;
    QTest::mouseClick(lst->viewport(), Qt::LeftButton, {}, lst->visualItemRect(lst->item(0)).center());
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(bar->Mode(), TFindMode::fmDisp);
    EXPECT_EQ(bar->Condition(), QStringLiteral("*.log"));
    // In show-only mode with *.log, only b.log of the three entries stays listed.
    EXPECT_EQ(list->FileList()->Count(), 1);
    // A folder: the bar hides with an empty condition and the folder is shown.
    QTest::mouseClick(lst->viewport(), Qt::LeftButton, {}, lst->visualItemRect(lst->item(1)).center());
    EXPECT_FALSE(bar->isVisible());
    EXPECT_EQ(bar->Condition(), QString());
    // Changing to the folder entry reloads the list asynchronously.
    ASSERT_TRUE(WaitUntil([&] { return !list->IsBusy() && list->Path() == DecodeFileName(FWork + "/sub"); }));
    // The menu command toggles the bar with "all" pressed.
    QAction *show = form->FindCommand(QStringLiteral("mnuShowDispFind"));
    ASSERT_TRUE(show && show->isEnabled());
    show->trigger();
    EXPECT_TRUE(bar->isVisible());
    EXPECT_TRUE(bar->tbtnDispAll->isChecked());
    // Focus may land on the combo itself or on a child widget inside it, so either is accepted.
    EXPECT_TRUE(bar->cmbFind->hasFocus() || bar->cmbFind->isAncestorOf(QApplication::focusWidget()));
    show->trigger();
    EXPECT_FALSE(bar->isVisible());
}

TEST_F(FileToolsWindow, SearchCommandOpensTheSearchWindowAtTheShownFolder)
{
    QAction *search = form->FindCommand(QStringLiteral("mnuShowFileSearch"));
    ASSERT_TRUE(search && search->isEnabled());
    EXPECT_EQ(search->shortcut(), QKeySequence(Qt::Key_F3));
    search->trigger();
    TFileSearchWindow *window = form->findChild<TFileSearchWindow *>();
    ASSERT_TRUE(window);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->edtFolder->text(), DecodeFileName(FWork));
    window->cmbName->setEditText(QStringLiteral("*.log"));
    window->btnStart->click();
    // btnStart is expected to be enabled again once the search ends; the single result is b.log.
    ASSERT_TRUE(WaitUntil([&] { return window->btnStart->isEnabled() && window->ResultCount() == 1; }));
    window->lstResult->setCurrentItem(window->lstResult->topLevelItem(0));
    window->btnOpen->click();
    // Opening a result is expected to leave exactly one row selected in the main list.
    ASSERT_TRUE(WaitUntil([&] { return !list->IsBusy() && list->SelCount() == 1; }));
    window->close();
}
