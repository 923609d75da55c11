// The tool command-line rule: which program starts with which arguments.

#include "tools/ToolCommand.h"

#include <gtest/gtest.h>

namespace {

// One table row: a description printed on failure, the tool's command line, the selected paths,
// and the expected starts in order, where an empty list means nothing starts.
struct TCase
{
    const char *what;
    QString line;
    QStringList selected;
    QList<TToolStart> expected;
};

} // namespace

// A line with %1 starts once per selected file, and once without a selection or without %1. Each
// substitution stays inside its word, and substituted text is not searched again. A word ending in
// ".exe" makes that whole leading text the program even when it contains a blank.
TEST(ToolCommand, StartsByTable)
{
    // The folder contains a blank, so every %2 case also checks that the folder stays one
    // argument.
    const QString folder = QStringLiteral("/home/u/my dir");
    const QString spaced = QStringLiteral("/home/u/my dir/a b$HOME.txt");
    const QString quote = QStringLiteral("/tmp/it's \"q\".txt");
    const QList<TCase> cases = {
        {"plain program, one start per file, path one argument",
         "/usr/bin/gedit %1",
         {spaced, quote},
         {{"/usr/bin/gedit", {spaced}}, {"/usr/bin/gedit", {quote}}}},
        {"both placeholders, each one argument",
         "/usr/bin/tool --in=%1 %2",
         {spaced},
         {{"/usr/bin/tool", {"--in=" + spaced, folder}}}},
        {"quoted words group and lose their quotes",
         "\"/opt/my app/run\" \"-x y\" %1",
         {"/a"},
         {{"/opt/my app/run", {"-x y", "/a"}}}},
        {"no %1 with files selected: one start",
         "/usr/bin/term --dir %2",
         {"/a", "/b"},
         {{"/usr/bin/term", {"--dir", folder}}}},
        {"%1 without a selection is no argument", "/usr/bin/gedit %1 -n", {}, {{"/usr/bin/gedit", {"-n"}}}},
        {"a substituted text is never searched again", "prog %1", {"/x/%2/y"}, {{"prog", {"/x/%2/y"}}}},
        {".exe rule: quoted program, parameters after the quote and one character",
         "\"C:/Program Files/ed.exe\" /n %1",
         {"/a b"},
         {{"C:/Program Files/ed.exe", {"/n", "/a b"}}}},
        {".exe rule: unquoted program with a blank",
         "/win/My Tool.exe %1 %2",
         {"/f"},
         {{"/win/My Tool.exe", {"/f", folder}}}},
        {".exe rule: nothing after the program", "/win/t.exe", {"/f"}, {{"/win/t.exe", {}}}},
        {"empty line starts nothing", "", {"/a"}, {}},
        {"blanks only start nothing", "   ", {}, {}},
        {"an explicit empty word stays", "prog \"\" %2", {}, {{"prog", {"", folder}}}},
    };
    for (const TCase &c : cases) {
        EXPECT_EQ(ToolStarts(c.line, c.selected, folder), c.expected) << c.what;
    }
}

TEST(ToolCommand, WordsAndFileLines)
{
    // Runs of blanks or tabs separate words; quotes group text and vanish even in the middle of a
    // word ("d\"e f\"g" gives "de fg"), and an unclosed quote runs to the end.
    EXPECT_EQ(SplitCommandWords("a  \"b c\"\td\"e f\"g"), QStringList({"a", "b c", "de fg"}));
    EXPECT_EQ(SplitCommandWords("\"unclosed word"), QStringList({"unclosed word"}));

    // Only the first "|" separates the caption from the command, so later bars stay in the command
    // line; "-" and an empty line are separators.
    const TToolLine tool = ParseToolLine("エディタ|/usr/bin/ed|it %1");
    EXPECT_FALSE(tool.Separator);
    EXPECT_EQ(tool.Caption, "エディタ");
    EXPECT_EQ(tool.CommandLine, "/usr/bin/ed|it %1");
    EXPECT_TRUE(ParseToolLine("-").Separator);
    EXPECT_TRUE(ParseToolLine("").Separator);

    // The user-menu line splits at the first "|" as well: the command comes before it and the
    // caption keeps the rest.
    const TUserMenuLine item = ParseUserMenuLine("mnuTabNew|新しく|開く");
    EXPECT_FALSE(item.Separator);
    EXPECT_EQ(item.Command, "mnuTabNew");
    EXPECT_EQ(item.Caption, "新しく|開く");
    EXPECT_TRUE(ParseUserMenuLine("-").Separator);
    EXPECT_EQ(UserMenuFileName(7), "mnuHdnMenu7.ini");
}
