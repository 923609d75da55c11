#pragma once
// The window's histories: the folder history (most recent first, each path
// once), the closed-tab list (oldest first); back and forward are the folder
// tree's lists. Plain lists with their limits; the panes show them and the
// main window feeds them. Files: "HistList.ini" and "CloseList.ini", one
// path per line (see TextFile.h for the encoding).
//
// User-interface thread only.

#include <QString>
#include <QStringList>

// Folder history ("移動履歴"): position 0 is the most recent.
class TFolderHistory
{
public:
    const QStringList &Items() const { return FItems; }
    void SetItems(const QStringList &items) { FItems = items; }
    // Nothing when the limit is 0. Otherwise moves (or puts) the path to the
    // top, case ignored, and drops the last entry beyond the limit.
    // Returns whether the list changed.
    bool Add(const QString &path, int histMax);
    // Keeps the first (most recent) `histMax` entries.
    bool Trim(int histMax);

private:
    QStringList FItems;
};

// Closed tabs ("閉じた履歴"): the most recent at the end.
class TClosedTabs
{
public:
    const QStringList &Items() const { return FItems; }
    void SetItems(const QStringList &items) { FItems = items; }
    // Nothing when the limit is 0; the oldest entries beyond it go.
    bool Add(const QString &path, int closeMax);
    // Drops from the front until at most `closeMax` remain.
    bool Trim(int closeMax);
    // Removes and returns the last entry; empty when there is none.
    QString TakeLast();

private:
    QStringList FItems;
};
