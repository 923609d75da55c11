// The favorites in the main window: the menu, the tree page and its rules,
// Ctrl+D, reloading, the key bindings through the organizer, and folders
// that are gone.

#include "app/MainFrm.h"
#include "app/MainMenu.h"
#include "base/MsgBox.h"
#include "custom/CommandSet.h"
#include "favorites/FavoriteBuild.h"
#include "favorites/FavoriteStore.h"
#include "favorites/FavoriteTree.h"
#include "favorites/Favorites.h"
#include "favorites/FolderCheck.h"
#include "favorites/InputBox.h"
#include "favorites/frmFavorite.h"
#include "tabs/TabSet.h"
#include "util/IniFile.h"
#include "util/TextFile.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidgetItemIterator>
#include <gtest/gtest.h>

// Lets gtest print QString values as text in failure messages.
inline void PrintTo(const QString &s, std::ostream *os) { *os << s.toStdString(); }

namespace {

struct FavoritesFixture : ::testing::Test
{
    QTemporaryDir dir;
    QStringList messages;
    // The handlers in place before the test are saved and restored in TearDown, so these
    // replacements do not reach later tests.
    TMsgBoxHandler previousBox;
    TInputBoxHandler previousInput;
    int inputs = 0;
    QString typed;          // what the input box answers
    bool inputOk = true;

    QString Base() const { return dir.path() + "/"; }
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // Every message box text is recorded and answered Yes, so no dialog waits for a user.
        previousBox = SetMsgBoxHandler([this](QWidget *, QMessageBox::Icon, const QString &text, auto) {
            messages << text;
            return QMessageBox::Yes;
        });
        // Each call is counted and its caption and prompt are checked; with inputOk false the box
        // acts as cancelled, and an empty typed keeps the preset value.
        previousInput = SetInputBoxHandler([this](QWidget *, const QString &caption, const QString &prompt,
                                                  QString &value) {
            ++inputs;
            EXPECT_EQ(caption, "お気に入りに追加");
            EXPECT_EQ(prompt, "タイトルを入力して下さい");
            if (!inputOk) return false;
            value = typed.isEmpty() ? value : typed;
            return true;
        });
        // a and b serve as favorite targets; b's two sub-folders are what the tree pop-up lists.
        QDir(Base()).mkpath("a");
        QDir(Base()).mkpath("b/sub1");
        QDir(Base()).mkpath("b/sub2");
    }
    void TearDown() override
    {
        SetMsgBoxHandler(previousBox);
        SetInputBoxHandler(previousInput);
    }
    void WriteFavorites(const QStringList &lines) { ASSERT_TRUE(WriteListFile(Base() + "Favorite2.ini", lines)); }
    // The form is built on the temporary base folder and shown until exposed, so clicks and item
    // rectangles work.
    std::unique_ptr<TMainForm> Form()
    {
        auto form = std::make_unique<TMainForm>(Base(), QStringList());
        form->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        return form;
    }
    static QMenu *FavMenu(TMainForm &form) { return form.FindCommand("mnuFav2")->menu(); }
    // The fixed items are skipped by default; pass 0 for a pop-up that has none.
    static QStringList Titles(const QMenu *menu, int from = kFavoriteMenuFixedItems)
    {
        QStringList out;
        const QList<QAction *> actions = menu->actions();
        for (int i = from; i < actions.size(); ++i) out << actions[i]->text();
        return out;
    }
    // Returns the first node with that title in tree order, or null.
    static QTreeWidgetItem *Node(TFavTreeView *tree, const QString &title)
    {
        for (QTreeWidgetItemIterator it(tree); *it; ++it)
            if ((*it)->text(0) == title) return *it;
        return nullptr;
    }
    // Reaches items inside folders too: "bound" is found later while it sits in F.
    static QAction *Item(TMainForm &form, const QString &title)
    {
        for (QAction *a : CommandItems(FavMenu(form)->actions()))
            if (a->text() == title) return a;
        return nullptr;
    }
};

} // namespace

TEST_F(FavoritesFixture, MenuAndTreePageAtStart)
{
    // A is a folder holding folder B, which holds deep; top is at the top level.
    WriteFavorites({"A", "\tB", "\t\tdeep|" + Base() + "a", "top|" + Base() + "b"});
    auto form = Form();
    TFavorites *fav = form->m_Favorites;
    QMenu *menu = FavMenu(*form);
    EXPECT_EQ(Titles(menu), QStringList({"A", "top"}));
    // The first favorite sits at position 8 of the menu, right after the fixed items, and takes
    // that number as its name.
    EXPECT_EQ(menu->actions()[8]->objectName(), "mnuFav2_008");
    // FindCommand also finds a nested item by its generated name.
    EXPECT_EQ(form->FindCommand("mnuFav2_008_000_000")->text(), "deep");
    EXPECT_EQ(form->FindCommand("mnuFav2_009")->statusTip(), Base() + "b");
    // The page of the side pane holds the tree instead of its placeholder.
    TFavTreeView *tree = fav->FavTree();
    // The favorites page now holds the tree, and its placeholder widget is gone.
    EXPECT_EQ(tree->parentWidget(), form->PanePage(TMainForm::ppFav));
    EXPECT_EQ(form->PanePage(TMainForm::ppFav)->findChild<QWidget *>("placeholder"), nullptr);
    EXPECT_EQ(tree->Root()->text(0), "お気に入り");
    EXPECT_TRUE(tree->Root()->isExpanded());
    EXPECT_EQ(tree->Root()->childCount(), 2);
    EXPECT_EQ(tree->Root()->child(1)->text(0), "top");
    // Hints: title and path for a favorite; nothing for a node with children.
    EXPECT_EQ(tree->HintOf(Node(tree, "top")), "top\n" + Base() + "b");
    EXPECT_EQ(tree->HintOf(Node(tree, "A")), "");
    // The tab captions take their titles from this list.
    EXPECT_EQ(form->m_pFavorites, &fav->FavoriteList());
}

TEST_F(FavoritesFixture, ClickEnterAndTheSameTabRule)
{
    WriteFavorites({"F", "\tin|" + Base() + "a", "top|" + Base() + "b"});
    // Folder changes stay in their tab (the active tab is where "same tab" goes).
    TMemIniFile options(Base() + QCoreApplication::applicationName() + ".ini");
    options.WriteBool("Option", "ChangeOpenTab", false);
    ASSERT_TRUE(options.UpdateFile());
    auto form = Form();
    TFavTreeView *tree = form->m_Favorites->FavTree();
    // The favorites page is made current and events are run so the tree is laid out and
    // visualItemRect gives real positions.
    form->TabTree->setCurrentIndex(TMainForm::ppFav);
    QApplication::processEvents();
    const int tabs = form->TabSet()->Count();

    // One click on a favorite opens it in a tab of its own.
    QTreeWidgetItem *top = Node(tree, "top");
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(top).center());
    // The click adds one tab and makes it active on the favorite's folder.
    EXPECT_EQ(form->TabSet()->Count(), tabs + 1);
    EXPECT_EQ(form->TabSet()->ActivePath(), Base() + "b");
    // A click on a folder folds or unfolds it, and opens nothing.
    QTreeWidgetItem *folder = Node(tree, "F");
    const bool open = folder->isExpanded();
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(folder).center());
    // The folder's state flips and no tab is added.
    EXPECT_NE(folder->isExpanded(), open);
    EXPECT_EQ(form->TabSet()->Count(), tabs + 1);
    // The root never folds.
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(tree->Root()).center());
    EXPECT_TRUE(tree->Root()->isExpanded());

    // Enter with the tree's "standard" switch on opens in the active tab.
    folder->setExpanded(true);
    form->mnuFavTreeDbl->setChecked(true);
    tree->setCurrentItem(Node(tree, "in"));
    tree->setFocus();
    QTest::keyClick(tree, Qt::Key_Return);
    // No tab is added; the folder changes in the active tab, which happens later, so the test
    // waits.
    EXPECT_EQ(form->TabSet()->Count(), tabs + 1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return form->CurrentFolder() == Base() + "a"; }, 5000));

    // The menu: a new or existing tab, or the active one with
    // mnuFav2Standard checked.
    form->FindCommand("mnuFav2Standard")->trigger();
    EXPECT_TRUE(form->FindCommand("mnuFav2Standard")->isChecked());
    const int before = form->TabSet()->Count();
    // mnuFav2_009 is "top"; with mnuFav2Standard checked it opens in the active tab, so the count
    // stays.
    form->FindCommand("mnuFav2_009")->trigger();
    EXPECT_EQ(form->TabSet()->Count(), before);
    EXPECT_TRUE(QTest::qWaitFor([&] { return form->CurrentFolder() == Base() + "b"; }, 5000));
}

TEST_F(FavoritesFixture, CtrlDThenCancelChangesNothingAndOkAddsTheShownFolder)
{
    WriteFavorites({"x|" + Base() + "a"});
    auto form = Form();
    // b becomes the folder shown, which is what Ctrl+D adds.
    form->OpenTab(Base() + "b");
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->CurrentFolder() == Base() + "b"; }, 5000));
    TFavorites *fav = form->m_Favorites;
    const QStringList menuBefore = Titles(FavMenu(*form));
    QAction *add = form->FindCommand("mnuFav2Add");
    EXPECT_EQ(add->shortcut(), QKeySequence("Ctrl+D"));

    // Cancelling the box leaves the list (the leading record and one favorite), the menu, the tree
    // and the file as they were.
    inputOk = false;
    add->trigger();
    EXPECT_EQ(inputs, 1);
    EXPECT_EQ(fav->FavoriteList().GetCount(), 2);
    EXPECT_EQ(Titles(FavMenu(*form)), menuBefore);
    EXPECT_EQ(fav->FavTree()->Root()->childCount(), 1);
    EXPECT_EQ(ReadListFile(Base() + "Favorite2.ini"), QStringList({"x|" + Base() + "a"}));

    inputOk = true;
    // The typed title replaces the preset one.
    typed = "ビー";
    add->trigger();
    ASSERT_EQ(fav->FavoriteList().GetCount(), 3);
    const TRecListItem &record = fav->FavoriteList().GetItem(2);
    // The new favorite goes to the top level, at the end of the list.
    EXPECT_EQ(record.iLevel, 0);
    EXPECT_EQ(record.sTitle, "ビー");
    EXPECT_EQ(record.sPath, Base() + "b");
    EXPECT_EQ(Titles(FavMenu(*form)), QStringList({"x", "ビー"}));
    EXPECT_EQ(form->FindCommand("mnuFav2_009")->text(), "ビー");
    // It follows x at the next menu place, 009, and the record stores that name.
    EXPECT_EQ(record.sMenuName, "mnuFav2_009");
    QTreeWidgetItem *node = fav->FavTree()->Root()->child(1);
    EXPECT_EQ(node->text(0), "ビー");
    // The new tree node leads back to record 2.
    EXPECT_EQ(FavoriteIndexOf(node), 2);
    form->close();
    // After closing, the file holds both favorites in list order.
    EXPECT_EQ(ReadListFile(Base() + "Favorite2.ini"), QStringList({"x|" + Base() + "a", "ビー|" + Base() + "b"}));
}

TEST_F(FavoritesFixture, RefreshReloadsTheFileWithoutBindings)
{
    WriteFavorites({"x|" + Base() + "a"});
    // A key is bound to the first favorite's generated name, and the ShortCut option is on so
    // ShortCut.ini is read at start.
    TMemIniFile keys(Base() + "ShortCut.ini");
    keys.WriteString("ShortCut", "mnuFav2_008", "Ctrl+9");
    ASSERT_TRUE(keys.UpdateFile());
    TMemIniFile options(Base() + QCoreApplication::applicationName() + ".ini");
    options.WriteBool("Option", "ShortCut", true);
    ASSERT_TRUE(options.UpdateFile());
    auto form = Form();
    EXPECT_EQ(form->FindCommand("mnuFav2_008")->shortcut(), QKeySequence("Ctrl+9"));
    // The file is rewritten while the form runs, and refresh reads it again.
    WriteFavorites({"y|" + Base() + "b", "z|" + Base() + "a"});
    form->FindCommand("mnuFav2refresh")->trigger();
    EXPECT_EQ(Titles(FavMenu(*form)), QStringList({"y", "z"}));
    EXPECT_EQ(form->m_Favorites->FavTree()->Root()->childCount(), 2);
    // After the refresh, the new first item has the same name but no key.
    EXPECT_TRUE(form->FindCommand("mnuFav2_008")->shortcut().isEmpty());
    // The stored binding in ShortCut.ini is left as it was.
    EXPECT_EQ(TMemIniFile(Base() + "ShortCut.ini").ReadString("ShortCut", "mnuFav2_008", ""), "Ctrl+9");
}

// A favorite bound to a key keeps its binding through the organizer, moved
// into a folder: it is read back before the organizer opens and written
// under the item's new name on OK.
TEST_F(FavoritesFixture, BindingsSurviveTheOrganizerAfterAMove)
{
    // At start F is _008, in is _008_000, bound is _009 and other is _010.
    WriteFavorites({"F", "\tin|" + Base() + "a", "bound|" + Base() + "b", "other|" + Base() + "a"});
    TMemIniFile options(Base() + QCoreApplication::applicationName() + ".ini");
    options.WriteBool("Option", "ShortCut", true);
    ASSERT_TRUE(options.UpdateFile());
    TMemIniFile keys(Base() + "ShortCut.ini");
    keys.WriteString("ShortCut", "mnuFav2_009", "Ctrl+9");
    keys.WriteString("ShortCut", "mnuFav2_010", "Shift+F3");
    // A binding of a non-favorite command, which has to come through untouched.
    keys.WriteString("ShortCut", "mnuTabNew", "Ctrl+N");
    ASSERT_TRUE(keys.UpdateFile());
    auto form = Form();
    ASSERT_EQ(form->FindCommand("mnuFav2_009")->text(), "bound");
    ASSERT_EQ(form->FindCommand("mnuFav2_009")->shortcut(), QKeySequence("Ctrl+9"));

    // Without a move first: OK keeps every binding.
    TFavorites *fav = form->m_Favorites;
    form->FindCommand("mnuFav2Edit")->trigger();
    TfrmFavorite *organizer = fav->Organizer();
    ASSERT_NE(organizer, nullptr);
    EXPECT_FALSE(organizer->isModal());
    // Accepting with no change keeps the binding on the same name.
    organizer->Accept();
    EXPECT_EQ(form->FindCommand("mnuFav2_009")->shortcut(), QKeySequence("Ctrl+9"));
    // The organizer is removed once pending events run.
    QApplication::processEvents();
    EXPECT_EQ(fav->Organizer(), nullptr); // closed and gone

    // Now "bound" goes into F (before "in") and "other" to its end.
    form->FindCommand("mnuFav2Edit")->trigger();
    organizer = fav->Organizer();
    ASSERT_NE(organizer, nullptr);
    TOrganizerTree *tree = organizer->FavTree;
    QTreeWidgetItem *root = organizer->Root();
    QTreeWidgetItem *folder = root->child(0);
    tree->setCurrentItem(root->child(1)); // "bound"
    // "bound" is moved in front of F's first child, so it becomes F's first item and other moves
    // up to the top level's second place.
    ASSERT_TRUE(organizer->MoveSelectedTo(folder->child(0)));
    organizer->Accept();

    EXPECT_EQ(Titles(FavMenu(*form)), QStringList({"F", "other"}));
    QAction *bound = Item(*form, "bound");
    ASSERT_NE(bound, nullptr);
    // Its new name, under F at place 000, carries the old key with it.
    EXPECT_EQ(bound->objectName(), "mnuFav2_008_000");
    EXPECT_EQ(bound->shortcut(), QKeySequence("Ctrl+9"));
    // other moves from _010 to _009 and keeps Shift+F3.
    EXPECT_EQ(Item(*form, "other")->shortcut(), QKeySequence("Shift+F3"));
    EXPECT_EQ(Item(*form, "other")->objectName(), "mnuFav2_009");
    const TMemIniFile after(Base() + "ShortCut.ini");
    EXPECT_EQ(after.ReadString("ShortCut", "mnuFav2_008_000", "?"), "Ctrl+9");
    EXPECT_EQ(after.ReadString("ShortCut", "mnuFav2_009", "?"), "Shift+F3");
    // "in" is now F's second item and gets an empty value.
    EXPECT_EQ(after.ReadString("ShortCut", "mnuFav2_008_001", "?"), ""); // "in": no key
    EXPECT_FALSE(after.ValueExists("ShortCut", "mnuFav2_010")); // gone with its favorite
    EXPECT_EQ(after.ReadString("ShortCut", "mnuTabNew", ""), "Ctrl+N");
    // Parked, so that suspending and re-arming keep them.
    EXPECT_EQ(ItemTag(bound), 0x4039);

    // And after a restart.
    form->close();
    // The form is destroyed before the next one is built on the same files.
    form.reset();
    auto again = Form();
    EXPECT_EQ(again->FindCommand("mnuFav2_008_000")->text(), "bound");
    EXPECT_EQ(again->FindCommand("mnuFav2_008_000")->shortcut(), QKeySequence("Ctrl+9"));
}

TEST_F(FavoritesFixture, FolderThatIsGoneShowsGreyedAndDoesNotOpen)
{
    WriteFavorites({"gone|" + Base() + "nothing-here", "here|" + Base() + "a"});
    auto form = Form();
    TFavorites *fav = form->m_Favorites;
    QAction *gone = form->FindCommand("mnuFav2_008");
    // The check for missing folders does not finish at once, so the test waits until the item is
    // disabled.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !gone->isEnabled(); }, 10000));
    EXPECT_TRUE(form->FindCommand("mnuFav2_009")->isEnabled());
    // A missing folder keeps its path as status tip, and the tree hint is the path alone.
    EXPECT_EQ(gone->statusTip(), Base() + "nothing-here");
    TFavTreeView *tree = fav->FavTree();
    QTreeWidgetItem *node = Node(tree, "gone");
    EXPECT_TRUE(TFavTreeView::IsMissing(node));
    EXPECT_FALSE(TFavTreeView::IsMissing(Node(tree, "here")));
    EXPECT_EQ(tree->HintOf(node), Base() + "nothing-here");
    form->TabTree->setCurrentIndex(TMainForm::ppFav);
    QApplication::processEvents();
    const int tabs = form->TabSet()->Count();
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(node).center());
    // A click on a missing folder adds no tab.
    EXPECT_EQ(form->TabSet()->Count(), tabs);

    // The folder appears: the next look (the menu opening) enables it.
    QDir(Base()).mkpath("nothing-here");
    // Emitting aboutToShow stands for opening the menu, which checks the folders again.
    Q_EMIT FavMenu(*form)->aboutToShow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return gone->isEnabled(); }, 10000));
    EXPECT_FALSE(TFavTreeView::IsMissing(node));
}

TEST_F(FavoritesFixture, TreePopupMenuByKindOfNode)
{
    WriteFavorites({"F", "\tin|" + Base() + "a", "\tin2|" + Base() + "b", "top|" + Base() + "b"});
    TMemIniFile options(Base() + QCoreApplication::applicationName() + ".ini");
    // With this option the tree pop-up also lists the sub-folders of the chosen favorite.
    options.WriteBool("Option", "FavTreeAddPopup", true);
    ASSERT_TRUE(options.UpdateFile());
    auto form = Form();
    TFavorites *fav = form->m_Favorites;
    TFavTreeView *tree = fav->FavTree();
    // Looks an action up by object name inside the tree pop-up.
    auto visible = [&](const char *name) { return fav->mnuFavTree->findChild<QAction *>(name)->isVisible(); };

    tree->setCurrentItem(Node(tree, "top"));
    fav->PrepareTreePopup();
    EXPECT_TRUE(visible("mnuFavTreeOpen"));
    EXPECT_TRUE(visible("mnuFavTreeNewOpen"));
    EXPECT_TRUE(visible("mnuFavTreeCopyPath"));
    EXPECT_FALSE(visible("mnuFavTreeAllOpenDir"));
    // The sub-folders of the favorite follow (listed off this thread).
    ASSERT_TRUE(QTest::qWaitFor([&] { return !fav->TreePopupListing(); }, 10000));
    QStringList subs;
    // Sub-folder items are told apart by data holding a path under the base folder.
    for (QAction *a : fav->mnuFavTree->actions())
        if (a->data().toString().startsWith(Base())) subs << a->text();
    subs.sort();
    EXPECT_EQ(subs, QStringList({"sub1", "sub2"}));
    fav->mnuFavTree->findChild<QAction *>("mnuFavTreeCopyPath")->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), Base() + "b");

    tree->setCurrentItem(Node(tree, "F"));
    fav->PrepareTreePopup();
    EXPECT_FALSE(visible("mnuFavTreeOpen"));
    EXPECT_FALSE(visible("mnuFavTreeCopyPath"));
    EXPECT_TRUE(visible("mnuFavTreeAllOpenDir"));
    EXPECT_TRUE(visible("mnuFavTreeCopyTitle"));
    // Sub-folder items of before are gone.
    for (QAction *a : fav->mnuFavTree->actions()) EXPECT_FALSE(a->data().toString().startsWith(Base() + "b/"));
    const int tabs = form->TabSet()->Count();
    // Opens every favorite in F, in and in2, as two new tabs.
    fav->mnuFavTree->findChild<QAction *>("mnuFavTreeAllOpenDir")->trigger();
    EXPECT_EQ(form->TabSet()->Count(), tabs + 2);

    // With no node chosen, every node-specific action is hidden.
    tree->setCurrentItem(nullptr);
    fav->PrepareTreePopup();
    for (const char *name : {"mnuFavTreeOpen", "mnuFavTreeNewOpen", "mnuFavTreeCopyTitle", "mnuFavTreeCopyPath",
                             "mnuFavTreeAllOpenDir"})
        EXPECT_FALSE(visible(name)) << name;
}

TEST_F(FavoritesFixture, PopupMenuSpecialFoldersAndOrganizerInstance)
{
    WriteFavorites({"F", "\tin|" + Base() + "a", "top|" + Base() + "b"});
    auto form = Form();
    TFavorites *fav = form->m_Favorites;
    // mnuHdnFav shows the favorites as the separate pop-up mnuTemp.
    form->FindCommand("mnuHdnFav")->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return fav->mnuTemp->isVisible(); }, 5000));
    EXPECT_EQ(Titles(fav->mnuTemp, 0), QStringList({"F", "top"}));
    // The pop-up's root has no name, so its second item is "_001", while record 3 keeps its menu
    // name.
    EXPECT_EQ(fav->mnuTemp->actions()[1]->objectName(), "_001");
    EXPECT_EQ(fav->FavoriteList().GetItem(3).sMenuName, "mnuFav2_009"); // unchanged
    fav->mnuTemp->close();

    // Special folders: the five fixed items lead to Linux folders; the
    // Windows-only ones are left out.
    EXPECT_TRUE(form->FindCommand("mnuSpFolderWindows")->isEnabled());
    EXPECT_EQ(form->FindCommand("mnuSpFolderWindows")->statusTip(), "/");
    EXPECT_EQ(form->FindCommand("mnuSpFolderSystem")->statusTip(), "/usr/bin");
    // The temporary folder's path has no trailing slash.
    EXPECT_FALSE(form->FindCommand("mnuSpFolderTemp")->statusTip().endsWith('/'));
    QMenu *sp = form->FindCommand("mnuFavSpFolder")->menu();
    QStringList captions;
    // The items after the first five fixed ones.
    for (QAction *a : sp->actions().mid(5)) captions << a->text();
    EXPECT_EQ(captions, QStringList({"デスクトップ", "マイドキュメント", "ProgramFiles", "スタートメニュー", "スタートアップ"}));
    form->FindCommand("mnuSpFolderWindows")->trigger();
    // Triggering the item opens its folder in the active tab.
    EXPECT_EQ(form->TabSet()->ActivePath(), "/");

    // At most one organizer; it is not modal and the window goes on working.
    form->FindCommand("mnuFav2Edit")->trigger();
    TfrmFavorite *first = fav->Organizer();
    form->FindCommand("mnuFav2Edit")->trigger();
    // A second trigger brings back the same organizer, and only one exists under the form.
    EXPECT_EQ(fav->Organizer(), first);
    EXPECT_EQ(form->findChildren<TfrmFavorite *>().size(), 1);
    EXPECT_FALSE(first->isModal());
    EXPECT_EQ(first->windowTitle(), "お気に入り編集");
    first->btnCancel->click();
    QApplication::processEvents();
    // Cancel closes the organizer, which is gone after events run, and the menu is left unchanged.
    EXPECT_EQ(fav->Organizer(), nullptr);
    EXPECT_EQ(Titles(FavMenu(*form)), QStringList({"F", "top"}));
}
