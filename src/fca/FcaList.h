#pragma once
// The destination list of the file copy assistance: full folder paths and
// blank separator entries, with the editing rules of the list's commands,
// and the texts of the list box and of the log.
//
// Threads: any (no shared state).

#include <QString>
#include <QStringList>

#include <functional>

class TFcaList
{
public:
    const QStringList &Entries() const { return FEntries; }
    void SetEntries(const QStringList &entries) { FEntries = entries; }
    int Count() const { return int(FEntries.size()); }
    QString At(int index) const { return FEntries.value(index); }

    // Removes the entry (nothing when out of range).
    void Delete(int index);
    // A blank before the entry; nothing without one.
    void InsertBlank(int index);
    // A blank between every two entries (none before the first or after the last).
    void InsertBlanksBetweenAll();
    // Every blank entry goes except a blank first entry.
    void DeleteBlanks();
    void Clear() { FEntries.clear(); }
    // With more than one entry: the non-blank entries in the user's locale
    // order, letter case ignored, an entry equal to an earlier one apart
    // from case dropped; blanks go.
    void Sort();
    // Appends the folders among the paths (isFolder decides), then sorts.
    void AddFolders(const QStringList &paths, const std::function<bool(const QString &)> &isFolder);
    // Appends one path, then sorts (the current-folder command).
    void AddPath(const QString &path);
    // Appends every line of a list file (blank ones too), then sorts.
    void AddLoad(const QStringList &lines);

    // The texts of the list box for a width in pixels and a font size in
    // points: every character taken as 0.75 x the point size wide; an entry
    // wider than the list is shortened from the middle, keeping the start
    // and as many of the last folders as fit.
    QStringList DisplayTexts(int width, double pointSize, QChar delimiter = QLatin1Char('/')) const;

private:
    QStringList FEntries;
};

// The log of one copy or move: the sources, one per line, then
// "を <D> へ<verb>しました" or "...しようとしましたが失敗しました", then an empty line.
QStringList FcaLogLines(const QStringList &sources, const QString &destination, const QString &verb, bool succeeded);

// The name a destination list is saved under: ".lst" added when it has no extension.
QString FcaListFileName(const QString &chosen);
