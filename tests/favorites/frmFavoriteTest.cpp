// The favorites organizer: its insert, move, sort, delete and drop rules,
// the files it loads and saves, and what OK hands back.

#include "base/MsgBox.h"
#include "favorites/FavoriteBuild.h"
#include "favorites/frmFavorite.h"
#include "util/PathText.h"
#include "util/TextFile.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QMimeData>
#include <QLineEdit>
#include <QPushButton>
#include <QAction>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidgetItemIterator>
#include <gtest/gtest.h>

#include <QCollator>
#include <algorithm>

// Drives the favorites organizer through a fixture that builds it from favorites-format lines and
// reads its tree back as lines, so each rule is checked by comparing lists of lines. The fixture
// installs a message-box handler that records every text and returns a chosen answer, and TearDown
// puts the previous handler back. Open numbers each record after the first in intShortCut, so
// later checks can see that every record still moves with its node. Tests that open several
// dialogs delete each one before the next Open. PrintTo makes gtest print QString values as UTF-8
// text in failure messages.
inline void PrintTo(const QString &s, std::ostream *os) { *os << s.toStdString(); }

namespace {

// Each test gets a fresh temporary folder as the dialog's base path, so saved files do not carry
// over between tests.
struct OrganizerFixture : ::testing::Test
{
    QTemporaryDir dir;
    // Texts of every message box shown, in order; the handler answers each one with answer, which
    // is Yes unless a test changes it.
    QStringList messages;
    QMessageBox::StandardButton answer = QMessageBox::Yes;
    TMsgBoxHandler previous;
    // QPointer, so a dialog that deleted itself on close reads as null instead of dangling;
    // TearDown's delete of null then does nothing.
    QPointer<TfrmFavorite> form;

    // The trailing slash is included, so callers can append bare file names.
    QString Base() const { return dir.path() + "/"; }
    void SetUp() override
    {
        previous = SetMsgBoxHandler([this](QWidget *, QMessageBox::Icon, const QString &text, auto) {
            messages << text;
            return answer;
        });
    }
    void TearDown() override
    {
        delete form.data();
        SetMsgBoxHandler(previous);
    }
    // Lines of the favorites format make the list the organizer starts from.
    TfrmFavorite *Open(const QStringList &lines, std::function<QStringList()> tabs = {})
    {
        TRecordList list;
        ResetFavoriteList(list);
        ParseFavoriteLines(lines, list);
        // Record 0 gets no mark; for kSample the marks come out A=1, B=2, b1=3, a1=4, x=5, y=6,
        // the numbering MoveRules checks against.
        for (int i = 1; i < list.GetCount(); ++i) list.GetItem(i).intShortCut = i; // a mark per record
        form = new TfrmFavorite(nullptr, list, Base(), std::move(tabs));
        return form;
    }
    // The tree as favorites lines ("*" marks the selected nodes).
    QStringList Lines() const { return FormatFavoriteLines(form->CollectList()); }
    // Returns the first item in the iterator's tree order whose column-0 text matches, or null if
    // there is none.
    QTreeWidgetItem *Node(const QString &title) const
    {
        for (QTreeWidgetItemIterator it(form->FavTree); *it; ++it)
            if ((*it)->text(0) == title) return *it;
        return nullptr;
    }
    // The first title becomes current without setCurrentItem touching the selection (NoUpdate),
    // and then every listed title is selected, so both the current item and the selection are what
    // the test names.
    void Select(const QStringList &titles)
    {
        form->FavTree->clearSelection();
        form->FavTree->setCurrentItem(Node(titles.first()), 0, QItemSelectionModel::NoUpdate);
        for (const QString &t : titles) Node(t)->setSelected(true);
    }
};

// Tabs give the depth, "title|path" is a favorite and a bare title is a folder: A holds B (which
// holds b1) and a1, while x and y sit at the root.
const QStringList kSample = {"A", "\tB", "\t\tb1|/b1", "\ta1|/a1", "x|/x", "y|/y"};

} // namespace

TEST_F(OrganizerFixture, StartsAsACopyWithTheFieldsOfTheSelection)
{
    Open(kSample);
    EXPECT_EQ(form->windowTitle(), "お気に入り編集");
    EXPECT_FALSE(form->isModal());
    EXPECT_TRUE(form->testAttribute(Qt::WA_DeleteOnClose));
    EXPECT_FALSE(form->btnChange->isEnabled());
    // Parsing kSample and formatting the tree back gives the same lines, so nothing is lost on the
    // way in.
    EXPECT_EQ(Lines(), kSample);
    EXPECT_TRUE(form->Root()->isExpanded());

    // The root takes neither field, a favorite fills both, and a folder keeps its title editable
    // but has no path.
    form->FavTree->setCurrentItem(form->Root());
    EXPECT_FALSE(form->edtTitle->isEnabled());
    EXPECT_FALSE(form->edtPath->isEnabled());
    form->FavTree->setCurrentItem(Node("x"));
    EXPECT_EQ(form->edtTitle->text(), "x");
    EXPECT_EQ(form->edtPath->text(), "/x");
    EXPECT_TRUE(form->edtPath->isEnabled());
    form->FavTree->setCurrentItem(Node("B"));
    EXPECT_TRUE(form->edtTitle->isEnabled());
    EXPECT_FALSE(form->edtPath->isEnabled());
    EXPECT_EQ(form->edtPath->text(), "");

    // Typing enables 反映, which renames and re-points.
    form->FavTree->setCurrentItem(Node("x"));
    // keyClicks sends real key events and appends to the current text, turning "x" into "x2".
    QTest::keyClicks(form->edtTitle, "2");
    EXPECT_TRUE(form->btnChange->isEnabled());
    form->edtPath->setText("/x2");
    form->btnChange->click();
    // Applying disables the button again, and x2 stays at index 4, where x was.
    EXPECT_FALSE(form->btnChange->isEnabled());
    EXPECT_EQ(Lines()[4], "x2|/x2");
}

TEST_F(OrganizerFixture, InsertRules)
{
    struct TCase
    {
        const char *what;
        QString selected; // empty: nothing selected
        QStringList after;
    };
    // Each case inserts title N with path /n: before a selected favorite at its own level, as the
    // last child of a selected folder, and at the root's end with no selection.
    const QList<TCase> cases = {
        {"before a selected favorite", "x", {"A", "\tB", "\t\tb1|/b1", "\ta1|/a1", "N|/n", "x|/x", "y|/y"}},
        {"at the end of a selected folder", "A", {"A", "\tB", "\t\tb1|/b1", "\ta1|/a1", "\tN|/n", "x|/x", "y|/y"}},
        {"at the root's end without a selection", "", {"A", "\tB", "\t\tb1|/b1", "\ta1|/a1", "x|/x", "y|/y", "N|/n"}},
        {"before a favorite inside a folder", "b1", {"A", "\tB", "\t\tN|/n", "\t\tb1|/b1", "\ta1|/a1", "x|/x", "y|/y"}},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.what);
        Open(kSample);
        if (c.selected.isEmpty()) form->FavTree->clearSelection();
        else Select({c.selected});
        QTreeWidgetItem *node = form->InsertItem("N", "/n");
        EXPECT_EQ(node->text(0), "N");
        EXPECT_EQ(Lines(), c.after);
        // Each case frees its dialog so the next Open starts again from kSample.
        delete form.data();
    }
    // Folders by the menu item: "新規フォルダ".
    Open(kSample);
    // With y selected, the new folder lands before y at index 5, titled 新規フォルダ and with no path.
    Select({"y"});
    form->findChild<QAction *>("mnuEditInsert")->trigger();
    EXPECT_EQ(Lines()[5], "新規フォルダ");
}

TEST_F(OrganizerFixture, MoveRules)
{
    struct TCase
    {
        const char *what;
        QStringList moved;
        QString target;
        bool ok;
        QStringList after;
    };
    // A refused move must leave the tree exactly as kSample, order included.
    const QList<TCase> cases = {
        {"onto a favorite: just before it", {"y"}, "a1", true,
         {"A", "\tB", "\t\tb1|/b1", "\ty|/y", "\ta1|/a1", "x|/x"}},
        {"onto a folder: its last child", {"x"}, "B", true,
         {"A", "\tB", "\t\tb1|/b1", "\t\tx|/x", "\ta1|/a1", "y|/y"}},
        {"onto the root: its last child", {"B"}, "お気に入り", true,
         {"A", "\ta1|/a1", "x|/x", "y|/y", "B", "\tb1|/b1"}},
        {"several siblings keep their order", {"y", "x"}, "B", true,
         {"A", "\tB", "\t\tb1|/b1", "\t\tx|/x", "\t\ty|/y", "\ta1|/a1"}},
        {"a folder into its own sub-folder is refused", {"A"}, "B", false, kSample},
        {"a folder onto a favorite inside it is refused", {"A"}, "b1", false, kSample},
        {"onto itself: nothing", {"x"}, "x", false, kSample},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.what);
        messages.clear();
        Open(kSample);
        Select(c.moved);
        EXPECT_EQ(form->MoveSelectedTo(Node(c.target)), c.ok);
        EXPECT_EQ(Lines(), c.after);
        // A refusal raises the message only when the target is another node; a move onto the first
        // moved node itself is silent.
        const bool own = !c.ok && c.target != c.moved.first();
        EXPECT_EQ(messages, own ? QStringList({"この移動はできません。"}) : QStringList());
        // Every node still refers to its own record: key bindings travel.
        const QStringList order = {"", "A", "B", "b1", "a1", "x", "y"}; // the marks Open gave
        // Each record's mark must still equal the index of its title in order, so a moved node
        // keeps its original record and its key binding.
        const TRecordList list = form->CollectList();
        for (int i = 1; i < list.GetCount(); ++i)
            EXPECT_EQ(list.GetItem(i).intShortCut, order.indexOf(list.GetItem(i).sTitle)) << list.GetItem(i).sTitle.toStdString();
        delete form.data();
    }
}

TEST_F(OrganizerFixture, SortFoldersFirstInCaseSensitiveOrder)
{
    // Deliberately unsorted: folders and favorites are mixed at the root and inside Z, and a
    // folder named a sits beside a favorite named A.
    Open({"b|/b", "Z", "\tz|/z", "\tC", "\ta|/a", "B|/B", "a", "\tq|/q", "A|/A"});
    form->findChild<QAction *>("mnuEditSort")->trigger();
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseSensitive);
    // The expected order comes from the same case-sensitive QCollator, so the test holds in
    // whatever locale it runs under.
    auto sorted = [&](QStringList titles) {
        std::sort(titles.begin(), titles.end(), [&](const QString &x, const QString &y) { return collator.compare(x, y) < 0; });
        return titles;
    };
    // Each level: its folders first, then its favorites, each group in the
    // locale's case-sensitive order.
    const QStringList folders = sorted({"Z", "a"});
    const QStringList favorites = sorted({"b", "B", "A"});
    const QStringList inZ = sorted({"z", "a"});
    // Each root folder goes in with its contents (Z holds folder C first, then z and a in collator
    // order; a holds only q), followed by the root's favorites.
    QStringList expected;
    for (const QString &f : folders) {
        expected << f;
        if (f == "Z") {
            expected << "\tC";
            for (const QString &t : inZ) expected << "\t" + t + "|/" + t;
        } else {
            expected << "\tq|/q";
        }
    }
    for (const QString &t : favorites) expected << t + "|/" + t;
    EXPECT_EQ(Lines(), expected);
    // If the collator treated a and A as equal, the sort check would not test case sensitivity at
    // all.
    EXPECT_EQ(collator.compare("a", "A") == 0, false); // the order is case-sensitive
}

TEST_F(OrganizerFixture, DeleteClearAndTheRoot)
{
    Open(kSample);
    // btnDelete removes all selected nodes together, here x and y.
    Select({"x", "y"});
    form->btnDelete->click();
    EXPECT_EQ(Lines(), QStringList({"A", "\tB", "\t\tb1|/b1", "\ta1|/a1"}));
    // The root is never deleted, by any way.
    form->FavTree->clearSelection();
    form->Root()->setSelected(true);
    form->FavTree->setCurrentItem(form->Root());
    // The menu item and the Del key are both tried with only the root selected, and the four lines
    // remain.
    form->findChild<QAction *>("mnuEditDelete")->trigger();
    QTest::keyClick(form->FavTree, Qt::Key_Delete);
    EXPECT_NE(form->Root(), nullptr);
    EXPECT_EQ(Lines().size(), 4);
    // Del on a folder takes its contents along.
    Select({"B"});
    QTest::keyClick(form->FavTree, Qt::Key_Delete);
    EXPECT_EQ(Lines(), QStringList({"A", "\ta1|/a1"}));
    // Clear empties the tree but keeps record 0, the dummy record, in FsFavList, and keeps the
    // root node with its title.
    form->findChild<QAction *>("mnuEditClear")->trigger();
    EXPECT_EQ(Lines(), QStringList());
    EXPECT_EQ(form->FsFavList.GetCount(), 1);
    EXPECT_EQ(form->FsFavList.GetItem(0).sTitle, "ダミーデータ");
    EXPECT_EQ(form->Root()->text(0), "お気に入り");
}

TEST_F(OrganizerFixture, DropsFromOtherProgramsAndAllTabs)
{
    // The tab hook returns three paths: the filesystem root, one path without a trailing slash and
    // one with it.
    Open({"F", "x|/x"}, [] { return QStringList({"/", "/usr/share", "/tmp/"}); });
    // The title is the last component, or the whole path for a root.
    EXPECT_EQ(form->DropTitle("/usr/share"), "share");
    EXPECT_EQ(form->DropTitle("/"), "/");
    // A trailing slash is dropped before the last component is taken, so /tmp/ gives tmp.
    EXPECT_EQ(form->DropTitle("/tmp/"), "tmp");

    Select({"F"});
    // The paths become the last children of the selected folder F, in the order given.
    form->InsertPaths({"/usr/share", "/"});
    EXPECT_EQ(Lines(), QStringList({"F", "\tshare|/usr/share", "\t/|/", "x|/x"}));

    // With mnuSetDrop the full path; "add all tabs" asks first.
    form->mnuSetDrop->setChecked(true);
    // Answering No to the prompt leaves the four lines unchanged.
    answer = QMessageBox::No;
    Select({"x"});
    form->AddAllTabs();
    ASSERT_EQ(messages.size(), 1);
    // Only the start and end of the prompt are checked; the text between them is not fixed.
    EXPECT_TRUE(messages[0].startsWith("開いている全てのタブをお気に入りに追加します。")) << messages[0].toStdString();
    EXPECT_TRUE(messages[0].endsWith("よろしいですか？"));
    EXPECT_EQ(Lines().size(), 4);
    answer = QMessageBox::Yes;
    // With the prompt accepted and mnuSetDrop off, the three tabs go in before the selected x,
    // titled by DropTitle as /, share and tmp.
    form->mnuSetDrop->setChecked(false);
    form->AddAllTabs();
    EXPECT_EQ(Lines(), QStringList({"F", "\tshare|/usr/share", "\t/|/", "/|/", "share|/usr/share", "tmp|/tmp/", "x|/x"}));

    // A real drop of a file list, with a name that is not UTF-8.
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form));
    form->FavTree->clearSelection();
    // Neither a selection nor a current item exists before the drag, so only the drag itself can
    // make F current.
    form->FavTree->setCurrentItem(nullptr);
    auto *mime = new QMimeData;
    // %E9 is a single percent-encoded byte that is not valid UTF-8 on its own.
    mime->setData("text/uri-list", "file:///srv/caf%E9\r\nfile:///opt\r\n");
    const QPoint at = form->FavTree->visualItemRect(Node("F")).center();
    QDragEnterEvent enter(at, Qt::CopyAction, mime, Qt::LeftButton, {});
    QApplication::sendEvent(form->FavTree->viewport(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDragMoveEvent move(at, Qt::CopyAction, mime, Qt::LeftButton, {});
    QApplication::sendEvent(form->FavTree->viewport(), &move);
    EXPECT_EQ(form->FavTree->currentItem(), Node("F")); // selected while dragging
    QDropEvent drop(at, Qt::CopyAction, mime, Qt::LeftButton, {});
    // The drop appends both paths to F after the two children inserted earlier, at indices 3 and
    // 4.
    QApplication::sendEvent(form->FavTree->viewport(), &drop);
    const QStringList lines = Lines();
    // The expected title and path pass the same byte through DecodeFileName, so the test does not
    // fix how such names are displayed.
    EXPECT_EQ(lines[3], "\tcaf" + DecodeFileName(QByteArray("\xe9")) + "|/srv/caf" + DecodeFileName(QByteArray("\xe9")));
    EXPECT_EQ(lines[4], "\topt|/opt");
    // The events do not take ownership of the mime data, so the test frees it.
    delete mime;
}

TEST_F(OrganizerFixture, FilesSaveLoadOldFormatAndSaveAs)
{
    Open(kSample);
    // Save: Favorite2.ini of the base folder, with its byte-order mark.
    form->findChild<QAction *>("mnuFileSave")->trigger();
    QFile saved(Base() + "Favorite2.ini");
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_TRUE(saved.readAll().startsWith("\xff\xfe"));
    EXPECT_EQ(ReadListFile(Base() + "Favorite2.ini"), kSample);

    // Save as: the extension follows the filter when none was typed.
    EXPECT_EQ(TfrmFavorite::SaveAsFileName(Base() + "favs", true), Base() + "favs.ini");
    EXPECT_EQ(TfrmFavorite::SaveAsFileName(Base() + "favs", false), Base() + "favs.lst");
    EXPECT_EQ(TfrmFavorite::SaveAsFileName(Base() + "favs.txt", false), Base() + "favs.txt");
    // Saving gets favs with filter 1 and so writes favs.lst; loading gets favs.lst directly.
    form->ChooseFile = [this](bool save, int *filter) {
        *filter = 1;
        return save ? Base() + "favs" : Base() + "favs.lst";
    };
    form->findChild<QAction *>("mnuFileNameSave")->trigger();
    ASSERT_TRUE(QFile::exists(Base() + "favs.lst"));
    form->findChild<QAction *>("mnuEditClear")->trigger();
    // Clearing first shows that the load refills the tree from favs.lst rather than leaving the
    // old nodes in place.
    form->findChild<QAction *>("mnuFileLoad")->trigger();
    EXPECT_EQ(Lines(), kSample);

    // Loading a file that is not there leaves the dialog empty.
    EXPECT_FALSE(form->LoadFile(Base() + "missing.ini"));
    EXPECT_EQ(Lines(), QStringList());

    // A UTF-8 file without mark, and raw bytes of a name that is not UTF-8.
    QFile raw(Base() + "raw.ini");
    ASSERT_TRUE(raw.open(QIODevice::WriteOnly));
    // The title bytes are UTF-8, while the path holds a lone byte that is not; the expected value
    // decodes that byte with DecodeFileName.
    raw.write("K\xc3\xa4se|/k\xe4se\r\n");
    raw.close();
    ASSERT_TRUE(form->LoadFile(Base() + "raw.ini"));
    EXPECT_EQ(Lines(), QStringList({"Käse|/k" + DecodeFileName(QByteArray("\xe4")) + "se"}));

    // The old format: one path per line, appended, title = path.
    QFile old(Base() + "old.txt");
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("/usr\n\n/opt\n");
    old.close();
    // mid(1) skips the Käse entry already in the tree, which shows that the old-format load
    // appends; the empty line in the file adds nothing.
    ASSERT_TRUE(form->LoadOldFile(Base() + "old.txt"));
    EXPECT_EQ(Lines().mid(1), QStringList({"/usr|/usr", "/opt|/opt"}));
}

TEST_F(OrganizerFixture, OkHandsBackTheTreeAndCancelNothing)
{
    Open(kSample);
    int handed = 0;
    TRecordList got;
    // OnOk receives the record list when OK is pressed; counting the calls shows that Cancel makes
    // none.
    form->OnOk = [&](const TRecordList &list) {
        ++handed;
        got = list;
    };
    form->show();
    // The node is renamed directly, without 反映, which checks that OK reads titles from the tree
    // itself.
    Node("x")->setText(0, "renamed in place");
    form->btnCancel->click();
    // Deletion on close is deferred, so events are processed before checking that the QPointer has
    // gone null.
    QApplication::processEvents();
    EXPECT_EQ(handed, 0);
    EXPECT_TRUE(form.isNull()); // freed on close

    Open(kSample);
    form->OnOk = [&](const TRecordList &list) {
        ++handed;
        got = list;
    };
    form->show();
    Node("x")->setText(0, "renamed in place");
    form->btnOK->click();
    QApplication::processEvents();
    EXPECT_EQ(handed, 1);
    // Record 0 handed back is the dummy record, the renamed x is at index 4 of the lines, and
    // record 5 still carries mark 5 from Open.
    EXPECT_EQ(got.GetItem(0).sTitle, "ダミーデータ");
    EXPECT_EQ(FormatFavoriteLines(got)[4], "renamed in place|/x");
    EXPECT_EQ(got.GetItem(5).intShortCut, 5);
    EXPECT_TRUE(form.isNull());
}
