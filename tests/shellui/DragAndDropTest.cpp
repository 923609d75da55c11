// Dragging out of the file list and the folder tree (the threshold, the
// buttons, the right-press menu that waits for the release), the tree's
// file commands and cut look, and drops onto the list and the address combo
// box arriving through the file-operation engine.

#include "common/DropEvents.h"
#include "common/PrivateHome.h"
#include "common/TestWait.h"

#include "shell/ShellDragData.h"
#include "shell/ShellIDList.h"
#include "shell/ui/ShellClipboard.h"
#include "shell/ui/ShellComboBoxEx.h"
#include "shell/ui/ShellDrop.h"
#include "shell/ui/ShellListModel.h"
#include "shell/ui/ShellListViewEx.h"
#include "shell/ui/ShellPopupMenu.h"
#include "shell/ui/ShellTreeViewEx.h"
#include "util/PathText.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

namespace {

// sendEvent delivers synchronously, so the widget has handled the event when this returns. The
// global position is mapped from the same local point so both coordinates agree.
void Mouse(QWidget *w, QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons buttons, QPoint at)
{
    QMouseEvent e(type, QPointF(at), QPointF(w->mapToGlobal(at)), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

// A press with the button, a move by delta with the buttons still held (or
// not), and the release.
void PressMoveRelease(QWidget *w, QPoint at, Qt::MouseButton button, QPoint delta, bool held = true)
{
    Mouse(w, QEvent::MouseButtonPress, button, button, at);
    // A move event carries Qt::NoButton as its own button; whether a button is held shows only in
    // the buttons mask.
    Mouse(w, QEvent::MouseMove, Qt::NoButton, held ? Qt::MouseButtons(button) : Qt::NoButton, at + delta);
    Mouse(w, QEvent::MouseButtonRelease, button, Qt::NoButton, at + delta);
}

// Fixture under a private home: src holds a.txt and b.txt with four bytes each, and dst starts
// empty.
struct DragAndDropTest : PrivateHomeTest
{
    QByteArray FSrc, FDst;

    void SetUp() override
    {
        PrivateHomeTest::SetUp();
        FSrc = FRoot + "/src";
        FDst = FRoot + "/dst";
        ::mkdir(FSrc, 0755);
        ::mkdir(FDst, 0755);
        Write(FSrc + "/a.txt");
        Write(FSrc + "/b.txt");
    }
    void TearDown() override
    {
        // Clears the clipboard so files cut or copied in one test cannot affect the next.
        QApplication::clipboard()->clear();
        PrivateHomeTest::TearDown();
    }
    static void Write(const QByteArray &path)
    {
        const int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // These ASSERTs sit in a void helper, so a failure returns only from Write and the calling
        // test goes on.
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, "data", 4), 4);
        ::close(fd);
    }
    static bool Exists(const QByteArray &path)
    {
        struct stat st;
        // lstat does not follow links, so a dangling link still counts as existing.
        return ::lstat(path, &st) == 0;
    }
    // The drag data of files of the source folder, as this program makes it.
    std::unique_ptr<QMimeData> DragOf(const QList<QByteArray> &names, Qt::MouseButton button)
    {
        TShellIDList2 list;
        // The list's parent is the source folder, and each child is the last item of that file's
        // full ID. The full ID is freed once its last item has been copied into the list, which
        // owns the copy.
        PItemIDList parent = PathToItemID(DecodeFileName(FSrc));
        list.SetParentID(parent);
        for (const QByteArray &n : names) {
            PItemIDList full = PathToItemID(DecodeFileName(FSrc + '/' + n));
            list.AddOwned(CopyLastItemID(full));
            FreeItemID(full);
        }
        std::unique_ptr<QMimeData> data(MakeDragData(list));
        // This marker makes the drop treat the drag as a right-button one, which the list answers
        // with a menu instead of acting at once.
        if (button == Qt::RightButton) data->setData(kRightDragMime, "1");
        return data;
    }
};

TEST_F(DragAndDropTest, ListDragsStartPastFivePixelsWithEitherButtonAndTheRightMenuWaits)
{
    TShellListViewEx view;
    view.resize(500, 300);
    view.show();
    view.SetPath(DecodeFileName(FSrc));
    // Waits for both files to be listed so that row 0 exists before its rectangle is taken.
    ASSERT_TRUE(WaitUntil([&] { return !view.IsBusy() && view.FileList()->Count() == 2; }));
    QAbstractItemView *items = view.ItemView();
    QWidget *viewport = items->viewport();
    const QPoint onRow = items->visualRect(view.Model()->index(0, 0)).center();

    std::vector<Qt::MouseButton> begun;
    // Records the button of every drag that begins. begun is cleared before each case, so each
    // case expects exactly one entry or none.
    QObject::connect(&view, &TShellListViewEx::OnShBeginDrag, [&](QObject *, Qt::MouseButton button, bool &canDrag) {
        begun.push_back(button);
        canDrag = false; // no real drag loop here
    });
    int menus = 0;
    QObject::connect(&view, &TShellListViewEx::popupRequested, [&](QPoint) { ++menus; });

    // A drag starts only when one axis moves more than 5 pixels: (5,0), (-5,5) and (5,-5) stay
    // put, while (6,0) and (0,-6) start. Without the button held, even (20,0) starts nothing.
    const struct
    {
        Qt::MouseButton button;
        QPoint delta;
        bool held, starts;
    } cases[] = {
        {Qt::LeftButton, {5, 0}, true, false},   {Qt::LeftButton, {6, 0}, true, true},
        {Qt::LeftButton, {-5, 5}, true, false},  {Qt::LeftButton, {0, -6}, true, true},
        {Qt::RightButton, {5, -5}, true, false}, {Qt::RightButton, {6, 0}, true, true},
        {Qt::LeftButton, {20, 0}, false, false}, // released elsewhere first
    };
    for (const auto &c : cases) {
        begun.clear();
        PressMoveRelease(viewport, onRow, c.button, c.delta, c.held);
        EXPECT_EQ(begun, c.starts ? std::vector<Qt::MouseButton>{c.button} : std::vector<Qt::MouseButton>{})
            << c.button << ' ' << c.delta.x() << ',' << c.delta.y();
    }

    // The menu of a right press on a row opens on the release, and not at
    // all when a drag started instead.
    RunEventsFor(50);
    // Requests left pending by the right-button cases above are flushed first and then not
    // counted.
    menus = 0;
    auto rightPress = [&](QPoint delta) {
        Mouse(viewport, QEvent::MouseButtonPress, Qt::RightButton, Qt::RightButton, onRow);
        // The context-menu event arrives between press and release, as the platform sends it. The
        // view must hold it back until the release.
        QContextMenuEvent menu(QContextMenuEvent::Mouse, onRow, viewport->mapToGlobal(onRow));
        QApplication::sendEvent(viewport, &menu);
        Mouse(viewport, QEvent::MouseMove, Qt::NoButton, Qt::RightButton, onRow + delta);
        RunEventsFor(30);
        EXPECT_EQ(menus, 0) << "the menu opened on the press";
        Mouse(viewport, QEvent::MouseButtonRelease, Qt::RightButton, Qt::NoButton, onRow + delta);
        RunEventsFor(30);
    };
    // A (2,2) move stays under the threshold, so the release opens one menu. A (0,9) move passes
    // it (9 > 5), so a drag begins instead and no menu opens.
    rightPress({2, 2});
    EXPECT_EQ(menus, 1);
    menus = 0;
    rightPress({0, 9});
    EXPECT_EQ(menus, 0);
}

TEST_F(DragAndDropTest, TreeDragsPassTheThresholdAndCarryTheirButton)
{
    ::mkdir(FSrc + "/sub", 0755);
    TShellTreeViewEx tree;
    tree.resize(300, 400);
    tree.show();
    // Setting the path selects the sub node, so the press lands on a row whose node is known.
    tree.SetPath(DecodeFileName(FSrc + "/sub"));
    TShellTreeNode *sub = tree.Selected();
    ASSERT_TRUE(sub && sub->Data()->PathBytes() == FSrc + "/sub");
    QWidget *viewport = tree.viewport();
    const QPoint at = tree.visualItemRect(sub).center();
    QList<std::pair<TShellTreeNode *, Qt::MouseButton>> begun;
    QObject::connect(&tree, &TShellTreeViewEx::beginDrag, [&](TShellTreeNode *node, Qt::MouseButton button) {
        begun.append({node, button});
    });
    int menus = 0;
    QObject::connect(&tree, &TShellTreeViewEx::popupRequested, [&](TShellTreeNode *, QPoint) { ++menus; });

    // (5,5) and (-5,0) stay within 5 pixels on each axis, so no drag starts. (0,6) and (6,0) pass
    // the threshold with either button, and each drag reports the pressed node and its button.
    PressMoveRelease(viewport, at, Qt::LeftButton, {5, 5});
    PressMoveRelease(viewport, at, Qt::RightButton, {-5, 0});
    EXPECT_TRUE(begun.isEmpty());
    PressMoveRelease(viewport, at, Qt::LeftButton, {0, 6});
    PressMoveRelease(viewport, at, Qt::RightButton, {6, 0});
    ASSERT_EQ(begun.size(), 2);
    EXPECT_EQ(begun[0], std::make_pair(sub, Qt::LeftButton));
    EXPECT_EQ(begun[1], std::make_pair(sub, Qt::RightButton));

    // A right drag takes the place of the press's menu.
    Mouse(viewport, QEvent::MouseButtonPress, Qt::RightButton, Qt::RightButton, at);
    // The menu event comes after the press. The 8-pixel move then starts a third drag, and the
    // held-back menu never opens.
    QContextMenuEvent menu(QContextMenuEvent::Mouse, at, viewport->mapToGlobal(at));
    QApplication::sendEvent(viewport, &menu);
    Mouse(viewport, QEvent::MouseMove, Qt::NoButton, Qt::RightButton, at + QPoint(0, 8));
    Mouse(viewport, QEvent::MouseButtonRelease, Qt::RightButton, Qt::NoButton, at + QPoint(0, 8));
    EXPECT_EQ(menus, 0);
    EXPECT_EQ(begun.size(), 3);
}

TEST_F(DragAndDropTest, TreeCommandsActOnTheSelectedFolderAndCutFoldersLookGhosted)
{
    ::mkdir(FSrc + "/sub", 0755);
    TShellTreeViewEx tree;
    tree.show();
    tree.SetPath(DecodeFileName(FSrc + "/sub"));
    TShellTreeNode *sub = tree.Selected();
    ASSERT_TRUE(sub);

    // IsCut reads the clipboard, so once plain text replaces the cut data, the folder no longer
    // looks cut and paste has no files to take.
    EXPECT_TRUE(tree.InvokeCommand(icCut));
    EXPECT_TRUE(tree.IsCut(sub));
    EXPECT_FALSE(tree.IsCut(sub->ParentNode()));
    QApplication::clipboard()->setText("something else");
    EXPECT_FALSE(tree.IsCut(sub));
    EXPECT_FALSE(tree.InvokeCommand(icPaste)) << "text is no files";

    // Paste goes into the selected folder through the engine.
    TShellIDList2 copied;
    // Puts a.txt on the clipboard as a copy. The source then stays in place while the paste
    // creates sub/a.txt.
    copied.SetParentID(PathToItemID(DecodeFileName(FSrc)));
    PItemIDList a = PathToItemID(DecodeFileName(FSrc + "/a.txt"));
    copied.AddOwned(CopyLastItemID(a));
    FreeItemID(a);
    SetClipboardFiles(copied, false);
    EXPECT_TRUE(tree.InvokeCommand(icPaste));
    EXPECT_TRUE(Exists(FSrc + "/sub/a.txt"));
    EXPECT_TRUE(Exists(FSrc + "/a.txt"));

    // The desktop takes nothing but a paste, into its directory.
    tree.SelectNode(tree.RootNode());
    // The root node is the desktop: cut and delete are refused, and paste goes into
    // DesktopPathBytes().
    EXPECT_FALSE(tree.InvokeCommand(icCut));
    EXPECT_FALSE(tree.InvokeCommand(icDelete));
    EXPECT_TRUE(tree.InvokeCommand(icPaste));
    EXPECT_TRUE(Exists(DesktopPathBytes() + "/a.txt"));
}

TEST_F(DragAndDropTest, RightButtonDragsAskBeforeTheListTakesThem)
{
    TShellListViewEx view;
    view.resize(500, 300);
    view.show();
    view.SetPath(DecodeFileName(FDst));
    // dst is empty, so only the end of loading is awaited.
    ASSERT_TRUE(WaitUntil([&] { return !view.IsBusy(); }));
    QWidget *viewport = view.ItemView()->viewport();
    // The centre of the 500x300 view lies on no row, so the drop targets the view's own folder.
    const QPoint empty(250, 150);

    // Cancelled: nothing happens. The menu offers what the desktop offers.
    QStringList texts;
    // An empty answer cancels the menu. texts collects its entries so they can be compared with
    // the desktop's four.
    AnswerNextMenu(QString(), &texts);
    EXPECT_FALSE(DropAt(viewport, empty, DragOf({"a.txt"}, Qt::RightButton).get()));
    EXPECT_EQ(texts,
              (QStringList{"ここにコピー(&C)", "ここに移動(&M)", "ここにショートカットを作成(&S)", "キャンセル"}));
    // Lets any queued operation run, so the missing file proves that nothing was done.
    RunEventsFor(50);
    EXPECT_FALSE(Exists(FDst + "/a.txt"));

    // Chosen: a copy, although the same file system would move by default.
    texts.clear();
    AnswerNextMenu("ここにコピー", &texts);
    EXPECT_TRUE(DropAt(viewport, empty, DragOf({"a.txt", "b.txt"}, Qt::RightButton).get()));
    // The drop returns at once while the engine copies later, hence the wait.
    EXPECT_TRUE(WaitUntil([&] { return Exists(FDst + "/a.txt") && Exists(FDst + "/b.txt"); }));
    EXPECT_TRUE(Exists(FSrc + "/a.txt"));

    // A left drag asks nothing and moves.
    Write(FSrc + "/c.txt");
    EXPECT_TRUE(DropAt(viewport, empty, DragOf({"c.txt"}, Qt::LeftButton).get(), Qt::ShiftModifier));
    // The move is known to be done only once the source has gone.
    EXPECT_TRUE(WaitUntil([&] { return !Exists(FSrc + "/c.txt"); }));
    EXPECT_TRUE(Exists(FDst + "/c.txt"));
}

TEST_F(DragAndDropTest, FilesDroppedOnTheComboBoxGoToItsFolder)
{
    TShellComboBoxEx combo;
    combo.InitData();
    combo.show();
    combo.SetPath(DecodeFileName(FDst));
    // DropFolder gives the path bytes of the combo box's current folder.
    ASSERT_EQ(combo.DropFolder(), FDst);
    const QPoint at = combo.rect().center();

    bool veto = true;
    // While veto is true the handler clears defaultAction, the default drop is suppressed and
    // DropAt reports false.
    QObject::connect(&combo, &TShellComboBoxEx::OnShDragDrop,
                     [&](QObject *, const QMimeData *, TShellComboItem *, Qt::KeyboardModifiers, int, int,
                         bool &defaultAction) { defaultAction = !veto; });
    EXPECT_FALSE(DropAt(&combo, at, DragOf({"a.txt"}, Qt::LeftButton).get(), Qt::ControlModifier));
    RunEventsFor(50);
    EXPECT_FALSE(Exists(FDst + "/a.txt"));
    veto = false;
    EXPECT_TRUE(DropAt(&combo, at, DragOf({"a.txt"}, Qt::LeftButton).get(), Qt::ControlModifier));
    EXPECT_TRUE(WaitUntil([&] { return Exists(FDst + "/a.txt"); }));
    // With Control held the file is copied, so the source remains.
    EXPECT_TRUE(Exists(FSrc + "/a.txt"));

    // The desktop item takes drops into the desktop directory; text is no files.
    combo.setCurrentIndex(0);
    // Item 0 is the desktop, whose drops go to the desktop directory.
    EXPECT_EQ(combo.DropFolder(), DesktopPathBytes());
    QMimeData text;
    text.setText("hello");
    EXPECT_FALSE(DropAt(&combo, at, &text));
}

// The drag events of the list and the combo box: a refused enter keeps the
// files out until they leave; an accepted drag reports its moves and its
// leaving once.
template <class View, class Item>
void CheckDragEvents(View &view, QWidget *target, QPoint at, QMimeData *data, const QByteArray &landed)
{
    // accept is read by the enter handler each time. The first drop is refused; the later ones are
    // accepted.
    bool accept = false;
    int enters = 0, overs = 0, leaves = 0;
    QObject::connect(&view, &View::OnShDragEnter,
                     [&](QObject *sender, const QMimeData *d, Qt::KeyboardModifiers, int, int, bool &a) {
                         EXPECT_EQ(sender, &view);
                         EXPECT_EQ(d, data);
                         ++enters;
                         a = accept;
                     });
    QObject::connect(&view, &View::OnShDragOver, [&](QObject *, Item *, Qt::KeyboardModifiers, int, int) { ++overs; });
    QObject::connect(&view, &View::OnShDragLeave, [&](QObject *) { ++leaves; });

    // A refused enter means the drop fails, no move reports arrive and nothing lands.
    EXPECT_FALSE(DropAt(target, at, data, Qt::ControlModifier));
    RunEventsFor(50);
    EXPECT_FALSE(::access(landed, F_OK) == 0) << "a refused drag drops nothing";
    EXPECT_EQ(enters, 1);
    EXPECT_EQ(overs, 0);

    accept = true;
    const Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction;
    // Sends enter, move and leave by hand to check that an accepted drag reports its moves and
    // exactly one leave.
    QDragEnterEvent enter(at, offered, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    QDragMoveEvent move(at, offered, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &move);
    EXPECT_TRUE(move.isAccepted());
    QDragLeaveEvent leave;
    QApplication::sendEvent(target, &leave);
    EXPECT_EQ(enters, 2);
    EXPECT_GE(overs, 1);
    EXPECT_EQ(leaves, 1);

    // The accepted drop lands the file. Dropping ends the drag without a leave, so leaves stays at
    // 1.
    EXPECT_TRUE(DropAt(target, at, data, Qt::ControlModifier));
    EXPECT_TRUE(WaitUntil([&] { return ::access(landed, F_OK) == 0; }));
    EXPECT_EQ(leaves, 1) << "a drop is no leave";
}

TEST_F(DragAndDropTest, DragEventsLetTheOwnerRefuseFilesOnListAndComboBox)
{
    {
        TShellListViewEx view;
        view.resize(500, 300);
        view.show();
        view.SetPath(DecodeFileName(FDst));
        ASSERT_TRUE(WaitUntil([&] { return !view.IsBusy(); }));
        // data must outlive the check because the enter handler compares the delivered pointer
        // with it.
        auto data = DragOf({"a.txt"}, Qt::LeftButton);
        CheckDragEvents<TShellListViewEx, TShellFileItem>(view, view.ItemView()->viewport(), QPoint(250, 150),
                                                          data.get(), FDst + "/a.txt");
    }
    ::mkdir(FRoot + "/dst2", 0755);
    TShellComboBoxEx combo;
    combo.InitData();
    combo.show();
    combo.SetPath(DecodeFileName(FRoot + "/dst2"));
    auto data = DragOf({"b.txt"}, Qt::LeftButton);
    // The combo box gets its own folder and b.txt, so its landed path cannot already exist from
    // the list part.
    CheckDragEvents<TShellComboBoxEx, TShellComboItem>(combo, &combo, combo.rect().center(), data.get(),
                                                       FRoot + "/dst2/b.txt");
}

} // namespace
