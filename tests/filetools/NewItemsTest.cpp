// New folders, text files and template copies: numbered default names
// (gaps filled first), exclusive creation, the template folder; and the
// multi-level folder dialog's lines.

#include "common/FileTree.h"
#include "common/PrivateHome.h"

#include "filetools/NewItems.h"
#include "util/PathText.h"

#include <QDir>

#include <gtest/gtest.h>

// Fixture with an empty work folder under the private root.
class NewItems : public PrivateHomeTest
{
protected:
    void SetUp() override
    {
        PrivateHomeTest::SetUp();
        FWork = FRoot + "/work";
        ::mkdir(FWork.constData(), 0755);
    }
    // Builds the on-disk byte path of a name, for names given as QString.
    QByteArray P(const QString &name) const { return FWork + '/' + EncodeFileName(name); }
    QByteArray FWork;
};

// Number 0 means no number. Folder and text names use full-width brackets; template copies put an
// ASCII bracket before the last extension, so a.tar.gz with 3 becomes 新規a.tar(3).gz.
TEST(NewItemNames, DefaultNames)
{
    EXPECT_EQ(NewFolderName(0), "新しいフォルダ");
    EXPECT_EQ(NewFolderName(2), "新しいフォルダ（2）");
    EXPECT_EQ(NewTextFileName(0), "新規テキスト.txt");
    EXPECT_EQ(NewTextFileName(1), "新規テキスト（1）.txt");
    EXPECT_EQ(TemplateCopyName("memo.txt", 0), "新規memo.txt");
    EXPECT_EQ(TemplateCopyName("memo.txt", 1), "新規memo(1).txt");
    EXPECT_EQ(TemplateCopyName("Report.docx", 1), "新規Report(1).docx");
    EXPECT_EQ(TemplateCopyName("README", 0), "新規README");
    EXPECT_EQ(TemplateCopyName("README", 1), "新規README(1)");
    EXPECT_EQ(TemplateCopyName("a.tar.gz", 3), "新規a.tar(3).gz");
}

TEST_F(NewItems, NumberingFillsGapsFirstAndNeverTouchesWhatExists)
{
    ::mkdir(P("新しいフォルダ").constData(), 0755);
    ::mkdir(P("新しいフォルダ（2）").constData(), 0755);
    // The plain name and number 2 exist, so the first free number, 1, is used; the next call skips
    // 2 and gets 3.
    TNewItem made = CreateNewFolder(FWork);
    EXPECT_EQ(made.name, "新しいフォルダ（1）");
    EXPECT_EQ(made.path, P("新しいフォルダ（1）"));
    EXPECT_EQ(CreateNewFolder(FWork).name, "新しいフォルダ（3）");

    // A file that bears the folder's name is passed over, not broken.
    ASSERT_TRUE(WriteBytes(P("新しいフォルダ（4）"), "keep"));
    EXPECT_EQ(CreateNewFolder(FWork).name, "新しいフォルダ（5）");
    EXPECT_EQ(ReadBytes(P("新しいフォルダ（4）")), "keep");

    ASSERT_TRUE(WriteBytes(P("新規テキスト.txt"), "mine"));
    // The existing text file is not overwritten; the new one is empty.
    made = CreateNewTextFile(FWork);
    EXPECT_EQ(made.name, "新規テキスト（1）.txt");
    EXPECT_TRUE(Exists(made.path));
    EXPECT_EQ(ReadBytes(P("新規テキスト.txt")), "mine");
    EXPECT_EQ(ReadBytes(made.path), "");
}

TEST_F(NewItems, TemplatesAreListedAndCopiedUnderNumberedNames)
{
    const QByteArray templates = FRoot + "/template";
    ::mkdir(templates.constData(), 0755);
    ASSERT_TRUE(WriteBytes(templates + "/memo.txt", "template text", 0640));
    ASSERT_TRUE(WriteBytes(templates + "/README", "readme"));
    ASSERT_TRUE(WriteBytes(templates + "/.hidden", "h"));
    ::mkdir((templates + "/folder").constData(), 0755);
    // Hidden files are listed and folders left out; the order is not fixed, so the list is sorted
    // before comparing. A missing template folder gives an empty list.
    QStringList listed = TemplateFiles(DecodeFileName(templates));
    listed.sort();
    EXPECT_EQ(listed, QStringList({".hidden", "README", "memo.txt"}));
    EXPECT_TRUE(TemplateFiles(DecodeFileName(FRoot + "/none")).isEmpty());

    TNewItem made = CreateFromTemplate(FWork, templates + "/memo.txt");
    EXPECT_EQ(made.name, "新規memo.txt");
    EXPECT_EQ(ReadBytes(made.path), "template text");
    made = CreateFromTemplate(FWork, templates + "/memo.txt");
    EXPECT_EQ(made.name, "新規memo(1).txt");
    EXPECT_EQ(ReadBytes(made.path), "template text");
    struct stat st;
    ASSERT_EQ(::stat(made.path.constData(), &st), 0);
    // The copy keeps the template's 0640 mode.
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(CreateFromTemplate(FWork, templates + "/README").name, "新規README");
    EXPECT_EQ(CreateFromTemplate(FWork, templates + "/README").name, "新規README(1)");

    // A missing template or a folder that cannot be written is told, with
    // nothing left behind.
    made = CreateFromTemplate(FWork, templates + "/gone");
    // A missing template gives an empty path and ENOENT.
    EXPECT_TRUE(made.path.isEmpty());
    EXPECT_EQ(made.error, ENOENT);
}

TEST_F(NewItems, CreationFailuresCarryTheirError)
{
    // When the parent folder does not exist, both calls return an empty path and ENOENT.
    TNewItem made = CreateNewFolder(FRoot + "/no/such/folder");
    EXPECT_TRUE(made.path.isEmpty());
    EXPECT_EQ(made.error, ENOENT);
    made = CreateNewTextFile(FRoot + "/no/such/folder");
    EXPECT_TRUE(made.path.isEmpty());
    EXPECT_EQ(made.error, ENOENT);
}

TEST(CreateDirLines, Table)
{
    const QString home = QDir::homePath();
    // Each line maps to its target: relative lines join the base folder, absolute lines stay, ~
    // means home, a backslash is not a separator, blank or all-space lines give nothing, and a
    // trailing CR is removed.
    struct
    {
        const char *line;
        QString target;
    } cases[] = {
        {"a/b", "/base/dir/a/b"},
        {"a", "/base/dir/a"},
        {"/abs/x/y", "/abs/x/y"},
        {"~/x", home + "/x"},
        {"a\\b", "/base/dir/a\\b"},
        {"", ""},
        {"   ", ""},
        {"a/b\r", "/base/dir/a/b"},
    };
    for (const auto &c : cases) EXPECT_EQ(CreateDirTarget("/base/dir", QString::fromUtf8(c.line)), c.target) << c.line;
    // A base with a trailing slash does not give a double slash.
    EXPECT_EQ(CreateDirTarget("/base/dir/", "x"), "/base/dir/x");
}

TEST_F(NewItems, MakeFolderPathMakesEveryLevel)
{
    QByteArray created;
    // created receives the topmost folder this call made, here work/a.
    EXPECT_EQ(MakeFolderPath(FWork + "/a/b/c", &created), 0);
    EXPECT_EQ(created, FWork + "/a");
    EXPECT_TRUE(Exists(FWork + "/a/b/c"));
    EXPECT_EQ(MakeFolderPath(FWork + "/a/b", &created), 0); // exists: fine
    // Nothing new was made, so created is empty.
    EXPECT_TRUE(created.isEmpty());
    EXPECT_EQ(MakeFolderPath(FWork + "/a/b/d/", &created), 0);
    // A trailing slash is ignored.
    EXPECT_EQ(created, FWork + "/a/b/d");
    ASSERT_TRUE(WriteBytes(FWork + "/file", "x"));
    // A file anywhere on the path, or at the path itself, gives ENOTDIR.
    EXPECT_EQ(MakeFolderPath(FWork + "/file/sub"), ENOTDIR);
    EXPECT_EQ(MakeFolderPath(FWork + "/file"), ENOTDIR);
    // A path with ".." is refused with EINVAL, and nothing is made.
    EXPECT_EQ(MakeFolderPath(FWork + "/a/../escape"), EINVAL);
    EXPECT_FALSE(Exists(FWork + "/escape"));
}
