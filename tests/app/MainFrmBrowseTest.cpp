// The main window's browsing wiring: the start folder from the command
// line, the address box, the status panels, the view menu and the close
// query's way out of a stuck listing.

#include "app/MainFrm.h"
#include "app/MainMenu.h"
#include "app/MsgBox.h"
#include "shell/DirMonitor.h"
#include "shell/ShellFileList.h"
#include "shell/ui/ShellListViewEx.h"
#include "shell/ui/ShellStatusBar.h"

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>
#include <memory>

#include <atomic>

namespace {

bool WaitFor(const std::function<bool()> &done, int timeoutMs = 20000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeoutMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return true;
}

struct MainFormBrowse : ::testing::Test
{
    QTemporaryDir base, folder;
    QStringList messages;
    QMessageBox::StandardButton answer = QMessageBox::Ok;
    TMsgBoxHandler previous;
    std::unique_ptr<TMainForm> form;

    void SetUp() override
    {
        ASSERT_TRUE(base.isValid() && folder.isValid());
        previous =
            SetMsgBoxHandler([this](QWidget *, QMessageBox::Icon, const QString &text, QMessageBox::StandardButtons) {
                messages << text;
                return answer;
            });
        for (const char *name : {"a.txt", "b.txt"}) {
            QFile f(folder.path() + "/" + name);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(QByteArray(2048, 'x'));
        }
        QDir(folder.path()).mkdir("sub");
        form = std::make_unique<TMainForm>(base.path() + "/", QStringList{folder.path()});
        form->show();
        ASSERT_TRUE(WaitFor([&] {
            return form->isVisible() && !form->ShellListViewEx->IsBusy()
                   && form->ShellListViewEx->FileList()->Count() == 3;
        }));
    }
    void TearDown() override
    {
        if (form) form->ShellListViewEx->FileList()->SetEnumerationProbe({});
        form.reset();
        SetMsgBoxHandler(previous);
    }
    QString Panel(int i) const { return form->ShellStatusBar->PanelText(i); }
};

TEST_F(MainFormBrowse, StartFolderAddressBoxTitleAndStatus)
{
    EXPECT_EQ(form->ShellListViewEx->Path(), folder.path());
    EXPECT_EQ(form->cmbDrive->currentText(), folder.path());
    EXPECT_EQ(form->ApplicationTitle(), folder.path() + " - Brellin");
    EXPECT_EQ(form->DirMonitor->Directory(), folder.path() + "/");
    EXPECT_TRUE(form->DirMonitor->Active());
    EXPECT_EQ(Panel(0), "3 個のオブジェクト");
    EXPECT_TRUE(Panel(1).startsWith("4KB （空ディスク領域 ： ")) << Panel(1).toStdString();

    // A selection: the count and size of what is selected, then back.
    TShellListViewEx *list = form->ShellListViewEx;
    list->SetAllRowsSelected(true);
    EXPECT_EQ(Panel(0), "3 個のオブジェクトを選択");
    EXPECT_EQ(Panel(1), "4KB");
    list->SetAllRowsSelected(false);
    EXPECT_EQ(Panel(0), "3 個のオブジェクト");

    // The address box: a folder by Enter, a path that names nothing is
    // ignored, a display name shows its folder.
    form->cmbDrive->setEditText(folder.path() + "/sub");
    QTest::keyClick(form->cmbDrive->lineEdit(), Qt::Key_Return);
    ASSERT_TRUE(WaitFor([&] { return !list->IsBusy() && list->Path() == folder.path() + "/sub"; }));
    EXPECT_EQ(form->ApplicationTitle(), folder.path() + "/sub - Brellin");
    form->ShowFolderText(folder.path() + "/missing");
    form->ShowFolderText("");
    EXPECT_EQ(list->Path(), folder.path() + "/sub");
    EXPECT_TRUE(messages.isEmpty());
    form->ShowFolderText("ごみ箱");
    ASSERT_TRUE(WaitFor([&] { return !list->IsBusy() && list->FileList()->FolderType() == itBitBucket; }));
    EXPECT_EQ(form->ApplicationTitle(), "ごみ箱 - Brellin");
    EXPECT_FALSE(form->DirMonitor->Active());
    EXPECT_EQ(Panel(1), ""); // no path, no sizes
}

TEST_F(MainFormBrowse, ViewMenuCommands)
{
    TShellListViewEx *list = form->ShellListViewEx;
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
    form->MainMenu()->FindAction("SelectAllItem1")->trigger();
    EXPECT_EQ(list->SelCount(), 3);
    form->MainMenu()->FindAction("ReverseSelectedItem1")->trigger();
    EXPECT_EQ(list->SelCount(), 0);
}

TEST_F(MainFormBrowse, CloseQueryOffersToDropAStuckListing)
{
    // Shared with the worker, which goes on listing after the test body ends.
    const auto release = std::make_shared<std::atomic_bool>(false);
    TShellListViewEx *list = form->ShellListViewEx;
    list->FileList()->SetEnumerationProbe([release] {
        while (!*release) QThread::msleep(5);
    });
    list->RefreshFiles();
    ASSERT_TRUE(list->IsBusy());
    answer = QMessageBox::Ok; // wait
    EXPECT_FALSE(form->close());
    EXPECT_EQ(messages, QStringList({"処理中のため、しばらくお待ち下さい"}));
    EXPECT_TRUE(list->IsBusy());
    answer = QMessageBox::Abort; // drop it and close
    EXPECT_TRUE(form->close());
    EXPECT_FALSE(list->IsBusy());
    EXPECT_TRUE(form->m_bDestroy);
    *release = true;
}

} // namespace
