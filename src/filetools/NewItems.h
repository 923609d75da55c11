#pragma once
// Creating new entries: a folder or an empty text file with a numbered
// default name, a copy of a template file, and the lines of the
// multi-level folder dialog. Every entry is created exclusively (nothing
// that exists is touched or replaced): a taken name moves on to the next
// number, so gaps in a series are filled first.
//
// Any thread (the commands run them on a worker); paths are byte strings.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// "新しいフォルダ", then "新しいフォルダ（n）" (full-width parentheses).
QString NewFolderName(int n);
// "新規テキスト.txt", then "新規テキスト（n）.txt".
QString NewTextFileName(int n);
// "新規" + the template's name, then "新規<base>(n)<ext>" (half-width).
QString TemplateCopyName(const QString &templateName, int n);

struct TNewItem
{
    QByteArray path; // empty when nothing was made
    QString name;
    int error = 0; // errno of the failure
};

// Creates the first name of nameOf(0), nameOf(1), ... that is free in dir;
// create(path) returns 0, EEXIST (try the next name) or another errno.
TNewItem CreateNumbered(const QByteArray &dir, const std::function<QString(int)> &nameOf,
                        const std::function<int(const QByteArray &)> &create);
TNewItem CreateNewFolder(const QByteArray &dir);
TNewItem CreateNewTextFile(const QByteArray &dir);
// Copies the template (contents, permissions, times) by the engine.
TNewItem CreateFromTemplate(const QByteArray &dir, const QByteArray &templatePath);

// The file names in the template folder (hidden ones too, folders not), in
// the order the folder lists them; empty when it is missing.
QStringList TemplateFiles(const QString &templateFolder);

// The multi-level folder dialog's rule for one line: a line that begins
// with "/" is absolute, "~/" is below the home folder, any other line is
// below base. Empty lines give an empty path.
QString CreateDirTarget(const QString &base, const QString &line);
// Makes the folder with every missing level, top first; an existing folder
// counts as made. "." and ".." are refused (EINVAL). 0 or an errno value;
// *created receives the highest level that did not exist before.
int MakeFolderPath(const QByteArray &path, QByteArray *created = nullptr);
