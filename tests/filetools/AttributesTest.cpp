// Attributes and time stamps: how R, H, S and A map onto permissions and
// dot names, the packed date rule, and the job's order and rules over
// selected entries and the contents of folders.

#include "common/FileTree.h"
#include "common/PrivateHome.h"

#include "filetools/FileAttributes.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

mode_t ModeOf(const QByteArray &path)
{
    struct stat st;
    return ::lstat(path.constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}

time_t MTimeOf(const QByteArray &path)
{
    struct stat st;
    return ::lstat(path.constData(), &st) == 0 ? st.st_mtim.tv_sec : 0;
}

} // namespace

TEST(PackedDate, Table)
{
    struct
    {
        QDateTime in;
        QDateTime out; // invalid: the rule refuses the date
    } cases[] = {
        {QDateTime({2024, 5, 6}, {12, 34, 57}), QDateTime({2024, 5, 6}, {12, 34, 56})},
        {QDateTime({2024, 5, 6}, {12, 34, 56, 999}), QDateTime({2024, 5, 6}, {12, 34, 56})},
        {QDateTime({2024, 5, 6}, {0, 0, 1}), QDateTime({2024, 5, 6}, {0, 0, 0})},
        {QDateTime({1980, 1, 1}, {0, 0, 0}), QDateTime({1980, 1, 1}, {0, 0, 0})},
        {QDateTime({2107, 12, 31}, {23, 59, 59}), QDateTime({2107, 12, 31}, {23, 59, 58})},
        {QDateTime({1979, 12, 31}, {23, 59, 59}), QDateTime()},
        {QDateTime({1975, 6, 1}, {12, 0, 0}), QDateTime()},
        {QDateTime({2108, 1, 1}, {0, 0, 0}), QDateTime()},
        {QDateTime(), QDateTime()},
    };
    for (const auto &c : cases) {
        const std::optional<QDateTime> packed = PackedDateTime(c.in);
        EXPECT_EQ(packed.has_value(), c.out.isValid()) << c.in.toString().toStdString();
        if (packed && c.out.isValid()) {
            EXPECT_EQ(*packed, c.out) << c.in.toString().toStdString();
        }
    }
}

class Attributes : public PrivateHomeTest
{
protected:
    void SetUp() override
    {
        PrivateHomeTest::SetUp();
        FWork = FRoot + "/work";
        ::mkdir(FWork.constData(), 0755);
    }
    QByteArray P(const char *name) const { return FWork + '/' + name; }
    bool Run(const QList<QByteArray> &paths, bool att, TAttributeChange change, std::optional<QDateTime> time, bool sub,
             QList<QPair<QByteArray, int>> *failures = nullptr)
    {
        TAttributeJob job(paths, att, change, time, sub);
        const bool ok = job.Run();
        if (failures) *failures = job.Failures();
        return ok;
    }
    QByteArray FWork;
};

TEST_F(Attributes, MappingOfTheFourAttributes)
{
    ASSERT_TRUE(WriteBytes(P("f"), "x", 0664));
    ASSERT_TRUE(WriteBytes(P(".h"), "x", 0444));
    ::mkdir(P("d").constData(), 0755);
    EXPECT_EQ(ReadFileAttributes(P("f")), 0);
    EXPECT_EQ(ReadFileAttributes(P(".h")), faReadOnly | faHidden);
    EXPECT_EQ(ReadFileAttributes(P("d")), faDirectory);
    EXPECT_EQ(ReadFileAttributes(P("missing")), -1);

    struct
    {
        const char *what;
        TAttributeChange change;
        int before, after;
    } table[] = {
        {"set R", {acSet, acLeave, acLeave, acLeave}, 0, faReadOnly},
        {"clear R", {acClear, acLeave, acLeave, acLeave}, faReadOnly | faHidden, faHidden},
        {"set H, clear R", {acClear, acSet, acLeave, acLeave}, faReadOnly, faHidden},
        {"S and A are kept as asked", {acLeave, acLeave, acSet, acSet}, 0, faArchive | faSystem},
        {"leave keeps everything", {}, faReadOnly | faDirectory, faReadOnly | faDirectory},
    };
    for (const auto &c : table) EXPECT_EQ(c.change.Apply(c.before), c.after) << c.what;

    // R is the owner's write permission: set takes every write bit away,
    // clear gives the owner back his.
    QByteArray after;
    EXPECT_EQ(WriteFileAttributes(P("f"), faReadOnly, &after), 0);
    EXPECT_EQ(after, P("f"));
    EXPECT_EQ(ModeOf(P("f")), mode_t(0444));
    EXPECT_EQ(WriteFileAttributes(P("f"), 0), 0);
    EXPECT_EQ(ModeOf(P("f")), mode_t(0644));
    // S and A change nothing on disk.
    EXPECT_EQ(WriteFileAttributes(P("f"), faSystem | faArchive, &after), 0);
    EXPECT_EQ(ReadFileAttributes(P("f")), 0);
    // H is a dot name, reached by a rename that never replaces.
    EXPECT_EQ(WriteFileAttributes(P("f"), faHidden, &after), 0);
    EXPECT_EQ(after, P(".f"));
    EXPECT_FALSE(Exists(P("f")));
    ASSERT_TRUE(WriteBytes(P("f"), "other"));
    EXPECT_EQ(WriteFileAttributes(P(".f"), 0, &after), EEXIST);
    EXPECT_EQ(ReadBytes(P("f")), "other");
    EXPECT_EQ(ReadBytes(P(".f")), "x");
    EXPECT_EQ(WriteFileAttributes(P(".h"), faReadOnly, &after), 0);
    EXPECT_EQ(after, P("h"));
}

TEST_F(Attributes, HiddenAndWritableInOneGoOnAReadOnlyFile)
{
    ASSERT_TRUE(WriteBytes(P("ro.txt"), "x", 0444));
    EXPECT_TRUE(Run({P("ro.txt")}, true, {acClear, acSet, acLeave, acLeave}, std::nullopt, false));
    EXPECT_FALSE(Exists(P("ro.txt")));
    EXPECT_EQ(ReadFileAttributes(P(".ro.txt")), faHidden);
    EXPECT_TRUE(ModeOf(P(".ro.txt")) & S_IWUSR);
}

TEST_F(Attributes, TimeStampsFollowThePackedRuleAndKeepReadOnly)
{
    ASSERT_TRUE(WriteBytes(P("ro.txt"), "x", 0444));
    SetMTime(P("ro.txt"), 1000000000);
    const QDateTime t({2021, 3, 4}, {12, 34, 57});
    EXPECT_TRUE(Run({P("ro.txt")}, false, {}, PackedDateTime(t), false));
    EXPECT_EQ(MTimeOf(P("ro.txt")), QDateTime({2021, 3, 4}, {12, 34, 56}).toSecsSinceEpoch());
    EXPECT_EQ(ModeOf(P("ro.txt")), mode_t(0444));
    // 1975 cannot be packed: nothing to set, the time stays.
    EXPECT_FALSE(PackedDateTime(QDateTime({1975, 1, 1}, {0, 0, 0})).has_value());
}

TEST_F(Attributes, FoldersAndTheirContents)
{
    ::mkdir(P("d").constData(), 0755);
    ::mkdir(P("d/e").constData(), 0755);
    ASSERT_TRUE(WriteBytes(P("d/one"), "1"));
    ASSERT_TRUE(WriteBytes(P("d/e/two"), "2"));
    for (const char *p : {"d", "d/e", "d/one", "d/e/two"}) SetMTime(P(p), 1000000000);
    const QDateTime t({2022, 2, 2}, {2, 2, 2});
    const std::optional<QDateTime> packed = PackedDateTime(t);

    // Without sub-folders: the folder's own attributes change, its contents
    // and its time stay (folders keep their times; that is no failure).
    QList<QPair<QByteArray, int>> failures;
    EXPECT_TRUE(Run({P("d")}, true, {acSet, acLeave, acLeave, acLeave}, packed, false, &failures));
    EXPECT_TRUE(failures.isEmpty());
    EXPECT_EQ(ModeOf(P("d")), mode_t(0555));
    EXPECT_EQ(MTimeOf(P("d")), 1000000000);
    EXPECT_EQ(MTimeOf(P("d/one")), 1000000000);
    EXPECT_EQ(ModeOf(P("d/one")), mode_t(0644));
    ::chmod(P("d").constData(), 0755);

    // With sub-folders: every file at every depth gets the time; hiding
    // the contents renames them, inner folders included, depth first.
    EXPECT_TRUE(Run({P("d")}, true, {acLeave, acSet, acLeave, acLeave}, packed, true, &failures));
    EXPECT_TRUE(failures.isEmpty());
    EXPECT_TRUE(Exists(P(".d/.one")));
    EXPECT_TRUE(Exists(P(".d/.e/.two")));
    EXPECT_EQ(MTimeOf(P(".d/.one")), t.toSecsSinceEpoch());
    EXPECT_EQ(MTimeOf(P(".d/.e/.two")), t.toSecsSinceEpoch());

    // Making a tree read-only takes each folder's write permission only
    // after its contents were changed.
    EXPECT_TRUE(Run({P(".d")}, true, {acSet, acClear, acLeave, acLeave}, std::nullopt, true, &failures));
    EXPECT_TRUE(failures.isEmpty());
    EXPECT_EQ(ModeOf(P("d")), mode_t(0555));
    EXPECT_EQ(ModeOf(P("d/e")), mode_t(0555));
    EXPECT_EQ(ModeOf(P("d/e/two")), mode_t(0444));
    EXPECT_EQ(ModeOf(P("d/one")), mode_t(0444));
}

TEST_F(Attributes, EntriesThatCannotBeChangedAreListedAndTheRestGoOn)
{
    ASSERT_TRUE(WriteBytes(P("taken"), "visible"));
    ASSERT_TRUE(WriteBytes(P(".taken"), "hidden"));
    ASSERT_TRUE(WriteBytes(P("ok"), "x"));
    QList<QPair<QByteArray, int>> failures;
    EXPECT_FALSE(Run({P("missing"), P("taken"), P("ok")}, true, {acLeave, acSet, acLeave, acLeave}, std::nullopt, false,
                     &failures));
    ASSERT_EQ(failures.size(), 2);
    EXPECT_EQ(failures[0].first, P("missing"));
    EXPECT_EQ(failures[1], qMakePair(P("taken"), EEXIST));
    EXPECT_EQ(ReadBytes(P("taken")), "visible");
    EXPECT_EQ(ReadBytes(P(".taken")), "hidden");
    EXPECT_TRUE(Exists(P(".ok")));
}
