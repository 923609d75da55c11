// File commands above the engine: the clipboard formats, paste, the merged
// context menu's result codes, the command preconditions, the runner's
// questions and the delete confirmation.

#include "common/FileTree.h"
#include "common/PrivateHome.h"

#include "common/MsgBoxCatcher.h"
#include "shell/ShellDragData.h"
#include "shell/ShellIDList.h"
#include "shell/ui/FileJobRunner.h"
#include "shell/ui/ShellClipboard.h"
#include "shell/ui/ShellDrop.h"
#include "shell/ui/ShellFileOperation.h"
#include "shell/ui/ShellPopupMenu.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>

#include <memory>

namespace {

// A selection of entries of one folder, as the file list hands it over.
struct Selection
{
    TShellIDList2 list;
    Selection(const QByteArray &folder, const QList<QByteArray> &names)
    {
        list.SetParentID(PathToItemID(DecodeFileName(folder)));
        for (const QByteArray &n : names) {
            PItemIDList full = PathToItemID(DecodeFileName(folder + '/' + n));
            list.AddOwned(CopyLastItemID(full));
            FreeItemID(full);
        }
    }
};

std::unique_ptr<QMimeData> Copied(const QMimeData *from)
{
    auto to = std::make_unique<QMimeData>();
    for (const QString &f : from->formats()) to->setData(f, from->data(f));
    return to;
}

} // namespace

class FileCommandsTest : public PrivateHomeTest
{
protected:
    void SetUp() override
    {
        PrivateHomeTest::SetUp();
        FSrc = FRoot + "/src";
        FDst = FRoot + "/dst";
        ::mkdir(FSrc.constData(), 0755);
        ::mkdir(FDst.constData(), 0755);
        WriteBytes(FSrc + "/a.txt", "alpha");
        WriteBytes(FSrc + "/b\xff.bin", "beta");
    }
    void TearDown() override
    {
        SetFileQuestionDialog({});
        QApplication::clipboard()->clear();
        PrivateHomeTest::TearDown();
    }
    QByteArray FSrc, FDst;
    TMsgBoxCatcher boxes; // answers the message boxes
    QStringList &FBoxes = boxes.texts;
    QMessageBox::StandardButton &FBoxAnswer = boxes.answer;
};

TEST_F(FileCommandsTest, ClipboardFormatsReadBackAndPaste)
{
    Selection s(FSrc, {"a.txt", "b\xff.bin"});
    for (const bool cut : {false, true}) {
        std::unique_ptr<QMimeData> data(MakeDragData(s.list, cut));
        const auto second = Copied(data.get());
        QList<QByteArray> paths;
        bool wasCut = !cut;
        ASSERT_TRUE(FilesOfMimeData(second.get(), paths, &wasCut));
        EXPECT_EQ(paths, (QList<QByteArray>{FSrc + "/a.txt", FSrc + "/b\xff.bin"}));
        EXPECT_EQ(wasCut, cut);
        // Without the ID list array (another file manager's data) the URI
        // list and its cut mark tell the same.
        second->removeFormat(QString::fromLatin1(kShellIDListArrayMime));
        ASSERT_TRUE(FilesOfMimeData(second.get(), paths, &wasCut));
        EXPECT_EQ(paths.size(), 2);
        EXPECT_EQ(wasCut, cut);
        EXPECT_TRUE(second->data(QString::fromLatin1(kGnomeCopiedFilesMime))
                        .startsWith(cut ? "cut\nfile://" : "copy\nfile://"));
    }

    // A plain URI list from any program pastes as a copy.
    auto plain = std::make_unique<QMimeData>();
    plain->setData(QStringLiteral("text/uri-list"), QByteArray("file://") + FSrc.toPercentEncoding("/") + "/a.txt\r\n");
    QApplication::clipboard()->setMimeData(plain.release());
    EXPECT_TRUE(ClipboardHasFiles());
    EXPECT_TRUE(PasteClipboardInto(DecodeFileName(FDst)));
    EXPECT_EQ(ReadBytes(FDst + "/a.txt"), "alpha");
    EXPECT_TRUE(Exists(FSrc + "/a.txt"));

    // Cut and paste moves, and empties the clipboard; the cut entries are
    // known for their ghosted look until then.
    SetClipboardFiles(s.list, true);
    EXPECT_TRUE(CutPathsOnClipboard().contains(FSrc + "/b\xff.bin"));
    SetFileQuestionDialog([](QWidget *, const TFileQuestion &) { return TFileAnswer::faKeepBoth; });
    EXPECT_TRUE(PasteClipboardInto(DecodeFileName(FDst)));
    EXPECT_FALSE(Exists(FSrc + "/b\xff.bin"));
    EXPECT_EQ(ReadBytes(FDst + "/b\xff.bin"), "beta");
    EXPECT_EQ(ReadBytes(FDst + "/a (2).txt"), "alpha"); // the conflict was answered "keep both"
    EXPECT_FALSE(ClipboardHasFiles());
    EXPECT_TRUE(CutPathsOnClipboard().isEmpty());

    // Text alone is no paste.
    QApplication::clipboard()->setText(QStringLiteral("/etc/passwd"));
    EXPECT_FALSE(ClipboardHasFiles());
    Selection folder(FRoot, {"dst"});
    EXPECT_FALSE(InvokeCommand(folder.list, nullptr, icPaste));
}

TEST_F(FileCommandsTest, PopupResultsAndPreconditions)
{
    Selection s(FSrc, {"a.txt"});
    TShellPopupMenu menu;
    QAction *own = menu.addAction(QStringLiteral("自分の項目"));
    int ownRuns = 0;
    QObject::connect(own, &QAction::triggered, [&] { ++ownRuns; });
    auto choose = [&](const QString &text) {
        menu.Chooser = [text](QMenu *m) -> QAction * {
            for (QAction *a : m->actions())
                if (a->text() == text) return a;
            return nullptr;
        };
        return menu.Popup(s.list, {});
    };
    menu.SetReadOnly(false);
    EXPECT_EQ(choose(QStringLiteral("名前の変更(&M)")), scRename);
    EXPECT_TRUE(Exists(FSrc + "/a.txt"));
    EXPECT_EQ(choose(QStringLiteral("自分の項目")), 1);
    EXPECT_EQ(ownRuns, 1);
    EXPECT_EQ(choose(QStringLiteral("コピー(&C)")), scCopy);
    EXPECT_TRUE(ClipboardHasFiles());
    EXPECT_EQ(choose(QStringLiteral("ショートカットの作成(&S)")), scLink);
    EXPECT_TRUE(Exists(FSrc + "/a (2).txt"));
    FBoxAnswer = QMessageBox::No;
    EXPECT_EQ(choose(QStringLiteral("削除(&D)")), 0); // declined: nothing happened
    EXPECT_TRUE(Exists(FSrc + "/a.txt"));
    FBoxAnswer = QMessageBox::Yes;
    EXPECT_EQ(choose(QStringLiteral("削除(&D)")), scDelete);
    EXPECT_FALSE(Exists(FSrc + "/a.txt"));
    EXPECT_TRUE(FBoxes.last().contains(QStringLiteral("ごみ箱")));
    EXPECT_EQ(GetUndo(), QStringLiteral("元に戻す - 削除(&U)"));
    EXPECT_TRUE(DoUndo());
    EXPECT_TRUE(Exists(FSrc + "/a.txt"));
    menu.OnShBeforPopup = [](QObject *, const TShellIDList &, QPoint, bool &allow) { allow = false; };
    EXPECT_EQ(choose(QStringLiteral("コピー(&C)")), 0);

    // An entry that cannot be deleted (ごみ箱 on the desktop) cannot be cut
    // or deleted either: nothing runs.
    TShellIDList2 trash;
    trash.SetParentID(SpecialFolderItemID(csidlDesktop));
    trash.AddOwned(MakeVirtualItemID(vfTrash));
    QApplication::clipboard()->clear();
    FBoxes.clear();
    EXPECT_FALSE(InvokeCommand(trash, nullptr, icCut));
    EXPECT_FALSE(ClipboardHasFiles());
    EXPECT_FALSE(InvokeCommand(trash, nullptr, icDelete));
    EXPECT_TRUE(FBoxes.isEmpty());
    EXPECT_EQ(CommandOffsetOf(icLink), 16);
    EXPECT_EQ(CommandOffsetOf(icCut), 24);
}

TEST_F(FileCommandsTest, ShellFileOperationFlagsAndConfirmation)
{
    const QStringList one{DecodeFileName(FSrc + "/a.txt")};
    // Conflicts go to the question; "rename on collision" answers them ahead.
    WriteBytes(FDst + "/a.txt", "old");
    int asked = 0;
    SetFileQuestionDialog([&](QWidget *, const TFileQuestion &q) {
        ++asked;
        EXPECT_EQ(q.kind, TFileQuestionKind::fqConflict);
        return TFileAnswer::faSkip;
    });
    EXPECT_TRUE(ShellCopyFiles(one, DecodeFileName(FDst) + u'/'));
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(ReadBytes(FDst + "/a.txt"), "old");
    EXPECT_TRUE(ShellCopyFiles(one, DecodeFileName(FDst), FOF_ALLOWUNDO | FOF_RENAMEONCOLLISION));
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(ReadBytes(FDst + "/a (2).txt"), "alpha");
    EXPECT_EQ(GetUndo(), QStringLiteral("元に戻す - コピー(&U)"));
    // Without FOF_ALLOWUNDO the journal keeps the previous operation.
    EXPECT_TRUE(ShellMoveFiles({DecodeFileName(FDst + "/a (2).txt")}, DecodeFileName(FSrc), FOF_SILENT));
    EXPECT_EQ(GetUndo(), QStringLiteral("元に戻す - コピー(&U)"));

    // Permanent deletion asks first; "no" deletes nothing.
    FBoxAnswer = QMessageBox::No;
    EXPECT_FALSE(ShellFileOperation(one, QString(), FO_DELETE, 0));
    EXPECT_TRUE(Exists(FSrc + "/a.txt"));
    EXPECT_TRUE(FBoxes.last().contains(QStringLiteral("完全に削除")));
    EXPECT_TRUE(ShellFileOperation(one, QString(), FO_DELETE, FOF_NOCONFIRMATION));
    EXPECT_FALSE(Exists(FSrc + "/a.txt"));
    EXPECT_FALSE(Exists(FRoot + "/.local/share/Trash/files/a.txt"));
}

TEST_F(FileCommandsTest, DropActionTable)
{
    const QList<QByteArray> sources{FSrc + "/a.txt"};
    const Qt::DropActions all = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;
    struct Case
    {
        Qt::KeyboardModifiers keys;
        Qt::DropActions possible;
        QByteArray folder;
        Qt::DropAction expected;
    };
    const Case cases[] = {
        {Qt::NoModifier, all, FDst, Qt::MoveAction}, // same file system: move
        {Qt::ControlModifier, all, FDst, Qt::CopyAction},
        {Qt::ShiftModifier, all, FDst, Qt::MoveAction},
        {Qt::ControlModifier | Qt::ShiftModifier, all, FDst, Qt::LinkAction},
        {Qt::NoModifier, Qt::CopyAction, FDst, Qt::CopyAction},   // only what is offered
        {Qt::NoModifier, all, FSrc, Qt::IgnoreAction},            // into its own folder
        {Qt::ControlModifier, all, FSrc, Qt::CopyAction},         // a copy beside it is fine
        {Qt::NoModifier, all, FSrc + "/a.txt", Qt::IgnoreAction}, // onto itself
    };
    for (const Case &c : cases)
        EXPECT_EQ(DropActionFor(sources, c.folder, c.keys, c.possible), c.expected)
            << c.folder.constData() << ' ' << int(c.keys);
    if (::access("/dev/shm", W_OK) == 0) {
        struct stat a, b;
        if (::stat("/dev/shm", &a) == 0 && ::stat(FDst.constData(), &b) == 0 && a.st_dev != b.st_dev)
            EXPECT_EQ(DropActionFor(sources, "/dev/shm", Qt::NoModifier, all), Qt::CopyAction); // across: copy
    }
}
