// The batch rename: the name rule, and the job that renames row by row
// without ever replacing an entry (circles go through a temporary name),
// asks whether to go on after a failed row, and is undone in one step.

#include "common/FileTree.h"
#include "common/PrivateHome.h"

#include "filetools/BatchRenameJob.h"
#include "filetools/RenameRule.h"
#include "shell/FileOperation.h"

#include <QDir>

#include <gtest/gtest.h>

namespace {

// One table row: options applied to each old name in order, where a name's index in oldNames is
// its row index and newNames holds the expected results.
struct NameCase
{
    const char *what;
    TRenameOptions options;
    QStringList oldNames;
    QStringList newNames;
};

// Builds options for numbered names: before is the prefix, digits the zero-padded width, start the
// first number; appendOld puts the old stem after the number.
TRenameOptions Numbered(const QString &before, int digits, int start, bool appendOld = false)
{
    TRenameOptions o;
    o.numbered = true;
    o.before = before;
    o.digits = digits;
    o.start = start;
    o.appendOldName = appendOld;
    return o;
}

// Adds an extension change onto the options passed in, so it can be stacked on Numbered.
TRenameOptions Ext(const QString &ext, TRenameOptions o = {})
{
    o.changeExt = true;
    o.ext = ext;
    return o;
}

// Sets the letter case onto the options passed in, which can themselves be numbered.
TRenameOptions Case(TRenameCase c, TRenameOptions o = {})
{
    o.letterCase = c;
    return o;
}

} // namespace

TEST(RenameRule, Table)
{
    // Two digits starting at 1 with "_x" after the number: p.png becomes 01_x.png.
    TRenameOptions after = Numbered("", 2, 1);
    after.after = "_x";
    const NameCase cases[] = {
        {"numbered, the extension kept",
         Numbered("img_", 3, 9),
         {"b.txt", "a.doc", "c"},
         {"img_009.txt", "img_010.doc", "img_011"}},
        {"the old name appended",
         Numbered("img_", 3, 9, true),
         {"b.txt", "a.doc", "c"},
         {"img_009b.txt", "img_010a.doc", "img_011c"}},
        {"a number longer than the digits keeps all of them", Numbered("", 1, 9), {"a", "b.c"}, {"9", "10.c"}},
        {"text after the number", after, {"p.png"}, {"01_x.png"}},
        {"the extension without its dot", Ext("jpg"), {"a.png", "b", "c.tar.gz"}, {"a.jpg", "b.jpg", "c.tar.jpg"}},
        {"the extension with its dot", Ext(".jpg"), {"a.png", "b"}, {"a.jpg", "b.jpg"}},
        {"an empty extension strips it", Ext(""), {"a.png", "b", "x.y.z"}, {"a", "b", "x.y"}},
        {"a name that is all extension", Ext("txt"), {".bashrc"}, {".txt"}},
        {"numbered, then a new extension", Ext("md", Numbered("n", 2, 1)), {"a.txt", "b"}, {"n01.md", "n02.md"}},
        {"upper case changes ASCII only", Case(rcUpper), {"ｆｕｌｌ.txt", "abc_é.jpg"}, {"ｆｕｌｌ.TXT", "ABC_é.JPG"}},
        {"lower case changes the whole name", Case(rcLower, Numbered("IMG_", 1, 1)), {"X.JPG"}, {"img_1.jpg"}},
        {"nothing chosen leaves the names", TRenameOptions{}, {"Same.TXT"}, {"Same.TXT"}},
    };
    // The row index i is passed in, so the number is start + i; for Numbered("img_", 3, 9), row 1
    // gives 10, padded to 010.
    for (const NameCase &c : cases) {
        for (int i = 0; i < c.oldNames.size(); ++i)
            EXPECT_EQ(BuildNewName(c.options, c.oldNames[i], i), c.newNames[i]) << c.what;
    }
    // Default options change no names, while a case change alone counts as changing them.
    EXPECT_FALSE(TRenameOptions{}.ChangesNames());
    EXPECT_TRUE(Case(rcLower).ChangesNames());
}

// The undo history is cleared on both ends, so an undo step recorded by one test never reaches the
// next.
class BatchRenameJob : public PrivateHomeTest
{
protected:
    void SetUp() override
    {
        PrivateHomeTest::SetUp();
        FWork = FRoot + "/work";
        ::mkdir(FWork.constData(), 0755);
        ClearUndo();
    }
    void TearDown() override
    {
        ClearUndo();
        PrivateHomeTest::TearDown();
    }
    // Each file holds its own name as its content, so after renames the content shows which file
    // ended up where.
    void Write(const char *name) { ASSERT_TRUE(WriteBytes(FWork + '/' + name, name)); }
    QByteArray Read(const char *name) { return ReadBytes(FWork + '/' + name); }
    // Hidden entries are listed too, so a leftover temporary name would show up in the comparison.
    QStringList Names() const
    {
        QStringList names =
            QDir(QString::fromUtf8(FWork)).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        names.sort();
        return names;
    }
    // Runs the rows; each question is answered by `answer` and counted.
    bool Run(const QList<TBatchRenameJob::TRow> &rows, TFileAnswer answer = TFileAnswer::faSkip,
             QStringList *asked = nullptr)
    {
        // Rows are old and new names inside FWork; each question is answered with the same answer:
        // faSkip lets the run go on, faCancel stops it.
        TBatchRenameJob job(FWork, rows);
        // The handler captures asked and answer by reference; that is sound only because the job
        // runs and ends within this call.
        job.SetQuestionHandler([&](const TFileQuestion &q) {
            if (asked) asked->append(q.message);
            return answer;
        });
        return job.Run();
    }
    QByteArray FWork;
};

TEST_F(BatchRenameJob, SwapsAndCirclesGoThroughATemporaryNameAndLoseNothing)
{
    for (const char *n : {"a", "b", "x", "y", "z"}) Write(n);
    QStringList asked;
    // a and b swap, and x, y, z form a circle; no row is expected to be reported as failing.
    EXPECT_TRUE(Run({{"a", "b"}, {"b", "a"}, {"x", "y"}, {"y", "z"}, {"z", "x"}}, TFileAnswer::faSkip, &asked));
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_EQ(Read("a"), "b");
    EXPECT_EQ(Read("b"), "a");
    EXPECT_EQ(Read("y"), "x");
    EXPECT_EQ(Read("z"), "y");
    EXPECT_EQ(Read("x"), "z");
    EXPECT_EQ(Names(), QStringList({"a", "b", "x", "y", "z"})); // no temporary name left

    // One undo step gives every entry its old name back.
    EXPECT_EQ(GetUndo(), "元に戻す - 名前の変更(&U)");
    // A single undo is expected to reverse all five renames, temporary steps included.
    EXPECT_TRUE(DoUndo());
    for (const char *n : {"a", "b", "x", "y", "z"}) EXPECT_EQ(Read(n), n) << n;
    EXPECT_EQ(Names(), QStringList({"a", "b", "x", "y", "z"}));
}

TEST_F(BatchRenameJob, ATakenNameFailsThatRowOnlyAndYesGoesOn)
{
    // The later file already bears the first file's new name: the first
    // row fails and is asked about, the next one is renamed.
    for (const char *n : {"a.txt", "001.txt", "keep.txt", "c.txt"}) Write(n);
    QStringList asked;
    // Rows run in order: when a.txt is renamed, 001.txt still exists, so that row fails; c.txt
    // fails the same way against keep.txt, and the chains behind them succeed.
    EXPECT_FALSE(Run({{"a.txt", "001.txt"}, {"001.txt", "002.txt"}, {"c.txt", "keep.txt"}, {"keep.txt", "k2.txt"}},
                     TFileAnswer::faSkip, &asked));
    // One question is expected for each of the two failed rows.
    ASSERT_EQ(asked.size(), 2);
    // The question holds the full old path, CRLF, the new name, CRLF, then the prompt.
    EXPECT_EQ(asked[0], "変更前：" + QString::fromUtf8(FWork)
                            + "/a.txt\r\n001.txt\r\n"
                              "名前の変更が出来ませんでした。続行しますか？");
    EXPECT_EQ(Read("a.txt"), "a.txt");
    EXPECT_EQ(Read("002.txt"), "001.txt");
    EXPECT_EQ(Read("c.txt"), "c.txt"); // nothing was replaced
    EXPECT_EQ(Read("k2.txt"), "keep.txt");
    EXPECT_EQ(Names(), QStringList({"002.txt", "a.txt", "c.txt", "k2.txt"}));
}

TEST_F(BatchRenameJob, NoStopsTheRunAndKeepsWhatWasRenamed)
{
    for (const char *n : {"a", "b", "taken", "c"}) Write(n);
    QStringList asked;
    // Cancelling at b's failed row stops before c, yet a's rename stays in place.
    EXPECT_FALSE(Run({{"a", "a2"}, {"b", "taken"}, {"c", "c2"}}, TFileAnswer::faCancel, &asked));
    EXPECT_EQ(asked.size(), 1);
    EXPECT_EQ(Names(), QStringList({"a2", "b", "c", "taken"}));
    // Undo gives back what the stopped run renamed.
    EXPECT_TRUE(DoUndo());
    EXPECT_EQ(Names(), QStringList({"a", "b", "c", "taken"}));
}

TEST_F(BatchRenameJob, InvalidNewNamesFailTheirRows)
{
    Write("a");
    Write("b");
    QStringList asked;
    // A new name containing a slash and the name ".." are both refused, each with its own
    // question, and nothing is moved.
    EXPECT_FALSE(Run({{"a", "sub/a"}, {"b", ".."}}, TFileAnswer::faSkip, &asked));
    EXPECT_EQ(asked.size(), 2);
    EXPECT_EQ(Names(), QStringList({"a", "b"}));
}
