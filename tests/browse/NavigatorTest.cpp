// The navigation owner and the tab controller without a window: each origin
// of a folder change gives the folder, tab and history state it should, and
// the views are asked (folderChanged) exactly when they have something to
// show.

#include "browse/Navigator.h"
#include "browse/TabController.h"

#include "common/PrivateHome.h"
#include "tabs/TabSet.h"

#include <QDir>
#include <QFile>

#include <sys/stat.h>

namespace {

class NavigatorTest : public PrivateHomeTest
{
protected:
    void SetUp() override
    {
        PrivateHomeTest::SetUp();
        FTop = DecodeFileName(FRoot) + "/top";
        for (const char *name : {"", "/a", "/a/a1", "/a/a2", "/b", "/c"}) ASSERT_TRUE(QDir().mkpath(FTop + name));
        QObject::connect(&nav, &TNavigator::folderChanged, [this](PCItemIDList folder, TNavOrigin origin) {
            shown.append(TNavigator::TabPathOf(folder));
            origins.append(origin);
        });
    }

    QString Dir(const char *name) const { return FTop + name; }
    TItemIDList Id(const char *name) const { return TNavigator::FolderOfText(Dir(name)); }
    // Starts with tabs on the folders; the first is active and shown.
    void Start(const QStringList &paths)
    {
        tabs.ResetTabs(paths);
        tabs.ActivateTab(0);
        nav.ClearBackForward();
        shown.clear();
        origins.clear();
    }
    QStringList BackPaths() const
    {
        QStringList out;
        for (const TNavEntry &e : nav.BackList()) out << e.path;
        return out;
    }
    QStringList ForwardPaths() const
    {
        QStringList out;
        for (const TNavEntry &e : nav.ForwardList()) out << e.path;
        return out;
    }

    QString FTop;
    TTypeIni settings;
    TTabSet tabSet;
    TNavigator nav{settings, &tabSet};
    TTabController tabs{&tabSet, &nav, settings, QStringLiteral("/")};
    QStringList shown;
    QList<TNavOrigin> origins;
};

} // namespace

// Every origin in the same tab (ChangeOpenTab off): the folder, the active
// tab, the folder history and the back list follow.
TEST_F(NavigatorTest, EachOriginChangesTheActiveTabWithoutChangeOpenTab)
{
    settings.ChangeOpenTab = false;
    Start({Dir("/a")});
    EXPECT_EQ(nav.Path(), Dir("/a"));
    EXPECT_TRUE(nav.HasFileSystemPath());

    struct Step
    {
        const char *what;
        std::function<void()> run;
        QString folder;
    };
    const TItemIDList a1 = Id("/a/a1"), b = Id("/b");
    const Step steps[] = {
        {"address box", [&] { EXPECT_TRUE(nav.NavigateText(Dir("/c") + "/", TNavOrigin::AddressBox)); }, Dir("/c")},
        {"tree click", [&] { nav.Navigate(b.Get(), TNavOrigin::TreeClick); }, Dir("/b")},
        {"list activation", [&] { nav.Navigate(a1.Get(), TNavOrigin::ListActivation); }, Dir("/a/a1")},
        {"up", [&] { nav.NavigateText(Dir("/a"), TNavOrigin::Up); }, Dir("/a")},
        {"same tab", [&] { nav.NavigateText(Dir("/a/a2"), TNavOrigin::SameTab); }, Dir("/a/a2")},
        {"back", [&] { EXPECT_TRUE(nav.Back()); }, Dir("/a")},
        {"forward", [&] { EXPECT_TRUE(nav.Forward()); }, Dir("/a/a2")},
        {"drive", [&] { tabs.ShowDriveInActiveTab("/"); }, "/"},
    };
    QStringList history{Dir("/a")};
    for (const Step &step : steps) {
        shown.clear();
        step.run();
        EXPECT_EQ(nav.Path(), step.folder) << step.what;
        EXPECT_EQ(tabSet.Paths(), QStringList({step.folder})) << step.what;
        EXPECT_EQ(shown, QStringList({step.folder})) << step.what << ": the views are asked once";
        history.removeAll(step.folder);
        history.prepend(step.folder);
        while (history.size() > settings.HistMax) history.removeLast();
        EXPECT_EQ(nav.FolderHistory().Items(), history) << step.what;
    }
    EXPECT_EQ(BackPaths(), QStringList({Dir("/a"), Dir("/c"), Dir("/b"), Dir("/a/a1"), Dir("/a"), Dir("/a/a2")}));
    EXPECT_TRUE(ForwardPaths().isEmpty()) << "a new way forks the forward list off";
}

// With ChangeOpenTab, the changes made in the folder views open a tab of
// their own (or activate the tab that has the folder); the tab commands,
// the address box and the drive menu keep to the active tab.
TEST_F(NavigatorTest, ChangeOpenTabSendsViewChangesToTabsOfTheirOwn)
{
    settings.ChangeOpenTab = true;
    const struct
    {
        TNavOrigin origin;
        bool opensTab;
    } cases[] = {
        {TNavOrigin::TreeClick, true},  {TNavOrigin::ListActivation, true}, {TNavOrigin::Up, true},
        {TNavOrigin::SameTab, true},    {TNavOrigin::AddressBox, false},    {TNavOrigin::Drive, false},
        {TNavOrigin::TabSwitch, false}, {TNavOrigin::OpenTab, false},       {TNavOrigin::HandOver, false},
    };
    for (const auto &c : cases) {
        Start({Dir("/a"), Dir("/c")});
        const TItemIDList b = Id("/b");
        nav.Navigate(b.Get(), c.origin);
        const int origin = int(c.origin);
        EXPECT_EQ(nav.Path(), Dir("/b")) << origin;
        EXPECT_EQ(tabSet.Paths(),
                  c.opensTab ? QStringList({Dir("/a"), Dir("/c"), Dir("/b")}) : QStringList({Dir("/b"), Dir("/c")}))
            << origin;
        EXPECT_EQ(tabSet.ActivePath(), Dir("/b")) << origin;
        EXPECT_EQ(nav.FolderHistory().Items().first(), Dir("/b")) << origin;
        EXPECT_EQ(shown.size(), 1) << origin;
    }

    // A folder that has a tab already: that tab becomes active.
    Start({Dir("/a"), Dir("/b")});
    const TItemIDList b = Id("/b");
    nav.Navigate(b.Get(), TNavOrigin::TreeClick);
    EXPECT_EQ(tabSet.Paths(), QStringList({Dir("/a"), Dir("/b")}));
    EXPECT_EQ(tabSet.Active(), 1);
    // Unless a folder may be open twice.
    settings.OpenNewTabDup = true;
    tabs.ActivateTab(0);
    nav.Navigate(b.Get(), TNavOrigin::ListActivation);
    EXPECT_EQ(tabSet.Paths(), QStringList({Dir("/a"), Dir("/b"), Dir("/b")}));
    EXPECT_EQ(tabSet.Active(), 2);
    settings.OpenNewTabDup = false;

    // Back and forward: they move along their lists and still open tabs.
    Start({Dir("/a")});
    nav.NavigateText(Dir("/c"), TNavOrigin::AddressBox); // in place: back [a]
    EXPECT_EQ(tabSet.Paths(), QStringList({Dir("/c")}));
    ASSERT_TRUE(nav.Back());
    EXPECT_EQ(nav.Path(), Dir("/a"));
    EXPECT_EQ(tabSet.Paths(), QStringList({Dir("/c"), Dir("/a")}));
    EXPECT_TRUE(nav.BackList().isEmpty());
    EXPECT_EQ(ForwardPaths(), QStringList({Dir("/c")}));
}

TEST_F(NavigatorTest, BackAndForwardListsAndTheirMenus)
{
    settings.ChangeOpenTab = false;
    Start({Dir("/a")});
    EXPECT_FALSE(nav.Back());
    EXPECT_FALSE(nav.Forward());
    for (const char *name : {"/a/a1", "/a/a2", "/b", "/c"}) nav.NavigateText(Dir(name), TNavOrigin::TreeClick);
    EXPECT_EQ(BackPaths(), QStringList({Dir("/a"), Dir("/a/a1"), Dir("/a/a2"), Dir("/b")}));
    EXPECT_EQ(nav.BackList().last().caption, "b");
    // Menu position 2 of the back list (three entries down): a1; what is
    // passed over goes forward, the most recent last.
    ASSERT_TRUE(nav.Back(2));
    EXPECT_EQ(nav.Path(), Dir("/a/a1"));
    EXPECT_EQ(BackPaths(), QStringList({Dir("/a")}));
    EXPECT_EQ(ForwardPaths(), QStringList({Dir("/c"), Dir("/b"), Dir("/a/a2")}));
    EXPECT_FALSE(nav.Back(1)) << "no such entry";
    ASSERT_TRUE(nav.Forward(1));
    EXPECT_EQ(nav.Path(), Dir("/b"));
    EXPECT_EQ(ForwardPaths(), QStringList({Dir("/c")}));
    // The tab followed every step.
    EXPECT_EQ(tabSet.Paths(), QStringList({Dir("/b")}));

    // At most nine entries: the oldest fall out.
    for (int i = 0; i < 12; ++i) {
        const QString dir = FTop + "/n" + QString::number(i);
        ASSERT_TRUE(QDir().mkpath(dir));
        nav.NavigateText(dir, TNavOrigin::TreeClick);
    }
    EXPECT_EQ(nav.BackList().size(), TNavigator::MaxBackForward);
    EXPECT_EQ(nav.BackList().first().path, FTop + "/n2");
}

// A change to the folder shown: a view telling what it was told, or a tab
// switch to a tab on it, asks nobody; a tab opened on it takes its path.
TEST_F(NavigatorTest, TheFolderShownIsNotShownAgain)
{
    settings.ChangeOpenTab = true;
    Start({Dir("/a"), Dir("/a")});
    const TItemIDList a = Id("/a");
    nav.Navigate(a.Get(), TNavOrigin::TreeClick);
    tabs.ActivateTab(1);
    EXPECT_TRUE(shown.isEmpty());
    EXPECT_TRUE(nav.BackList().isEmpty());
    nav.SetFolderHistory({Dir("/b"), Dir("/a")});
    tabs.OpenTab(Dir("/a") + "/");
    EXPECT_EQ(shown, QStringList({Dir("/a")}));
    EXPECT_EQ(nav.FolderHistory().Items(), QStringList({Dir("/a"), Dir("/b")}));
    EXPECT_TRUE(nav.BackList().isEmpty());
}

// Texts: paths (with "~"), display names of folders without a path; a text
// that names no folder changes nothing.
TEST_F(NavigatorTest, AddressTextsAndTabPaths)
{
    settings.ChangeOpenTab = false;
    Start({Dir("/a")});
    EXPECT_FALSE(nav.NavigateText(Dir("/missing"), TNavOrigin::AddressBox));
    EXPECT_FALSE(nav.NavigateText("  ", TNavOrigin::AddressBox));
    QFile file(Dir("/a") + "/f.txt");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    EXPECT_FALSE(nav.NavigateText(Dir("/a") + "/f.txt", TNavOrigin::AddressBox)) << "a file is no folder";
    EXPECT_TRUE(shown.isEmpty());
    EXPECT_EQ(nav.Path(), Dir("/a"));

    ASSERT_TRUE(nav.NavigateText("~/top/b", TNavOrigin::AddressBox));
    EXPECT_EQ(nav.Path(), Dir("/b"));
    ASSERT_TRUE(nav.NavigateText("ごみ箱", TNavOrigin::AddressBox));
    EXPECT_EQ(nav.Path(), "ごみ箱");
    EXPECT_FALSE(nav.HasFileSystemPath());
    EXPECT_EQ(tabSet.ActivePath(), "ごみ箱");
    // The tab path of a folder without a path shows that folder again.
    tabs.OpenTab(Dir("/c"));
    tabs.ActivateTab(0);
    EXPECT_EQ(nav.Path(), "ごみ箱");
    ASSERT_TRUE(nav.NavigateText("名前のない場所", TNavOrigin::AddressBox));
    EXPECT_EQ(ItemIDLevel(nav.Folder()), 0) << "any other name is the desktop";
}

TEST_F(NavigatorTest, HandOverOpensTheFolderAndNamesTheFile)
{
    settings.ChangeOpenTab = true;
    Start({Dir("/a")});
    QFile file(Dir("/b") + "/note.txt");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    QString name;
    ASSERT_TRUE(tabs.OpenFolderOfPath(Dir("/b") + "/note.txt", name));
    EXPECT_EQ(name, "note.txt");
    EXPECT_EQ(nav.Path(), Dir("/b"));
    EXPECT_EQ(tabSet.Paths(), QStringList({Dir("/a"), Dir("/b")}));
    EXPECT_EQ(origins, QList<TNavOrigin>({TNavOrigin::HandOver}));
    ASSERT_TRUE(tabs.OpenFolderOfPath(Dir("/a"), name)); // open already: activated
    EXPECT_TRUE(name.isEmpty());
    EXPECT_EQ(tabSet.Active(), 0);
    EXPECT_FALSE(tabs.OpenFolderOfPath(Dir("/none/x"), name));
    EXPECT_FALSE(tabs.OpenFolderOfPath(QString(), name));
    EXPECT_EQ(tabSet.Count(), 2);
}

// A renamed folder is no new place: the tab takes the new path, the back
// list stays.
TEST_F(NavigatorTest, RenameKeepsTheHistoryAndRenamesTheTab)
{
    settings.ChangeOpenTab = true;
    Start({Dir("/a")});
    nav.NavigateText(Dir("/b"), TNavOrigin::AddressBox);
    ASSERT_EQ(::rename(EncodeFileName(Dir("/b")).constData(), EncodeFileName(Dir("/b2")).constData()), 0);
    const TItemIDList b2 = Id("/b2");
    nav.Navigate(b2.Get(), TNavOrigin::Rename);
    EXPECT_EQ(tabSet.Paths(), QStringList({Dir("/b2")}));
    EXPECT_EQ(BackPaths(), QStringList({Dir("/a")}));
}

// The tab commands: which tab is active and shown after each.
TEST_F(NavigatorTest, TabCommandsChooseTheActiveTabAndShowIt)
{
    settings.ChangeOpenTab = false;
    settings.CloseMax = 2;
    Start({Dir("/a"), Dir("/b"), Dir("/c")});
    tabs.StepActive(-1);
    EXPECT_EQ(nav.Path(), Dir("/c")) << "wraps around";
    tabs.StepActive(1);
    EXPECT_EQ(nav.Path(), Dir("/a"));
    tabs.MoveActive(1);
    EXPECT_EQ(tabSet.Paths(), QStringList({Dir("/b"), Dir("/a"), Dir("/c")}));
    EXPECT_EQ(tabSet.Active(), 1);
    tabs.CloseActiveTab();
    EXPECT_EQ(nav.Path(), Dir("/b"));
    tabs.CloseTab(1); // not active: the active tab stays
    EXPECT_EQ(tabSet.Paths(), QStringList({Dir("/b")}));
    EXPECT_EQ(tabs.ClosedTabs().Items(), QStringList({Dir("/a"), Dir("/c")}));
    tabs.CloseActiveTab(); // the last tab stays
    EXPECT_EQ(tabSet.Count(), 1);
    tabs.ReopenLastClosed();
    EXPECT_EQ(nav.Path(), Dir("/c"));
    EXPECT_EQ(tabs.ClosedTabs().Items(), QStringList({Dir("/a")}));
    tabs.OpenTab(QString()); // the root folder
    EXPECT_EQ(nav.Path(), "/");
    tabs.CloseOthers(0);
    EXPECT_EQ(tabSet.Paths(), QStringList({Dir("/b")}));
    EXPECT_EQ(nav.Path(), Dir("/b"));
    EXPECT_EQ(tabs.ClosedTabs().Items().size(), 2);
}
