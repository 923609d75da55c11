/*
 * These tests check how TShellDataItem::ImageIndex gets an icon from a folder whose IconIndexOf is
 * slow. While the lookup runs, reads give -1. Once it ends, later reads give its answer, and no
 * second lookup is started. TSlowIconFolder blocks in IconIndexOf until the test sets release, and
 * it counts its calls, so each test decides when the lookup ends and how many ran. One test also
 * checks an item destroyed mid-lookup, and one checks an extension the desktop folder answers at
 * once.
 */
#include "common/TestWait.h"
#include "shell/IconCache.h"
#include "shell/ItemID.h"
#include "shell/ShellDataItem.h"
#include "shell/ShellFolder.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QThread>

#include <functional>

namespace {

// A folder whose content lookup blocks until released and counts calls.
class TSlowIconFolder : public TShellFolder
{
public:
    // Raised once per IconIndexOf call; the tests compare it with 1 or 2 to show how many lookups
    // ran.
    std::atomic<int> calls{0};
    // Set by the test thread and polled inside IconIndexOf, which runs while ImageIndex has
    // already returned, hence atomic.
    std::atomic<bool> release{false};

    PCItemIDList AbsoluteID() const override { return FAbs; }
    QByteArray PathBytes() const override { return "/nonexistent"; }
    PItemIDList ParseDisplayName(const QString &) const override { return nullptr; }
    bool EnumObjects(quint32, const TEnumSink &, const std::atomic_bool *) const override { return true; }
    // With no fast answer, these tests can only get an index from the blocking IconIndexOf below.
    int FastIconIndexOf(PCItemIDList, bool) const override { return -1; }
    int IconIndexOf(PCItemIDList, bool) const override
    {
        // The override is const, so the plain atomic member has to be cast before it can be
        // changed.
        const_cast<std::atomic<int> &>(calls).fetch_add(1);
        // The 20 s limit keeps a failed test from hanging for good when release is never set.
        QElapsedTimer t;
        t.start();
        while (!release.load() && t.elapsed() < 20000) QThread::msleep(2);
        // A fixed, recognisable index that the tests compare against.
        return 7;
    }
    ~TSlowIconFolder() override { FreeItemID(FAbs); }

protected:
    quint32 ElementAttributes(PCItemIDList, quint32) const override { return iaFileSystem; }
    QString ElementDisplayName(PCItemIDList, quint32) const override { return QStringLiteral("x"); }
    PShellFolder BindToChild(PCItemIDList) const override { return {}; }

private:
    // The two-byte list, which ItemIDTest shows is the empty desktop list; freed in the
    // destructor.
    PItemIDList FAbs = AllocItemID(2);
};

// One file element with default stat data, named as given.
PItemIDList FileElement(const char *name)
{
    TFsData d;
    return MakeFsItemID(ikFile, d, QByteArray(name));
}

} // namespace

TEST(IconSlot, FirstReadUnknownLaterReadFoundWithoutSecondLookup)
{
    auto *slow = new TSlowIconFolder;
    PShellFolder folder(slow);
    TShellDataItem item(FileElement("a.unknownext"), folder);
    EXPECT_EQ(item.ImageIndex(), -1); // the lookup is still blocked after the short wait
    EXPECT_EQ(item.ImageIndex(), -1); // still running: no second lookup
    slow->release = true;
    ASSERT_TRUE(WaitUntil([&] { return item.ImageIndex() >= 0; }));
    EXPECT_EQ(item.ImageIndex(), 7);
    EXPECT_EQ(slow->calls.load(), 1);
}

// The first item is destroyed while its lookup is still blocked; that lookup still counts as a
// call.
TEST(IconSlot, ItemMayGoAwayWhileItsLookupRuns)
{
    auto *slow = new TSlowIconFolder;
    PShellFolder folder(slow);
    {
        TShellDataItem item(FileElement("b"), folder);
        EXPECT_EQ(item.ImageIndex(), -1);
    }
    // A new item, likely at the same address, must not receive the old answer
    // as its own: its own lookup gives the index.
    TShellDataItem again(FileElement("c"), folder);
    EXPECT_EQ(again.ImageIndex(), -1);
    slow->release = true;
    ASSERT_TRUE(WaitUntil([&] { return again.ImageIndex() >= 0; }));
    // Two calls: the blocked one for "b" and the one for "c", because "c" did not take over the
    // answer for "b".
    EXPECT_EQ(slow->calls.load(), 2);
}

// A ".png" name gets an index from the desktop folder on the first read, with a non-empty icon
// name, and the same index again later.
TEST(IconSlot, FastAnswerNeedsNoLookup)
{
    TShellDataItem item(FileElement("picture.png"), DesktopFolder());
    const int index = item.ImageIndex();
    ASSERT_GE(index, 0);
    EXPECT_FALSE(TIconCache::Instance().IconName(index).isEmpty());
    EXPECT_EQ(item.ImageIndex(), index);
}
