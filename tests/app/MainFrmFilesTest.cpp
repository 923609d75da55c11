// The main window's file commands: the actions' enabled rules, undo of an
// in-place rename and of a new folder, what follows each command of the
// merged context menu, and closing the window while a copy runs.

#include "common/FileTree.h"
#include "common/PrivateHome.h"
#include "common/TestWait.h"

#include "app/MainFrm.h"
#include "app/MainMenu.h"
#include "common/MsgBoxCatcher.h"
#include "shell/FileOperation.h"
#include "shell/ShellFileItem.h"
#include "shell/ShellFolderItem.h"
#include "shell/ui/FileJobRunner.h"
#include "shell/ui/ShellActions.h"
#include "shell/ui/ShellClipboard.h"
#include "shell/ui/ShellListViewEx.h"
#include "shell/ui/ShellPopupMenu.h"
#include "shell/ui/ShellTreeViewEx.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QTest>
#include <QTimer>

#include <memory>

// Each test runs in a private home (`FRoot`) holding `work`, with `sub`, `a.txt` and `b.txt`, plus
// an empty `base` used as the form's base directory. The form opens on `work` once the undo record
// has been cleared, and setup waits until its three entries are listed. Paths are kept as bytes
// and go through `DecodeFileName` wherever the form or the list takes a `QString`. The message-box
// catcher answers boxes, with `FBoxAnswer` choosing the reply.
class MainFormFiles : public PrivateHomeTest
{
protected:
    void SetUp() override
    {
        PrivateHomeTest::SetUp();
        FWork = FRoot + "/work";
        ::mkdir(FWork.constData(), 0755);
        ::mkdir((FWork + "/sub").constData(), 0755);
        ::mkdir((FRoot + "/base").constData(), 0755);
        WriteBytes(FWork + "/a.txt", "alpha");
        WriteBytes(FWork + "/b.txt", "beta");
        // Clearing before the form opens means an undo record left by another test cannot show up
        // in the Edit menu.
        ClearUndo();
        form = std::make_unique<TMainForm>(DecodeFileName(FRoot + "/base/"), QStringList{DecodeFileName(FWork)});
        form->show();
        form->activateWindow();
        QTest::qWaitForWindowActive(form.get());
        list = form->ShellListViewEx;
        tree = form->ShellTreeViewEx;
        // The listing is asynchronous, so setup waits for the path and the count of three:
        // `a.txt`, `b.txt` and `sub`.
        ASSERT_TRUE(
            WaitUntil([&] { return !list->IsBusy() && list->Path() == DecodeFileName(FWork) && Count() == 3; }));
    }
    void TearDown() override
    {
        // The form goes first. Then the clipboard, which tests fill with files or text, and the
        // undo record are cleared before the private home is torn down.
        form.reset();
        QApplication::clipboard()->clear();
        ClearUndo();
        PrivateHomeTest::TearDown();
    }
    int Count() const { return list->FileList()->Count(); }
    // This is a linear search by caption that returns -1 when no row matches. The delete case
    // relies on that value.
    int RowOf(const QString &caption) const
    {
        for (int row = 0; row < Count(); ++row)
            if (list->FileList()->FileItem(row)->Caption() == caption) return row;
        return -1;
    }
    // Only the named row ends up selected and focused, so the commands act on that one item. A
    // missing caption fails the test at once.
    void Select(const QString &caption)
    {
        const int row = RowOf(caption);
        ASSERT_GE(row, 0) << caption.toStdString();
        list->SetAllRowsSelected(false);
        list->SetRowSelected(row, true);
        list->SetFocusedRow(row);
    }
    QAction *Action(const char *name) const { return form->MainMenu()->FindAction(QString::fromLatin1(name)); }
    QAction *Command(const char *name) const { return form->FindCommand(QString::fromLatin1(name)); }
    // This waits until the list is idle and holds exactly `count` rows, for example 4 after a
    // paste into three entries.
    bool Refilled(int count)
    {
        return WaitUntil([&] { return !list->IsBusy() && Count() == count; });
    }
    TShellPopupMenu *PopupMenu() const { return qobject_cast<TShellPopupMenu *>(list->ShellPopupMenu()); }
    // The merged menu chooses the command of that result code.
    void ChooseCode(int code)
    {
        // The chooser replaces the user's pick in the merged menu. It returns the action whose
        // data equals `code`, or null when none matches.
        PopupMenu()->Chooser = [code](QMenu *menu) -> QAction * {
            for (QAction *a : menu->actions())
                if (a->data().toInt() == code) return a;
            return nullptr;
        };
    }
    TShellTreeNode *TreeNode(const QByteArray &path)
    {
        // The item id is freed right after the lookup. `FindNode` can come back empty, so callers
        // check the node before using it.
        PItemIDList id = PathToItemID(DecodeFileName(path));
        TShellTreeNode *node = tree->FindNode(id);
        FreeItemID(id);
        return node;
    }
    // Ends an in-place edit of the view without renaming.
    static void Escape(QWidget *view)
    {
        // Every visible line editor gets Escape, which ends the edit without renaming.
        for (QLineEdit *editor : view->findChildren<QLineEdit *>())
            if (editor->isVisible()) QTest::keyClick(editor, Qt::Key_Escape);
    }
    void UndoFromEditMenu()
    {
        QMenu *edit = form->MainMenu()->FindMenu(QStringLiteral("mnuEdit"));
        // Emitting `aboutToShow` updates the Edit menu's commands. Without it, the undo command's
        // enabled state would not reflect the latest operation.
        Q_EMIT edit->aboutToShow();
        QAction *undo = Command("mnuEditUndo");
        ASSERT_TRUE(undo->isEnabled());
        undo->trigger();
    }

    QByteArray FWork;
    TMsgBoxCatcher boxes; // answers the message boxes
    QStringList &FBoxes = boxes.texts;
    QMessageBox::StandardButton &FBoxAnswer = boxes.answer;
    std::unique_ptr<TMainForm> form;
    TShellListViewEx *list = nullptr;
    TShellTreeViewEx *tree = nullptr;
};

TEST_F(MainFormFiles, ActionsFollowSelectionClipboardFolderAndEditing)
{
    // These actions need a selection, and with none each one is disabled.
    const char *selectionActions[] = {"ShellFileCut1", "ShellFileCopy1", "ShellFileDelete1", "ShellFileProperty1"};
    list->SetAllRowsSelected(false);
    for (const char *name : selectionActions) EXPECT_FALSE(Action(name)->isEnabled()) << name;
    EXPECT_FALSE(Command("mnuEditCut")->isEnabled());
    Select("a.txt");
    for (const char *name : selectionActions) EXPECT_TRUE(Action(name)->isEnabled()) << name;
    EXPECT_TRUE(Command("mnuEditCopy")->isEnabled());
    EXPECT_EQ(Command("mnuEditCut")->statusTip(), "選択されたオブジェクトを削除し、クリップボードにコピーします。");
    EXPECT_EQ(Command("mnuEditCut")->toolTip(), "切り取り");

    // Paste wants files on the clipboard, not text.
    QApplication::clipboard()->setText("just text");
    EXPECT_FALSE(Action("ShellFilePaste1")->isEnabled());
    EXPECT_FALSE(Command("mnuEditPaste")->isEnabled());
    Command("mnuEditCopy")->trigger();
    EXPECT_TRUE(ClipboardHasFiles());
    EXPECT_TRUE(Action("ShellFilePaste1")->isEnabled());
    EXPECT_TRUE(Command("mnuEditPaste")->isEnabled());
    // Pasting into the same folder makes a numbered copy, `a (2).txt`, with the same bytes, and
    // the list refills to four rows.
    Command("mnuEditPaste")->trigger();
    EXPECT_EQ(ReadBytes(FWork + "/a (2).txt"), "alpha");
    ASSERT_TRUE(Refilled(4));

    // No deleting while a name is being edited.
    Select("b.txt");
    // Editing a name disables Delete but leaves Copy enabled. Escape restores Delete.
    ASSERT_TRUE(list->EditFocused());
    EXPECT_TRUE(list->IsEditing());
    EXPECT_FALSE(Action("ShellFileDelete1")->isEnabled());
    EXPECT_TRUE(Action("ShellFileCopy1")->isEnabled());
    Escape(list);
    EXPECT_FALSE(list->IsEditing());
    EXPECT_TRUE(Action("ShellFileDelete1")->isEnabled());

    // The view styles are checked by the list's style; switching goes round.
    Action("ReportIcon1")->trigger();
    EXPECT_TRUE(Command("mnuShowDetail")->isChecked());
    EXPECT_FALSE(Command("mnuShowLargeIcon")->isChecked());
    Action("SwitchViewStyle1")->trigger();
    EXPECT_EQ(list->ViewStyle(), vsIcon);
    EXPECT_TRUE(Action("LargeIcon1")->isChecked());
    EXPECT_FALSE(Action("ReportIcon1")->isChecked());

    // A folder without a path: only the name sort, no paste.
    form->ShowFolder("ごみ箱");
    ASSERT_TRUE(WaitUntil([&] { return !list->IsBusy() && list->FileList()->FolderType() == itBitBucket; }));
    EXPECT_TRUE(Action("ShellFileSortByName1")->isEnabled());
    for (const char *name :
         {"ShellFileSortBySize1", "ShellFileSortByType1", "ShellFileSortByLastWrite1", "ShellFilePaste1"})
        EXPECT_FALSE(Action(name)->isEnabled()) << name;
}

TEST_F(MainFormFiles, RenameAndNewFolderAreUndone)
{
    // An in-place rename in the list.
    const int row = RowOf("a.txt");
    // An in-place rename records an undo entry. Undoing it restores `a.txt` and leaves the undo
    // record empty.
    ASSERT_TRUE(list->RenameRow(row, "renamed.txt"));
    EXPECT_TRUE(Exists(FWork + "/renamed.txt"));
    EXPECT_EQ(GetUndo(), "元に戻す - 名前の変更(&U)");
    UndoFromEditMenu();
    EXPECT_TRUE(Exists(FWork + "/a.txt"));
    EXPECT_FALSE(Exists(FWork + "/renamed.txt"));
    EXPECT_TRUE(GetUndo().isEmpty());

    // An in-place rename in the tree.
    TShellTreeNode *sub = TreeNode(FWork + "/sub");
    ASSERT_TRUE(sub && sub->IsValid() && sub->Data()->PathBytes() == FWork + "/sub");
    // A rename in the tree is undone the same way, and the list, still on `work`, refills to its
    // three rows.
    ASSERT_TRUE(tree->RenameNode(sub, "sub2"));
    EXPECT_TRUE(Exists(FWork + "/sub2"));
    EXPECT_EQ(GetUndo(), "元に戻す - 名前の変更(&U)");
    UndoFromEditMenu();
    EXPECT_TRUE(Exists(FWork + "/sub"));
    EXPECT_FALSE(Exists(FWork + "/sub2"));
    ASSERT_TRUE(Refilled(3));

    // New folders: numbered, selected and put into renaming; undo sends
    // the last one to the trash.
    Command("mnuFileCreateDir")->trigger();
    EXPECT_TRUE(Exists(FWork + "/新しいフォルダ"));
    ASSERT_TRUE(WaitUntil([&] { return list->IsEditing(); }));
    EXPECT_EQ(list->SelCount(), 1);
    EXPECT_EQ(list->FocusedRow(), RowOf("新しいフォルダ"));
    Escape(list);
    Command("mnuFileCreateDir")->trigger();
    EXPECT_TRUE(Exists(FWork + "/新しいフォルダ（1）"));
    ASSERT_TRUE(WaitUntil([&] { return list->IsEditing(); }));
    Escape(list);
    EXPECT_EQ(GetUndo(), "元に戻す - 新規作成(&U)");
    // Undo of a new folder moves only the last one into the private home's trash. The first stays,
    // so the list holds four rows.
    UndoFromEditMenu();
    EXPECT_FALSE(Exists(FWork + "/新しいフォルダ（1）"));
    EXPECT_TRUE(Exists(FRoot + "/.local/share/Trash/files/新しいフォルダ（1）"));
    EXPECT_TRUE(Exists(FWork + "/新しいフォルダ"));
    EXPECT_TRUE(Refilled(4));
}

TEST_F(MainFormFiles, WhatFollowsTheMergedMenusCommands)
{
    // The file list: each result code and what the list does after it.
    struct Case
    {
        int code;
        const char *item;
        std::function<void()> check;
    };
    // The cases share the folder in order: the link adds a fourth row, then `b.txt` is cut and
    // deleted. That leaves three rows, `a.txt`, the link and `sub`.
    const Case cases[] = {
        {scLink, "a.txt", [&] { EXPECT_TRUE(Refilled(4)) << "refilled with the new link"; }},
        {scRename, "a.txt",
         [&] {
             EXPECT_TRUE(list->IsEditing());
             Escape(list);
         }},
        {scCut, "b.txt", [&] { EXPECT_TRUE(CutPathsOnClipboard().contains(FWork + "/b.txt")); }},
        {scDelete, "b.txt",
         [&] {
             // The row goes at once, without a refill.
             EXPECT_FALSE(list->IsBusy());
             EXPECT_EQ(Count(), 3);
             EXPECT_EQ(RowOf("b.txt"), -1);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.code);
        Select(QString::fromLatin1(c.item));
        ChooseCode(c.code);
        // With the chooser set, showing the popup runs the chosen command straight away, so the
        // check can follow directly.
        list->ShowPopupMenu(list->mapToGlobal(QPoint(5, 5)));
        c.check();
    }
    EXPECT_FALSE(Exists(FWork + "/b.txt"));

    // The tree: cut ghosts the folder, rename edits it, deleting the
    // folder shown puts its parent in its place.
    TShellTreeNode *sub = TreeNode(FWork + "/sub");
    ASSERT_TRUE(sub && sub->Data()->PathBytes() == FWork + "/sub");
    auto popup = [&](int code) {
        ChooseCode(code);
        tree->scrollToItem(sub);
        // The menu is requested at the node's centre. Scrolling to the node first keeps that
        // rectangle inside the view.
        Q_EMIT tree->customContextMenuRequested(tree->visualItemRect(sub).center());
    };
    popup(scCut);
    // The folder is drawn ghosted only while the cut is on the clipboard; replacing it with text
    // ends that.
    EXPECT_TRUE(form->IsTreeNodeGhosted(sub));
    QApplication::clipboard()->setText("other");
    EXPECT_FALSE(form->IsTreeNodeGhosted(sub));
    popup(scRename);
    EXPECT_TRUE(tree->IsEditing());
    Escape(tree);
    tree->SelectNode(sub);
    ASSERT_TRUE(WaitUntil([&] { return !list->IsBusy() && list->Path() == DecodeFileName(FWork + "/sub"); }));
    // The parent's key is taken before the delete, because `sub` is gone afterwards. Deleting the
    // folder being shown selects the parent, and the list returns to `work`.
    const quint64 parentKey = sub->ParentNode()->Key();
    popup(scDelete);
    EXPECT_FALSE(Exists(FWork + "/sub"));
    ASSERT_TRUE(tree->Selected());
    EXPECT_EQ(tree->Selected()->Key(), parentKey);
    EXPECT_TRUE(WaitUntil([&] { return !list->IsBusy() && list->Path() == DecodeFileName(FWork); }));
}

TEST_F(MainFormFiles, ClosingDuringACopyAsksAndCancelsWithoutAPartialFile)
{
    const QByteArray dst = FRoot + "/dst";
    ::mkdir(dst.constData(), 0755);
    // The 64 MiB file makes the copy last long enough to be caught while writing. If it ends
    // first, the test is skipped.
    const QByteArray big(64 << 20, 'q');
    WriteBytes(FWork + "/big", big);

    // While the copy writes the file, the user closes the window: first
    // keeping it, then cancelling the copy.
    bool sawCopy = false, keptOpen = false, closed = false;
    QTimer poll;
    poll.setInterval(1);
    // The 1 ms timer fires while `FileOperation` is still running. Once the copy is writing into
    // `dst`, it tries to close twice: No keeps the window open, and Yes cancels the copy and
    // closes.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!FileJobsRunning() || !WritingInto(dst)) return;
        poll.stop();
        sawCopy = true;
        FBoxAnswer = QMessageBox::No;
        keptOpen = !form->close();
        FBoxAnswer = QMessageBox::Yes;
        closed = form->close();
    });
    poll.start();
    form->FileOperation({DecodeFileName(FWork + "/big")}, DecodeFileName(dst), false);
    poll.stop();
    if (!sawCopy) GTEST_SKIP() << "the copy ended before the window could be closed";
    EXPECT_TRUE(keptOpen);
    EXPECT_TRUE(closed);
    // Both attempts show the same question, with its CRLF turned into LF the way the catcher
    // records it.
    const QString question = TMainForm::FileJobsRunningText().replace("\r\n", "\n");
    EXPECT_EQ(FBoxes, QStringList({question, question}));
    EXPECT_TRUE(form->m_bDestroy);
    EXPECT_FALSE(FileJobsRunning());
    // A cancelled copy leaves neither the target nor any temporary file in `dst`, and the source
    // is unchanged.
    EXPECT_FALSE(Exists(dst + "/big"));
    EXPECT_TRUE(TempLeftovers(dst).isEmpty());
    EXPECT_EQ(ReadBytes(FWork + "/big"), big);
}
