// The main window's browsing wiring: the start folder from the command
// line, the address box, the status panels, the view menu and the close
// query's way out of a stuck listing.

#include "app/MainFrm.h"
#include "app/MainMenu.h"
#include "common/MsgBoxCatcher.h"
#include "common/TestWait.h"
#include "shell/DirMonitor.h"
#include "shell/ShellFileList.h"
#include "shell/ui/ShellListViewEx.h"
#include "shell/ui/ShellStatusBar.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>
#include <memory>

#include <atomic>
#include <cmath>

namespace {

// Each test starts from a temporary folder holding two files of 2048 bytes and one subfolder, with
// the main form opened on it and its listing finished. The message-box catcher answers every box,
// and `messages` and `answer` refer to its fields. Setting `answer` before a call therefore
// chooses the reply to any box that call raises.
struct MainFormBrowse : ::testing::Test
{
    // `base` is handed to the form as its base directory, with a trailing slash, and `folder` is
    // the start folder that gets listed.
    QTemporaryDir base, folder;
    TMsgBoxCatcher boxes; // answers the message boxes
    QStringList &messages = boxes.texts;
    QMessageBox::StandardButton &answer = boxes.answer;
    std::unique_ptr<TMainForm> form;

    void SetUp() override
    {
        ASSERT_TRUE(base.isValid() && folder.isValid());
        // Every test starts with Ok as the reply. The close-query test changes it between its two
        // close attempts.
        answer = QMessageBox::Ok;
        for (const char *name : {"a.txt", "b.txt"}) {
            QFile f(folder.path() + "/" + name);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            // The two files hold 2 × 2048 = 4096 bytes, which the size panel shows as 4KB.
            f.write(QByteArray(2048, 'x'));
        }
        // The subfolder makes a third entry, so the wait below and the panels count three objects.
        QDir(folder.path()).mkdir("sub");
        form = std::make_unique<TMainForm>(base.path() + "/", QStringList{folder.path()});
        form->show();
        // The listing runs in the background, so the test waits until the list is idle and holds
        // exactly the three entries.
        ASSERT_TRUE(WaitUntil([&] {
            return form->isVisible() && !form->ShellListViewEx->IsBusy()
                   && form->ShellListViewEx->FileList()->Count() == 3;
        }));
    }
    void TearDown() override
    {
        // Clearing the probe before the form goes means no probe set by a test, such as the
        // blocking one in the close-query test, stays on the file list while it is destroyed.
        if (form) form->ShellListViewEx->FileList()->SetEnumerationProbe({});
        form.reset();
    }
    // Panel 0 holds the object count and panel 1 the size text.
    QString Panel(int i) const { return form->ShellStatusBar->PanelText(i); }
};

TEST_F(MainFormBrowse, StartFolderAddressBoxTitleAndStatus)
{
    EXPECT_EQ(form->ShellListViewEx->Path(), folder.path());
    EXPECT_EQ(form->cmbDrive->currentText(), folder.path());
    EXPECT_EQ(form->ApplicationTitle(), folder.path() + " - Brellin");
    // The monitor's directory carries a trailing slash, while the list's path does not.
    EXPECT_EQ(form->DirMonitor->Directory(), folder.path() + "/");
    EXPECT_TRUE(form->DirMonitor->Active());
    EXPECT_EQ(Panel(0), "3 個のオブジェクト");
    // Only the prefix is checked, because the free-space figure depends on the disk.
    EXPECT_TRUE(Panel(1).startsWith("4KB （空ディスク領域 ： ")) << Panel(1).toStdString();

    // A selection: the count and size of what is selected, then back.
    TShellListViewEx *list = form->ShellListViewEx;
    // With everything selected, panel 1 shows the size of the selection: the folder adds nothing,
    // and the two files still give 4KB.
    list->SetAllRowsSelected(true);
    EXPECT_EQ(Panel(0), "3 個のオブジェクトを選択");
    EXPECT_EQ(Panel(1), "4KB");
    list->SetAllRowsSelected(false);
    EXPECT_EQ(Panel(0), "3 個のオブジェクト");

    // The address box: a folder by Enter, a path that names nothing is
    // ignored, a display name shows its folder.
    form->cmbDrive->setEditText(folder.path() + "/sub");
    // Enter in the combo's line edit navigates to the typed folder.
    QTest::keyClick(form->cmbDrive->lineEdit(), Qt::Key_Return);
    ASSERT_TRUE(WaitUntil([&] { return !list->IsBusy() && list->Path() == folder.path() + "/sub"; }));
    EXPECT_EQ(form->ApplicationTitle(), folder.path() + "/sub - Brellin");
    // A path naming nothing, and an empty string, both leave the list where it was and raise no
    // message box.
    form->ShowFolder(folder.path() + "/missing");
    form->ShowFolder("");
    EXPECT_EQ(list->Path(), folder.path() + "/sub");
    EXPECT_TRUE(messages.isEmpty());
    // A display name with no file-system path opens the trash. The monitor is then switched off
    // and the size panel is left empty.
    form->ShowFolder("ごみ箱");
    ASSERT_TRUE(WaitUntil([&] { return !list->IsBusy() && list->FileList()->FolderType() == itBitBucket; }));
    EXPECT_EQ(form->ApplicationTitle(), "ごみ箱 - Brellin");
    EXPECT_FALSE(form->DirMonitor->Active());
    EXPECT_EQ(Panel(1), ""); // no path, no sizes
}

TEST_F(MainFormBrowse, ViewMenuCommands)
{
    TShellListViewEx *list = form->ShellListViewEx;
    // Main-menu actions are looked up by object name. Commands go through the form's
    // `FindCommand`.
    form->MainMenu()->FindAction("ReportIcon1")->trigger();
    EXPECT_EQ(list->ViewStyle(), vsReport);
    form->MainMenu()->FindAction("ListIcon1")->trigger();
    EXPECT_EQ(list->ViewStyle(), vsList);
    // A sort item flips the ascending mark first: the same item twice
    // reverses the order.
    ASSERT_EQ(list->FileList()->SortDirection(list->FileList()->SortType()), 1);
    form->FindCommand("mnuSortBySize")->trigger();
    EXPECT_EQ(list->FileList()->SortType(), hcSize);
    EXPECT_EQ(list->FileList()->SortDirection(hcSize), -1);
    EXPECT_FALSE(form->FindCommand("mnuSortCheck")->isChecked());
    form->FindCommand("mnuSortBySize")->trigger();
    EXPECT_EQ(list->FileList()->SortDirection(hcSize), 1);
    EXPECT_TRUE(form->FindCommand("mnuSortCheck")->isChecked());
    form->FindCommand("mnuSortCheck")->trigger();
    EXPECT_EQ(list->FileList()->SortDirection(hcSize), -1);
    EXPECT_EQ(list->HeaderText(hcSize), "サイズ ▼");
    const bool grid = list->GridLines();
    form->FindCommand("mnuShowGrid")->trigger();
    EXPECT_NE(list->GridLines(), grid);
    // Select-all marks the three rows, and reversing the selection leaves none.
    form->MainMenu()->FindAction("SelectAllItem1")->trigger();
    EXPECT_EQ(list->SelCount(), 3);
    form->MainMenu()->FindAction("ReverseSelectedItem1")->trigger();
    EXPECT_EQ(list->SelCount(), 0);
}

TEST_F(MainFormBrowse, ListBackgroundMenu)
{
    // The list's background menu is checked item by item in order, with separators skipped.
    QMenu *menu = form->ViewPopup;
    QStringList names;
    for (QAction *a : menu->actions())
        if (!a->isSeparator()) names << a->objectName();
    EXPECT_EQ(names, QStringList({"mnuListBack", "mnuListRefresh", "mnuListAdjustWidth", "mnuListGetFileList",
                                  "mnuListChgDrive", "mnuListShow", "mnuListCreate", "mnuListCopy", "mnuListPaste",
                                  "mnuListUndo"}));
    auto item = [&](const char *name) { return menu->findChild<QAction *>(name); };
    // The clipboard is emptied so that Paste has nothing to offer.
    QApplication::clipboard()->clear();
    // Emitting `aboutToShow` runs the menu's update of enabled and visible items without opening
    // it.
    Q_EMIT menu->aboutToShow();
    EXPECT_TRUE(item("mnuListAdjustWidth")->isEnabled());
    EXPECT_FALSE(item("mnuListPaste")->isVisible()); // nothing to paste
    EXPECT_FALSE(item("mnuListUndo")->isVisible());  // nothing to undo

    // Column widths: shares of the list's width, report view only.
    TShellListViewEx *list = form->ShellListViewEx;
    // In icon view, adjusting widths changes no column.
    list->SetViewStyle(vsIcon);
    const QList<int> before = {list->ColumnWidth(0), list->ColumnWidth(1)};
    item("mnuListAdjustWidth")->trigger();
    EXPECT_EQ(QList<int>({list->ColumnWidth(0), list->ColumnWidth(1)}), before);
    list->SetViewStyle(vsReport);
    item("mnuListAdjustWidth")->trigger();
    // In report view, each column gets its share of the view width. For a width of 1000 that is
    // 300, 100, 250, 250 and 90.
    const double shares[] = {0.30, 0.10, 0.25, 0.25, 0.09};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(list->ColumnWidth(i), int(std::nearbyint(list->ViewWidth() * shares[i]))) << i;

    // The folder's path, and every file below it.
    item("mnuListCopy")->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), folder.path());
    // An empty file is added one level down after the listing, so the file list has to walk into
    // `sub`.
    QFile deep(folder.path() + "/sub/c.txt");
    ASSERT_TRUE(deep.open(QIODevice::WriteOnly));
    deep.close();
    item("mnuListGetFileList")->trigger();
    // Each path ends in CRLF. The wait allows the clipboard text to arrive some time after the
    // trigger.
    const QString all = folder.path() + "/a.txt\r\n" + folder.path() + "/b.txt\r\n" + folder.path() + "/sub/c.txt\r\n";
    EXPECT_TRUE(WaitUntil([&] { return QApplication::clipboard()->text() == all; }))
        << QApplication::clipboard()->text().toStdString();

    // A folder without a path: nothing that needs one.
    form->ShowFolder("ごみ箱");
    ASSERT_TRUE(WaitUntil([&] { return !list->IsBusy() && list->FileList()->FolderType() == itBitBucket; }));
    Q_EMIT menu->aboutToShow();
    for (const char *name : {"mnuListAdjustWidth", "mnuListCreate", "mnuListCopy", "mnuListGetFileList"})
        EXPECT_FALSE(item(name)->isEnabled()) << name;
}

TEST_F(MainFormBrowse, CloseQueryOffersToDropAStuckListing)
{
    // Shared with the worker, which goes on listing after the test body ends.
    const auto release = std::make_shared<std::atomic_bool>(false);
    TShellListViewEx *list = form->ShellListViewEx;
    // The probe blocks the enumeration until `release` is set. It captures the shared pointer by
    // value, so the worker can still read the flag after this test's locals are gone.
    list->FileList()->SetEnumerationProbe([release] {
        while (!*release) QThread::msleep(5);
    });
    // The refresh stalls inside the probe, which keeps the list busy for both close attempts.
    list->RefreshFiles();
    ASSERT_TRUE(list->IsBusy());
    answer = QMessageBox::Ok; // wait
    // Answered with Ok, the close is refused, one wait message is shown and the listing keeps
    // running.
    EXPECT_FALSE(form->close());
    EXPECT_EQ(messages, QStringList({"処理中のため、しばらくお待ち下さい"}));
    EXPECT_TRUE(list->IsBusy());
    // Answered with Abort, the listing is dropped and the close goes ahead, setting `m_bDestroy`.
    // Setting `release` at the end lets the stalled worker finish.
    answer = QMessageBox::Abort; // drop it and close
    EXPECT_TRUE(form->close());
    EXPECT_FALSE(list->IsBusy());
    EXPECT_TRUE(form->m_bDestroy);
    *release = true;
}

} // namespace
