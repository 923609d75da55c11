#pragma once
// The window's histories: the folder history (most recent first, each path
// once), the closed-tab list (oldest first) and back/forward through the
// folders shown. Plain lists with their limits; the panes show them and the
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

// Back and forward through the folders shown in the window, shared by all
// tabs. Each list holds at most BackMax entries; the most recent is last.
class TBackForward
{
public:
    static constexpr int BackMax = 9;

    const QStringList &Back() const { return FBack; }
    const QStringList &Forward() const { return FForward; }
    const QString &Current() const { return FCurrent; }

    // A new folder is shown by any means other than back/forward: the one
    // left goes to the back list and the forward list is cleared. Showing
    // the current folder again changes nothing.
    void Visit(const QString &path);
    // One step back (forward); returns the folder to show, empty when the
    // list is empty.
    QString GoBack();
    QString GoForward();
    // Jumps to the entry at menu position k (0 = most recent) of the back
    // (forward) list: every entry after it moves to the other list.
    QString JumpBack(int k);
    QString JumpForward(int k);

private:
    static void Push(QStringList &list, const QString &path);
    QString Jump(QStringList &from, QStringList &to, int k);
    QStringList FBack;
    QStringList FForward;
    QString FCurrent;
};
