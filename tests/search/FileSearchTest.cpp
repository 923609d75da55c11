// File search: what a walk finds, links that would loop, cancelling, and
// the window taking results as they come.

#include "common/FileTree.h"
#include "common/PrivateHome.h"
#include "common/TestWait.h"

#include "search/FileSearch.h"
#include "search/FileSearchWindow.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

#include <atomic>
#include <mutex>
#include <semaphore>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QStringList Walk(const QByteArray &root, const QString &condition, TSearchCounters *counters = nullptr)
{
    std::atomic<bool> cancel{false};
    QStringList found;
    SearchTree(
        root, TWildMatchList(condition), {}, cancel,
        [&](TSearchHit &&hit) { found.append(QString::fromUtf8(hit.path.mid(root.size()))); }, counters);
    found.sort();
    return found;
}

} // namespace

class FileSearchTest : public PrivateHomeTest
{
protected:
    void SetUp() override
    {
        PrivateHomeTest::SetUp();
        FTree = FRoot + "/tree";
        for (const char *d : {"", "/a", "/a/deep", "/b", "/Notes"}) ::mkdir(FTree + d, 0755);
        for (const char *f : {"/x.txt", "/a/y.TXT", "/a/deep/z.txt", "/a/deep/z.log", "/b/readme"})
            WriteBytes(FTree + f, "x");
    }
    QByteArray FTree;
};

TEST_F(FileSearchTest, FindsNamesBelowTheFolderWithTheFindBarRules)
{
    EXPECT_EQ(Walk(FTree, QStringLiteral("*.txt")), QStringList({"/a/deep/z.txt", "/a/y.TXT", "/x.txt"}));
    // Plain words match anywhere, folders too; ";" lists patterns.
    EXPECT_EQ(Walk(FTree, QStringLiteral("note")), QStringList({"/Notes"}));
    EXPECT_EQ(Walk(FTree, QStringLiteral("*.log;readme")), QStringList({"/a/deep/z.log", "/b/readme"}));
    std::atomic<bool> cancel{false};
    EXPECT_FALSE(SearchTree(FTree + "/missing", TWildMatchList(QStringLiteral("x")), {}, cancel, [](TSearchHit &&) {}));
}

// Links are listed but never entered: a link to an ancestor does not loop,
// and a link to a folder elsewhere does not bring its contents.
TEST_F(FileSearchTest, SymbolicLinksAreNotFollowed)
{
    ASSERT_EQ(::symlink("..", FTree + "/a/deep/up"), 0);
    ASSERT_EQ(::symlink(FTree.constData(), FTree + "/b/loop"), 0);
    TSearchCounters counters;
    EXPECT_EQ(Walk(FTree, QStringLiteral("*.txt"), &counters), QStringList({"/a/deep/z.txt", "/a/y.TXT", "/x.txt"}));
    EXPECT_EQ(counters.folders, 5);
    EXPECT_EQ(Walk(FTree, QStringLiteral("loop;up")), QStringList({"/a/deep/up", "/b/loop"}));
    // A root that is itself a link is entered (the user named it).
    ASSERT_EQ(::symlink(FTree.constData(), FRoot + "/rootlink"), 0);
    EXPECT_EQ(Walk(FRoot + "/rootlink", QStringLiteral("z.log")), QStringList({"/a/deep/z.log"}));
}

// A folder unreadable midway is skipped; the rest is still searched.
TEST_F(FileSearchTest, UnreadableFoldersAreSkipped)
{
    if (::geteuid() == 0) GTEST_SKIP() << "root reads every folder";
    ::chmod(FTree + "/a", 0);
    TSearchCounters counters;
    EXPECT_EQ(Walk(FTree, QStringLiteral("*.txt"), &counters), QStringList({"/x.txt"}));
    EXPECT_EQ(counters.unreadable, 1);
    ::chmod(FTree + "/a", 0755);
}

// Cancel stops a walk that is held inside a folder; the worker ends, its
// late results are not taken after the cancel, and a new search starts at once.
TEST_F(FileSearchTest, CancelStopsTheWalk)
{
    auto gate = std::make_shared<std::binary_semaphore>(0);
    auto entered = std::make_shared<std::atomic<int>>(0);
    TSearchOptions options;
    options.folderProbe = [gate, entered](const QByteArray &) {
        if (entered->fetch_add(1) == 1) gate->acquire(); // held in the second folder
    };
    TFileSearch search;
    ASSERT_TRUE(search.Start(FTree, QStringLiteral("*"), options));
    ASSERT_TRUE(WaitUntil([&] { return entered->load() >= 2; }, 10000));
    EXPECT_TRUE(search.IsRunning());
    search.Cancel();
    EXPECT_TRUE(search.WasCancelled());
    gate->release();
    ASSERT_TRUE(WaitUntil([&] { return !search.IsRunning(); }, 10000));
    // It stopped well short of the whole tree (5 folders).
    EXPECT_LE(entered->load(), 3);
    TFileSearch next;
    ASSERT_TRUE(next.Start(FTree, QStringLiteral("*.log")));
    QList<TSearchHit> hits;
    ASSERT_TRUE(WaitUntil([&] {
        hits += next.Take();
        return !next.IsRunning() && (hits += next.Take(), true);
    }));
    ASSERT_EQ(hits.size(), 1);
    EXPECT_EQ(hits[0].path, FTree + "/a/deep/z.log");
}

TEST_F(FileSearchTest, TheWindowListsResultsAndOpensThem)
{
    auto *window = new TFileSearchWindow;
    window->SetFolder(DecodeFileName(FTree));
    window->cmbName->setEditText(QStringLiteral("*.txt"));
    window->show();
    QString openedFolder, openedName;
    window->OnOpen = [&](const QString &folder, const QString &name) {
        openedFolder = folder;
        openedName = name;
    };
    window->btnStart->click();
    ASSERT_TRUE(WaitUntil([&] { return !window->IsSearching() && window->btnStart->isEnabled(); }));
    ASSERT_EQ(window->ResultCount(), 3);
    window->lstResult->setCurrentItem(window->lstResult->topLevelItem(0));
    const QString path = window->ResultPath(0);
    window->btnOpen->click();
    EXPECT_EQ(openedFolder + "/" + openedName, path);
    // A folder that is not there says so.
    window->SetFolder(DecodeFileName(FTree) + "/none");
    window->btnStart->click();
    ASSERT_TRUE(WaitUntil([&] { return window->btnStart->isEnabled(); }));
    EXPECT_EQ(window->ResultCount(), 0);
    EXPECT_TRUE(window->lblStatus->text().startsWith(QStringLiteral("フォルダが見つかりません。")));
    window->close();
}
