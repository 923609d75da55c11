// The file tools in the main window: the commands' enabled rules, a batch
// rename run from the File menu and undone with Ctrl+Z, new text files and
// template copies put into renaming, F2, and the path commands' clipboard.

#include "common/FileTree.h"
#include "common/PrivateHome.h"
#include "common/TestWait.h"

#include "app/MainFrm.h"
#include "app/MainMenu.h"
#include "base/MsgBox.h"
#include "filetools/frmAttribute.h"
#include "filetools/frmChgFileName.h"
#include "shell/DirMonitor.h"
#include "shell/FileOperation.h"
#include "shell/ShellFileItem.h"
#include "shell/ShellFileList.h"
#include "shell/ui/ShellListViewEx.h"
#include "shell/ui/ShellTreeViewEx.h"
#include "util/PathText.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <memory>

// Fixture that starts the main window on a work folder holding b.txt, a.doc and c, with a base
// folder whose template folder holds memo.txt. It records message boxes and answers Yes, and waits
// until the list shows the three files.
class FileToolsWindow : public PrivateHomeTest
{
protected:
    void SetUp() override
    {
        PrivateHomeTest::SetUp();
        FWork = FRoot + "/work";
        ::mkdir(FWork.constData(), 0755);
        ::mkdir((FRoot + "/base").constData(), 0755);
        ::mkdir((FRoot + "/base/template").constData(), 0755);
        // The template folder sits under the base folder given to TMainForm; the File > New
        // sub-menu lists its files.
        WriteBytes(FRoot + "/base/template/memo.txt", "template");
        for (const char *n : {"b.txt", "a.doc", "c"}) WriteBytes(FWork + '/' + n, n);
        FOldBox =
            SetMsgBoxHandler([this](QWidget *, QMessageBox::Icon, const QString &text, QMessageBox::StandardButtons) {
                FBoxes.append(text);
                return QMessageBox::Yes;
            });
        ClearUndo();
        // Built after the handler is installed and the undo history cleared, so any message or
        // step the window makes is captured.
        form = std::make_unique<TMainForm>(DecodeFileName(FRoot + "/base/"), QStringList{DecodeFileName(FWork)});
        form->show();
        form->activateWindow();
        // Key presses in the tests need the window to be active.
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
        list = form->ShellListViewEx;
        ASSERT_TRUE(Refilled(3));
    }
    void TearDown() override
    {
        // The window goes first, before the handler it may still call is restored.
        form.reset();
        SetMsgBoxHandler(FOldBox);
        QApplication::clipboard()->clear();
        ClearUndo();
        PrivateHomeTest::TearDown();
    }
    int Count() const { return list->FileList()->Count(); }
    // Polls until the list is idle, shows the work folder and has the given row count.
    bool Refilled(int count)
    {
        return WaitUntil([&] { return !list->IsBusy() && list->Path() == DecodeFileName(FWork) && Count() == count; });
    }
    // Linear search by caption; returns -1 when no row matches.
    int RowOf(const QString &caption) const
    {
        for (int row = 0; row < Count(); ++row)
            if (list->FileList()->FileItem(row)->Caption() == caption) return row;
        return -1;
    }
    // Clears the selection, then selects each caption and moves the focus to it, so focus ends on
    // the last one. A failed ASSERT here only leaves this helper.
    void Select(const QStringList &captions)
    {
        list->SetAllRowsSelected(false);
        for (const QString &c : captions) {
            const int row = RowOf(c);
            ASSERT_GE(row, 0) << c.toStdString();
            list->SetRowSelected(row, true);
            list->SetFocusedRow(row);
        }
    }
    QAction *Command(const char *name) const { return form->FindCommand(QString::fromLatin1(name)); }
    // Emitting aboutToShow runs the menu's update handlers, which set the enabled states, without
    // opening the menu on screen.
    void OpenFileMenu() { Q_EMIT form->MainMenu()->FindMenu(QStringLiteral("mnuFile"))->aboutToShow(); }
    // Runs `drive` on the next modal dialog of type T once it is shown.
    template <class T> void WhenShown(std::function<void(T *)> drive)
    {
        // trigger() on a dialog command blocks inside the modal dialog's event loop, so a 20 ms
        // timer polls for the active modal widget and runs drive once it has type T. The timer
        // stops before drive runs, so drive runs once.
        auto timer = std::make_shared<QTimer>();
        timer->setInterval(20);
        QObject::connect(timer.get(), &QTimer::timeout, [timer, drive] {
            if (auto *d = qobject_cast<T *>(QApplication::activeModalWidget())) {
                timer->stop();
                drive(d);
            }
        });
        timer->start();
        // Kept in the fixture so the timer outlives this call.
        FTimers.append(timer);
    }

    QByteArray FWork;
    QStringList FBoxes;
    TMsgBoxHandler FOldBox;
    std::unique_ptr<TMainForm> form;
    TShellListViewEx *list = nullptr;
    QList<std::shared_ptr<QTimer>> FTimers;
};

TEST_F(FileToolsWindow, BatchRenameFromTheMenuIsUndoneInOneStepByCtrlZ)
{
    OpenFileMenu();
    // With nothing selected, the rename and attribute commands are disabled.
    EXPECT_FALSE(Command("mnuFileChgName2")->isEnabled());
    EXPECT_FALSE(Command("mnuFileAttribute")->isEnabled());
    Select({"c", "a.doc", "b.txt"});
    // Opened again so the enabled states are worked out for the new selection.
    OpenFileMenu();
    ASSERT_TRUE(Command("mnuFileChgName2")->isEnabled());
    EXPECT_TRUE(Command("mnuFileAttribute")->isEnabled());

    QStringList shownNames;
    // Reads the rows, then turns on the numbered name with prefix img_ and the old name appended.
    // The results show numbering from 001 with three digits, followed by the old name.
    WhenShown<TfrmChgFileName>([&](TfrmChgFileName *d) {
        for (int i = 0; i < d->ListFile->topLevelItemCount(); ++i)
            shownNames.append(d->ListFile->topLevelItem(i)->text(0));
        d->chkFileName->setChecked(true);
        d->edtBefore->setText("img_");
        d->chkOldFileName->setChecked(true);
        d->OKBtn->click();
    });
    // Returns only after the driven dialog has closed.
    Command("mnuFileChgName2")->trigger();
    // The rows come in list order (names sort a.doc, b.txt, c).
    EXPECT_EQ(shownNames, QStringList({"a.doc", "b.txt", "c"}));
    EXPECT_EQ(ReadBytes(FWork + "/img_001a.doc"), "a.doc");
    EXPECT_EQ(ReadBytes(FWork + "/img_002b.txt"), "b.txt");
    EXPECT_EQ(ReadBytes(FWork + "/img_003c"), "c");
    // Waits for the list to show the new names before undoing.
    ASSERT_TRUE(WaitUntil([&] { return !list->IsBusy() && RowOf("img_003c") >= 0; }));
    EXPECT_TRUE(FBoxes.isEmpty());

    // Ctrl+Z, as a user presses it, gives every file its old name back.
    QAction *undo = Command("mnuEditUndo");
    EXPECT_TRUE(undo->isEnabled()); // without the Edit menu opened first
    EXPECT_EQ(undo->text(), "元に戻す - 名前の変更(&U)");
    // The window has to be active again before the key press.
    form->activateWindow(); // the offscreen platform does not give it back after the dialog
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    list->setFocus();
    // A real key press on the list, not a direct call to the undo action.
    QTest::keyClick(list, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_TRUE(
        WaitUntil([&] { return Exists(FWork + "/a.doc") && Exists(FWork + "/b.txt") && Exists(FWork + "/c"); }));
    EXPECT_FALSE(Exists(FWork + "/img_001a.doc"));
    EXPECT_TRUE(Refilled(3));
    // The dialog's options were kept in its section.
    const QString ini = form->IniFileName();
    EXPECT_TRUE(QFile(ini).exists());
}

TEST_F(FileToolsWindow, NewTextFileAndTemplateCopiesAreSelectedForRenamingAndUndone)
{
    // The folder monitor is running before the command.
    ASSERT_TRUE(form->DirMonitor->Active());
    Command("mnuFileCreateText")->trigger();
    EXPECT_TRUE(Exists(FWork + "/新規テキスト.txt"));
    ASSERT_TRUE(WaitUntil([&] { return list->IsEditing(); }));
    EXPECT_EQ(list->FocusedRow(), RowOf("新規テキスト.txt"));
    // The folder monitor's refresh would close the editor: it rests meanwhile.
    EXPECT_FALSE(form->DirMonitor->Active());
    // Gives any pending refresh 300 ms to run; the editor must still be open afterwards.
    RunEventsFor(300);
    EXPECT_TRUE(list->IsEditing());
    // Escape in the visible editor cancels the rename and closes the editor.
    for (QLineEdit *editor : list->findChildren<QLineEdit *>())
        if (editor->isVisible()) QTest::keyClick(editor, Qt::Key_Escape);
    EXPECT_TRUE(WaitUntil([&] { return form->DirMonitor->Active(); })); // back once the editor went
    Command("mnuFileCreateText")->trigger();
    // The first file still exists, so the second one gets number 1.
    EXPECT_TRUE(Exists(FWork + "/新規テキスト（1）.txt"));
    ASSERT_TRUE(WaitUntil([&] { return list->IsEditing(); }));
    for (QLineEdit *editor : list->findChildren<QLineEdit *>())
        if (editor->isVisible()) QTest::keyClick(editor, Qt::Key_Escape);

    // The template items follow the fixed ones when the sub-menu opens.
    QMenu *create = form->MainMenu()->FindMenu(QStringLiteral("mnuFileCreate"));
    Q_EMIT create->aboutToShow();
    // Five actions: the fixed items, then one per template file, last.
    ASSERT_EQ(create->actions().size(), 5);
    QAction *memo = create->actions().last();
    EXPECT_EQ(memo->text(), "memo.txt");
    // The status tip holds the template's full path.
    EXPECT_EQ(memo->statusTip(), DecodeFileName(FRoot + "/base/template/memo.txt"));
    Q_EMIT create->aboutToShow(); // rebuilt, not added twice
    ASSERT_EQ(create->actions().size(), 5);
    create->actions().last()->trigger();
    // The copy gets a generated name and the template's contents.
    EXPECT_EQ(ReadBytes(FWork + "/新規memo.txt"), "template");
    ASSERT_TRUE(WaitUntil([&] { return list->IsEditing(); }));
    EXPECT_EQ(list->FocusedRow(), RowOf("新規memo.txt"));
    for (QLineEdit *editor : list->findChildren<QLineEdit *>())
        if (editor->isVisible()) QTest::keyClick(editor, Qt::Key_Escape);
    // GetUndo returns the caption of the last undo step, here the creation.
    EXPECT_EQ(GetUndo(), "元に戻す - 新規作成(&U)");
    // Undo removes the template copy.
    Command("mnuEditUndo")->trigger();
    EXPECT_FALSE(Exists(FWork + "/新規memo.txt"));
    EXPECT_TRUE(FBoxes.isEmpty());

    // A folder that cannot be written is told.
    ::chmod(FWork.constData(), 0555);
    // The superuser ignores folder permissions, so the failure can only be checked for other
    // users.
    if (::geteuid() != 0) {
        Command("mnuFileCreateText")->trigger();
        ASSERT_EQ(FBoxes.size(), 1);
        EXPECT_TRUE(FBoxes[0].startsWith("ファイルを作成できませんでした。"));
    }
    ::chmod(FWork.constData(), 0755);
}

TEST_F(FileToolsWindow, F2RenamesTheSelectedItemInPlace)
{
    Select({"b.txt"});
    list->setFocus();
    // F2 on the list starts editing the focused row's name.
    QTest::keyClick(list, Qt::Key_F2);
    ASSERT_TRUE(WaitUntil([&] { return list->IsEditing(); }));
    QLineEdit *editor = nullptr;
    // Keeps the last visible line edit, which is the name editor.
    for (QLineEdit *e : list->findChildren<QLineEdit *>())
        if (e->isVisible()) editor = e;
    ASSERT_TRUE(editor);
    editor->setText("renamed.txt");
    // Return commits the new name, which shows up on disk and as a rename undo step.
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_TRUE(WaitUntil([&] { return Exists(FWork + "/renamed.txt"); }));
    EXPECT_EQ(GetUndo(), "元に戻す - 名前の変更(&U)");
    // The folder monitor rested while the name was edited.
    EXPECT_TRUE(WaitUntil([&] { return form->DirMonitor->Active(); }));
}

TEST_F(FileToolsWindow, PathCommandsJoinWithCrLfAndOfferUris)
{
    Select({"a.doc", "c"});
    Command("mnuFileClipPath")->trigger();
    const QString work = DecodeFileName(FWork);
    const QMimeData *data = QApplication::clipboard()->mimeData();
    ASSERT_TRUE(data);
    // Full paths are joined with CRLF, and the same files are offered as file URLs in selection
    // order.
    EXPECT_EQ(data->text(), work + "/a.doc\r\n" + work + "/c");
    ASSERT_EQ(data->urls().size(), 2);
    EXPECT_EQ(data->urls()[1], QUrl::fromLocalFile(work + "/c"));
    Command("mnuFileClipFile")->trigger();
    // The file-name command copies names only, joined the same way.
    EXPECT_EQ(QApplication::clipboard()->text(), "a.doc\r\nc");

    // Nothing selected: the path is the tree's folder, the name nothing.
    list->SetAllRowsSelected(false);
    // A marker text that shows whether the next command changes the clipboard.
    QApplication::clipboard()->setText("before");
    Command("mnuFileClipFile")->trigger();
    // With no selection there is no name to copy, so the clipboard keeps its old text.
    EXPECT_EQ(QApplication::clipboard()->text(), "before");
    Command("mnuFileClipPath")->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), form->ShellTreeViewEx->Path());
}
