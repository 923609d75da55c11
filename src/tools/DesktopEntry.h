#pragma once
// Reading ".desktop" files for the launcher: the keys it needs and the
// Exec line as an argument list (Desktop Entry Specification). Field codes
// are expanded inside the word that holds them, so a substituted value is
// always part of exactly one argument; codes for files and URLs expand to
// nothing (the launcher starts an entry without files).
//
// No widgets; thread-safe.

#include <QString>
#include <QStringList>

struct TDesktopEntryInfo
{
    bool Valid = false; // a readable file with a [Desktop Entry] group
    QString Type;       // "Application", "Link", "Directory"
    QString Name;       // Name[ja] when given, else Name
    QString Icon;
    QString Exec;
    QString Path; // working folder
    QString Url;
    bool Terminal = false;
};

// Parses the text of a .desktop file.
TDesktopEntryInfo ParseDesktopEntry(const QString &text);
// Reads and parses a file (at most 1 MiB).
TDesktopEntryInfo ReadDesktopEntry(const QString &path);

// The argument list of an Exec value: the value's escapes undone, words
// split by blanks, double-quoted words with \" \` \$ \\ escapes; %f %F %u
// %U %d %D %n %N %v %m expand to nothing (a word made only of them is
// dropped), %i to "--icon" and the icon, %c to the name, %k to the file,
// %% to "%". Empty for an empty or unbalanced value.
QStringList DesktopExecArguments(const QString &exec, const TDesktopEntryInfo &entry, const QString &desktopFile);
