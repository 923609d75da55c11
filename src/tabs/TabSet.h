#pragma once
// The set of open tabs: one ordered list of folder path texts and the active
// position. The tab strip, the tab-list pane and the tab-switch menu are
// views of this one model and follow its signals, so the four sequences the
// window shows can never drift apart. A tab holds nothing but its path.
//
// Paths are compared without regard to case. The pure helpers below carry
// the rules of the tab commands (where a new tab goes, which tabs a close
// command removes, what sorting does) so they can be tested on their own.
//
// User-interface thread only.

#include <QObject>
#include <QString>
#include <QStringList>

class TTabSet : public QObject
{
    Q_OBJECT
public:
    explicit TTabSet(QObject *parent = nullptr) : QObject(parent) {}

    int Count() const { return int(FPaths.size()); }
    const QStringList &Paths() const { return FPaths; }
    QString Path(int index) const { return IsValid(index) ? FPaths[index] : QString(); }
    bool IsValid(int index) const { return index >= 0 && index < Count(); }
    // -1 only while the set is empty.
    int Active() const { return FActive; }
    QString ActivePath() const { return Path(FActive); }

    // First position of the path (case ignored); -1 when it is not open.
    int IndexOf(const QString &path) const;

    // Inserts at the position (clamped to 0..Count()); the active tab keeps
    // its path. Returns the position used.
    int Insert(int index, const QString &path);
    // Appends several tabs at the right end in one step.
    void Append(const QStringList &paths);
    // Removes one tab. The active position keeps pointing at the same tab
    // while it exists; when the active tab itself goes, the position stays
    // (clamped), the caller chooses the new active tab.
    void Remove(int index);
    void SetPath(int index, const QString &path);
    void SetActive(int index);
    // Swaps two tabs; the active tab keeps its path (so its position moves).
    void Swap(int a, int b);
    // Replaces everything; the active position is clamped.
    void Reset(const QStringList &paths, int active);
    // Sorts case-insensitively (stable); the tab holding the previously
    // active path becomes active (the last one when it occurs twice).
    void Sort();

Q_SIGNALS:
    void inserted(int index);
    void removed(int index);
    void changed(int index); // the path at the position changed
    void resetDone();        // order or count changed in bulk
    void activeChanged(int index);

private:
    QStringList FPaths;
    int FActive = -1;
};

// Where OpenTab inserts: TabInsertPos 0 leftmost, 1 rightmost, 2 left of
// the active tab, 3 right of it. Other values insert at the right end.
int TabInsertPosition(int tabInsertPos, int count, int active);

// "選択されたタブ以下のフォルダを閉じる(&U)": the positions to close, last to
// first, of tabs whose path contains `path` (case-sensitive), stopping so
// that one tab is always left.
QList<int> TabsBelowToClose(const QStringList &paths, const QString &path);

// "…以外全て閉じる": the positions to close, in closing order (those left
// of the kept tab left to right, then those right of it), as positions at
// the time each is closed.
QList<int> TabsOtherThanToClose(int count, int keep);

// Path cleaned the way OpenTab takes it: one trailing delimiter removed
// unless the path is the root "/" itself; empty gives the root folder.
QString TabPathForOpen(const QString &path, const QString &rootDir);
