#pragma once
// Command lines of the user tools and the external editors, and the files
// that list the tools ("Tools.ini") and the user menus ("mnuHdnMenu0.ini"...).
//
// A tool's command line names a program and its parameters. A line that
// holds ".exe" keeps the classic rule: the program ends with the first
// ".exe" (with its closing double quote when it is quoted) and the rest are
// the parameters. Every other line is split into words: blanks separate
// words, double quotes group a word and are removed, and the first word is
// the program. The parameters of either kind are split into words the same
// way, and the placeholders "%1" (a selected entry) and "%2" (the folder
// shown) are replaced inside each word, so a substituted path is always
// exactly one argument whatever blanks, quotes or "$" it holds. No shell is
// ever involved.
//
// No widgets; thread-safe.

#include <QList>
#include <QString>
#include <QStringList>

// One program start: the program and its argument list.
struct TToolStart
{
    QString Program;
    QStringList Args;
    bool operator==(const TToolStart &) const = default;
};

// Words of a text: blanks (space, tab) separate, double quotes group and
// are dropped; "" gives an empty word.
QStringList SplitCommandWords(const QString &text);

// The program and the parameter words of a command line (see above).
// The program comes without its quotes.
void SplitToolCommandLine(const QString &commandLine, QString &program, QStringList &params);

// Replaces every "%1" by `item` and every "%2" by `folder` in one pass (a
// substituted text is never searched again).
QString ReplaceToolPlaceholders(const QString &word, const QString &item, const QString &folder);

// The program starts of a tool run: with a selection and "%1" among the
// parameters, one start per selected entry in list order; otherwise one
// start with "%1" replaced by nothing. A word that held only placeholders
// and became empty is left out. An empty program gives no start.
QList<TToolStart> ToolStarts(const QString &commandLine, const QStringList &selected, const QString &folder);

// A line of "Tools.ini": "caption|command line"; a line without "|" is a
// separator.
struct TToolLine
{
    bool Separator = true;
    QString Caption;
    QString CommandLine;
};
TToolLine ParseToolLine(const QString &line);

// A line of a user-menu file: "command name|caption"; a line without "|" is
// a separator.
struct TUserMenuLine
{
    bool Separator = true;
    QString Command;
    QString Caption;
};
TUserMenuLine ParseUserMenuLine(const QString &line);

// File names in the base folder.
inline const char *const kToolsFile = "Tools.ini";
// "mnuHdnMenu" + number + ".ini".
QString UserMenuFileName(int number);
