#include "shell/ui/ShellTreeViewEx.h"

#include "common/PrivateHome.h"
#include "common/TestWait.h"
#include "shell/ShellNamespace.h"
#include "shell/VolumeWatcher.h"
#include "shell/Volumes.h"
#include "shell/ui/ShellCtrlList.h"
#include "util/PathText.h"

#include <QContextMenuEvent>
#include <QDir>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class ShellTreeViewExTest : public PrivateHomeTest
{
protected:
    void SetUp() override
    {
        PrivateHomeTest::SetUp();
        FBase = FRoot + "/base";
        ASSERT_EQ(::mkdir(FBase, 0755), 0);
    }

    // Makes the folders of a path below the base (bytes).
    QByteArray Dir(const QByteArray &relative)
    {
        QByteArray path = FBase;
        for (const QByteArray &part : relative.split('/')) {
            path += '/' + part;
            ::mkdir(path, 0755);
        }
        return path;
    }
    static QString Text(const QByteArray &path) { return DecodeFileName(path); }
    static QStringList ChildTexts(const TShellTreeNode *node)
    {
        QStringList texts;
        for (int i = 0; i < node->childCount(); ++i) texts << node->ChildNode(i)->Text();
        return texts;
    }
    static bool Exists(const QByteArray &path)
    {
        struct stat st;
        return ::lstat(path, &st) == 0;
    }

    QByteArray FBase;
};

} // namespace

TEST_F(ShellTreeViewExTest, RootListsTheDesktopAndFoldersOnlyOnDemand)
{
    ::mkdir(FRoot + "/Desktop/onDesktop", 0755);
    ::close(::creat(FRoot + "/Desktop/file.txt", 0644));
    TShellTreeViewEx tree;
    TShellTreeNode *root = tree.RootNode();
    ASSERT_TRUE(root);
    EXPECT_EQ(tree.topLevelItemCount(), 1);
    EXPECT_EQ(root->Data()->Level(), 0);
    EXPECT_EQ(root->Text(), QStringLiteral("デスクトップ"));
    EXPECT_TRUE(root->isExpanded());
    EXPECT_EQ(tree.Selected(), root);
    EXPECT_EQ(tree.Path(), Text(FRoot + "/Desktop"));
    EXPECT_EQ(ChildTexts(root), (QStringList{"ホーム", "コンピューター", "ネットワーク", "ごみ箱", "onDesktop"}));

    // ごみ箱 and ネットワーク only when asked for.
    tree.SetShVirtuaItems({});
    EXPECT_EQ(ChildTexts(root), (QStringList{"ホーム", "コンピューター", "onDesktop"}));
    tree.SetShVirtuaItems({itBitBucket});
    EXPECT_EQ(ChildTexts(root), (QStringList{"ホーム", "コンピューター", "ごみ箱", "onDesktop"}));

    // Nothing below コンピューター is made before it is expanded.
    TShellTreeNode *computer = root->ChildNode(1);
    EXPECT_EQ(computer->childCount(), 0);
    EXPECT_TRUE(computer->HasChildrenMark());
    computer->setExpanded(true);
    ASSERT_GT(computer->childCount(), 0);
    EXPECT_EQ(computer->ChildNode(0)->Text(), QStringLiteral("ルート (/)"));
}

TEST_F(ShellTreeViewExTest, PathsAreFoundInFolderOrderWithMarksAndHiddenFolders)
{
    const QByteArray c = Dir("a/b/c");
    Dir("a/x");
    Dir("a/B2");
    Dir("a/.hidden/inner");
    ::close(::creat(FBase + "/a/file", 0644));
    TShellTreeViewEx tree;
    tree.SetPath(Text(c));
    ASSERT_EQ(tree.Path(), Text(c));
    TShellTreeNode *selected = tree.Selected();
    EXPECT_EQ(selected->Text(), QStringLiteral("c"));
    EXPECT_EQ(ItemIDToPathBytes(tree.NameSpace()), c);

    // The parents on the way are expanded and hold folders only, in the
    // folder's order (natural, case ignored).
    TShellTreeNode *a = selected->ParentNode()->ParentNode();
    EXPECT_TRUE(a->isExpanded());
    EXPECT_EQ(ChildTexts(a), (QStringList{".hidden", "b", "B2", "x"}));
    // Has-children marks come from the folders themselves.
    EXPECT_TRUE(a->ChildNode(0)->HasChildrenMark());
    EXPECT_TRUE(a->ChildNode(1)->HasChildrenMark());
    EXPECT_FALSE(a->ChildNode(3)->HasChildrenMark());
    EXPECT_EQ(a->ChildNode(3)->childIndicatorPolicy(), QTreeWidgetItem::DontShowIndicatorWhenChildless);
    EXPECT_FALSE(selected->HasChildrenMark());
    // Expanding an empty folder leaves it closed and without a button.
    a->ChildNode(3)->setExpanded(true);
    EXPECT_FALSE(a->ChildNode(3)->isExpanded());

    // Hidden folders off: the node goes, the selection stays.
    tree.SetIncludeHidden(false);
    EXPECT_EQ(ChildTexts(a), (QStringList{"b", "B2", "x"}));
    EXPECT_EQ(tree.Path(), Text(c));
    tree.SetIncludeHidden(true);
    EXPECT_EQ(ChildTexts(a), (QStringList{".hidden", "b", "B2", "x"}));

    // A folder made a moment ago is found before the watcher tells of it,
    // also where it sorts before the folders listed.
    const QByteArray fresh = Dir("a/0new");
    tree.SetPath(Text(fresh));
    EXPECT_EQ(tree.Path(), Text(fresh));
    EXPECT_EQ(ChildTexts(a), (QStringList{".hidden", "0new", "b", "B2", "x"}));
    tree.SetPath(Text(c));

    // Selecting the same folder again does nothing; a missing one selects
    // the desktop; virtual folders are reached by their names.
    QSignalSpy changes(&tree, &TShellTreeViewEx::OnChange);
    tree.SetPath(Text(c));
    EXPECT_EQ(changes.count(), 0);
    tree.SetPath(Text(FBase + "/a/missing"));
    EXPECT_EQ(tree.Selected(), tree.RootNode());
    tree.SetPath(QStringLiteral("trash:///"));
    EXPECT_EQ(tree.Selected()->Text(), QStringLiteral("ごみ箱"));
    EXPECT_EQ(tree.Path(), QString());
    tree.SetPath(QStringLiteral("コンピューター"));
    EXPECT_EQ(tree.Selected()->Text(), QStringLiteral("コンピューター"));
}

TEST_F(ShellTreeViewExTest, RefreshMergesChangesAroundTheNodesThatStay)
{
    for (const char *name : {"m/b", "m/d/inner", "m/f"}) Dir(name);
    TShellTreeViewEx tree;
    tree.SetPath(Text(FBase + "/m/d/inner"));
    TShellTreeNode *inner = tree.Selected();
    TShellTreeNode *d = inner->ParentNode();
    TShellTreeNode *m = d->ParentNode();
    ASSERT_EQ(ChildTexts(m), (QStringList{"b", "d", "f"}));
    for (const char *name : {"m/a", "m/c", "m/e", "m/g1", "m/g2"}) Dir(name);
    ASSERT_EQ(::rmdir(FBase + "/m/b"), 0);
    ASSERT_EQ(::rmdir(FBase + "/m/f"), 0);
    tree.RefreshFolder();
    EXPECT_EQ(ChildTexts(m), (QStringList{"a", "c", "d", "e", "g1", "g2"}));
    // The node that stays is the same node, still open, still selected.
    EXPECT_EQ(m->ChildNode(2), d);
    EXPECT_TRUE(d->isExpanded());
    EXPECT_EQ(tree.Selected(), inner);
    // New nodes get their marks: "a" has no sub-folder, "d" has one.
    EXPECT_FALSE(m->ChildNode(0)->HasChildrenMark());
    Dir("m/a/sub");
    tree.RefreshFolder();
    EXPECT_TRUE(m->ChildNode(0)->HasChildrenMark());
}

TEST_F(ShellTreeViewExTest, BackAndForwardLists)
{
    QList<QByteArray> folders;
    for (int i = 0; i < 11; ++i) folders << Dir("f" + QByteArray::number(i));
    TShellTreeViewEx tree;
    auto show = [&](int i) { tree.SetPath(Text(folders[i])); };
    auto shown = [&] { return EncodeFileName(tree.Path()); };
    auto paths = [](const QList<TShellTreeNode *> &nodes) {
        QList<QByteArray> out;
        for (TShellTreeNode *n : nodes) out << n->Data()->PathBytes();
        return out;
    };

    EXPECT_FALSE(tree.Undo());
    EXPECT_FALSE(tree.Redo());
    EXPECT_EQ(tree.Selected(), tree.RootNode());

    // Ten folders after the desktop: the back list keeps the nine before
    // the current one.
    for (int i = 0; i <= 10; ++i) show(i);
    EXPECT_EQ(paths(tree.UndoList()), folders.mid(1, 9));
    EXPECT_TRUE(tree.RedoList().isEmpty());

    EXPECT_TRUE(tree.Undo());
    EXPECT_EQ(shown(), folders[9]);
    EXPECT_TRUE(tree.Undo());
    EXPECT_EQ(shown(), folders[8]);
    EXPECT_EQ(paths(tree.RedoList()), (QList<QByteArray>{folders[10], folders[9]}));
    // Going forward keeps the rest of the forward list.
    EXPECT_TRUE(tree.Redo());
    EXPECT_EQ(shown(), folders[9]);
    EXPECT_EQ(paths(tree.RedoList()), QList<QByteArray>{folders[10]});
    EXPECT_EQ(paths(tree.UndoList()).last(), folders[8]);

    // A jump to a position: what lies after it moves to the forward list.
    EXPECT_FALSE(tree.Undo(100));
    EXPECT_TRUE(tree.Undo(2)); // back list f1..f8: to f3
    EXPECT_EQ(shown(), folders[3]);
    EXPECT_EQ(paths(tree.UndoList()), (QList<QByteArray>{folders[1], folders[2]}));
    EXPECT_EQ(paths(tree.RedoList()),
              (QList<QByteArray>{folders[10], folders[9], folders[8], folders[7], folders[6], folders[5], folders[4]}));

    // A new selection clears the forward list.
    show(0);
    EXPECT_TRUE(tree.RedoList().isEmpty());
    EXPECT_EQ(paths(tree.UndoList()), (QList<QByteArray>{folders[1], folders[2], folders[3]}));

    // A node that goes leaves both lists.
    ASSERT_EQ(::rmdir(folders[2]), 0);
    tree.RefreshFolder();
    EXPECT_EQ(paths(tree.UndoList()), (QList<QByteArray>{folders[1], folders[3]}));
}

TEST_F(ShellTreeViewExTest, ChangeDelayProcessesOnlyTheLastSelection)
{
    const QByteArray a = Dir("a"), b = Dir("b");
    TShellTreeViewEx tree;
    tree.SetChangeDelay(100);
    QList<QString> seen;
    QObject::connect(&tree, &TShellTreeViewEx::OnChange, [&](TShellTreeNode *node) { seen << node->Data()->Path(); });
    tree.SetPath(Text(a));
    tree.SetPath(Text(b));
    EXPECT_TRUE(seen.isEmpty());
    ASSERT_TRUE(WaitUntil([&] { return !seen.isEmpty(); }));
    RunEventsFor(200);
    EXPECT_EQ(seen, QList<QString>{Text(b)});
}

// The watcher's reports come 1.5 s after a change; the cases share them.
TEST_F(ShellTreeViewExTest, WatcherShowsNewFoldersAndMovesSelectionOutOfDeletedOnes)
{
    // Not below the temporary folder: the tree watches every expanded folder
    // on the way, and a folder where other programs keep making entries
    // (as /tmp under a parallel test run) never falls quiet for a report.
    QTemporaryDir quiet(QDir::currentPath() + QStringLiteral("/tree-watch-XXXXXX"));
    ASSERT_TRUE(quiet.isValid());
    const QByteArray top = EncodeFileName(quiet.path());
    for (const char *d : {"/w", "/w/sel", "/w/sel/deeper", "/w/b", "/w/d"}) ASSERT_EQ(::mkdir(top + d, 0755), 0);
    FBase = top;
    const QByteArray deep = top + "/w/sel/deeper";
    TShellTreeViewEx tree;
    // The watches are armed on the watcher's thread: a change made before
    // that would go unseen, so the test waits for them (OpenCount counts
    // every watch added).
    TShDirWatcher *watcher = tree.ShDirWatcher();
    ASSERT_TRUE(
        WaitUntil([&] { return !watcher->Folders().isEmpty() && watcher->OpenCount() >= watcher->Folders().size(); }));
    const QStringList before = watcher->Folders();
    const int opened = watcher->OpenCount();
    tree.SetPath(Text(deep));
    TShellTreeNode *w = tree.Selected()->ParentNode()->ParentNode();
    ASSERT_EQ(w->Data()->PathBytes(), FBase + "/w");
    ASSERT_TRUE(w->isExpanded());
    ASSERT_TRUE(WaitUntil([&] { return watcher->Folders().contains(Text(FBase + "/w/")); }));
    int added = 0;
    for (const QString &f : watcher->Folders()) added += before.contains(f) ? 0 : 1;
    ASSERT_TRUE(WaitUntil([&] { return watcher->OpenCount() >= opened + added; }));

    // Made outside: a new folder under the expanded parent, in order.
    ASSERT_EQ(::mkdir(FBase + "/w/c", 0755), 0);
    ASSERT_TRUE(WaitUntil([&] { return w->childCount() == 4; }));
    EXPECT_EQ(ChildTexts(w), (QStringList{"b", "c", "d", "sel"}));
    EXPECT_TRUE(w->isExpanded());
    EXPECT_EQ(tree.Path(), Text(deep));

    // The folder shown is deleted: its nearest parent that stays is
    // selected.
    ASSERT_EQ(::rmdir(deep), 0);
    ASSERT_TRUE(WaitUntil([&] { return tree.Path() == Text(FBase + "/w/sel"); }));
    EXPECT_FALSE(tree.Selected()->HasChildrenMark());
    EXPECT_TRUE(w->isExpanded());
}

TEST_F(ShellTreeViewExTest, RenameNeverReplacesAndKeepsBytesThatAreNotUtf8)
{
    Dir("r/one/inner");
    Dir("r/two");
    const QByteArray odd = Dir("r/bad\xff");
    ::close(::creat(FBase + "/r/two/keep", 0644));
    TShellTreeViewEx tree;
    tree.SetPath(Text(FBase + "/r/one/inner"));
    TShellTreeNode *r = tree.Selected()->ParentNode()->ParentNode();
    ASSERT_EQ(ChildTexts(r), (QStringList{"bad\uFFFD", "one", "two"}));
    TShellTreeNode *one = r->ChildNode(1);

    // Onto an existing name: refused, nothing on disk changes.
    QSignalSpy failed(&tree, &TShellTreeViewEx::renameFailed);
    int error = 0;
    EXPECT_FALSE(tree.RenameNode(one, QStringLiteral("two"), &error));
    EXPECT_EQ(error, EEXIST);
    ASSERT_EQ(failed.count(), 1);
    EXPECT_EQ(failed.at(0).at(2).toInt(), EEXIST);
    EXPECT_TRUE(Exists(FBase + "/r/one/inner"));
    EXPECT_TRUE(Exists(FBase + "/r/two/keep"));
    EXPECT_EQ(ChildTexts(r), (QStringList{"bad\uFFFD", "one", "two"}));
    // The desktop and bad names are refused as well.
    EXPECT_FALSE(tree.RenameNode(tree.RootNode(), QStringLiteral("x")));
    EXPECT_FALSE(tree.RenameNode(one, QStringLiteral("a/b")));

    // Renamed: the node moves to its place, the selection inside follows
    // the new name.
    EXPECT_TRUE(tree.RenameNode(one, QStringLiteral("zzz"), &error));
    EXPECT_EQ(error, 0);
    EXPECT_EQ(ChildTexts(r), (QStringList{"bad\uFFFD", "two", "zzz"}));
    EXPECT_TRUE(Exists(FBase + "/r/zzz/inner"));
    EXPECT_EQ(tree.Path(), Text(FBase + "/r/zzz"));

    // A name that is not UTF-8 shows the replacement character, edits as
    // its escaped text and keeps its bytes when renamed.
    TShellTreeNode *bad = r->ChildNode(0);
    EXPECT_EQ(bad->Data()->Caption(), Text(odd.mid(odd.lastIndexOf('/') + 1)));
    EXPECT_TRUE(tree.RenameNode(bad, bad->Data()->Caption() + QStringLiteral("2")));
    EXPECT_TRUE(Exists(FBase
                       + "/r/bad\xff"
                         "2"));
    EXPECT_FALSE(Exists(odd));
    EXPECT_EQ(bad->Data()->PathBytes(), FBase
                                            + "/r/bad\xff"
                                              "2");
}

TEST_F(ShellTreeViewExTest, InPlaceEditorRenamesThroughTheNamespace)
{
    Dir("e/old");
    TShellTreeViewEx tree;
    tree.resize(300, 400);
    tree.show();
    tree.SetPath(Text(FBase + "/e/old"));
    QSignalSpy editing(&tree, &TShellTreeViewEx::editingChanged);
    EXPECT_FALSE(tree.BeginRename(tree.RootNode()));
    ASSERT_TRUE(tree.BeginRename());
    EXPECT_TRUE(tree.IsEditing());
    auto *editor = tree.findChild<QLineEdit *>();
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->text(), QStringLiteral("old"));
    editor->setText(QStringLiteral("new"));
    QTest::keyClick(editor, Qt::Key_Return);
    ASSERT_TRUE(WaitUntil([&] { return Exists(FBase + "/e/new"); }));
    EXPECT_FALSE(tree.IsEditing());
    EXPECT_EQ(editing.count(), 2);
    EXPECT_EQ(tree.Selected()->Text(), QStringLiteral("new"));
}

TEST_F(ShellTreeViewExTest, ClicksSelectOnReleaseAndMenusActOnTheRightPressedNode)
{
    Dir("k/one");
    Dir("k/two");
    TShellTreeViewEx tree;
    tree.resize(300, 500);
    tree.show();
    tree.SetPath(Text(FBase + "/k/one"));
    TShellTreeNode *one = tree.Selected();
    TShellTreeNode *two = one->ParentNode()->ChildNode(1);
    QWidget *viewport = tree.viewport();
    const QPoint at = tree.visualItemRect(two).center();

    // A left press only marks the node; the release selects it.
    QTest::mousePress(viewport, Qt::LeftButton, {}, at);
    EXPECT_EQ(tree.Selected(), one);
    EXPECT_EQ(tree.DropHighlighted(), two);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, at);
    EXPECT_EQ(tree.Selected(), two);
    EXPECT_EQ(tree.DropHighlighted(), nullptr);

    // The menu is for the node under the right press, not the selection.
    QList<TShellTreeNode *> asked;
    QObject::connect(&tree, &TShellTreeViewEx::popupRequested, [&](TShellTreeNode *node, QPoint) { asked << node; });
    const QPoint onOne = tree.visualItemRect(one).center();
    QTest::mousePress(viewport, Qt::RightButton, {}, onOne);
    QContextMenuEvent mouse(QContextMenuEvent::Mouse, onOne, viewport->mapToGlobal(onOne));
    QCoreApplication::sendEvent(viewport, &mouse);
    QTest::mouseRelease(viewport, Qt::RightButton, {}, onOne);
    // From the keyboard it is the selected node.
    QContextMenuEvent key(QContextMenuEvent::Keyboard, {}, {});
    QCoreApplication::sendEvent(viewport, &key);
    EXPECT_EQ(asked, (QList<TShellTreeNode *>{one, two}));
    EXPECT_EQ(tree.PopupNode(), two);
    EXPECT_EQ(tree.Selected(), two);
    EXPECT_EQ(tree.DropHighlighted(), nullptr);
}

// A folder that does not answer (a dead mount, here a listing held back)
// never holds the window: the navigation finishes when the answer comes,
// and a cancelled one never does.
TEST_F(ShellTreeViewExTest, LateListingsDoNotHoldTheWindow)
{
    const QByteArray target = Dir("slow/inner");
    Dir("other");
    TShellTreeViewEx tree;
    TShellTreeViewEx::SetWaitMilliseconds(20);
    auto held = std::make_shared<std::atomic_bool>(true);
    tree.SetListingProbe([held] {
        while (held->load()) QThread::msleep(2);
    });
    QSignalSpy busy(&tree, &TShellTreeViewEx::busyChanged);
    tree.SetPath(Text(target));
    EXPECT_TRUE(tree.IsBusy());
    EXPECT_FALSE(tree.CanClose());
    EXPECT_TRUE(tree.NavigationPending());
    EXPECT_EQ(tree.Selected(), tree.RootNode());
    held->store(false);
    EXPECT_TRUE(WaitUntil([&] { return tree.Path() == Text(target); }));
    EXPECT_TRUE(WaitUntil([&] { return !tree.IsBusy(); }));
    EXPECT_GE(busy.count(), 2);

    // Cancelled while late: the answer is dropped.
    held->store(true);
    tree.SetPath(Text(FBase + "/other"));
    EXPECT_TRUE(tree.IsBusy());
    tree.CancelBusy();
    EXPECT_FALSE(tree.IsBusy());
    EXPECT_TRUE(tree.CanClose());
    held->store(false);
    RunEventsFor(200);
    EXPECT_EQ(tree.Path(), Text(target));
    TShellTreeViewEx::SetWaitMilliseconds(250);
}

TEST_F(ShellTreeViewExTest, VolumeEventsAndTheTopNode)
{
    TShellTreeViewEx tree;
    EXPECT_EQ(TShellCtrlList::Instance().Count() > 0, TShellCtrlList::Instance().Window() != nullptr);
    TShellTreeNode *computer = tree.RootNode()->ChildNode(1);
    computer->setExpanded(true);
    TVolume root;
    root.mountPoint = "/";
    PItemIDList id = VolumeAbsoluteItemID(root);
    // An arrival names the volume's node after its label.
    tree.DeviceChange(TDeviceChangeData(QStringLiteral("SYSTEM (/)"), id, DBTF_MEDIA, DBT_DEVICEARRIVAL));
    EXPECT_EQ(computer->ChildNode(0)->Text(), QStringLiteral("SYSTEM (/)"));
    EXPECT_EQ(tree.FindExistingNode(id), computer->ChildNode(0));
    FreeItemID(id);

    // A volume that went reaches every tree through its watcher's delayed
    // event: the mount point in parentheses, its list, the media flag.
    TVolume usb;
    usb.mountPoint = "/media/usb";
    usb.removable = true;
    QList<std::shared_ptr<TDeviceChangeData>> delivered;
    QObject::connect(tree.ShDirWatcher(), &TShDirWatcher::OnDelay, [&](QObject *, TShDirWatcher::TShDelayData data) {
        delivered << std::static_pointer_cast<TDeviceChangeData>(data);
    });
    TVolumeChanges changes;
    changes.Removed << usb;
    TShellCtrlList::Instance().DeliverVolumeChanges(changes);
    ASSERT_TRUE(WaitUntil([&] { return !delivered.isEmpty(); }));
    EXPECT_EQ(delivered[0]->FVolume, QStringLiteral(" (/media/usb)"));
    EXPECT_EQ(delivered[0]->FEvent, DBT_DEVICEREMOVECOMPLETE);
    EXPECT_EQ(delivered[0]->FFlags, DBTF_MEDIA);
    EXPECT_EQ(ItemIDToPathBytes(delivered[0]->FItemID), QByteArray("/media/usb"));

    // The top node cannot be collapsed where the window forbids it.
    tree.SetTopCollapsible(false);
    tree.RootNode()->setExpanded(false);
    EXPECT_TRUE(tree.RootNode()->isExpanded());
    tree.SetTopCollapsible(true);
    tree.RootNode()->setExpanded(false);
    EXPECT_FALSE(tree.RootNode()->isExpanded());
}
