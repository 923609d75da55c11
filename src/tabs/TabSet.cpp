/*
 * TTabSet changes a path list and an active index and emits inserted, removed, changed or
 * resetDone before activeChanged, so listeners already see the new list when the active index
 * arrives. The free functions compute insert positions, close orders and cleaned open paths from
 * plain values.
 */
#include "tabs/TabSet.h"

#include <algorithm>
#include <numeric>

int TTabSet::IndexOf(const QString &path) const
{
    for (int i = 0; i < Count(); ++i) {
        if (FPaths[i].compare(path, Qt::CaseInsensitive) == 0) return i;
    }
    return -1;
}

int TTabSet::Insert(int index, const QString &path)
{
    index = std::clamp(index, 0, Count());
    FPaths.insert(index, path);
    // Inserting at or left of the active tab shifts it right: with active 1, inserting at 1 gives
    // active 2. An empty set had -1 and gets 0, and activeChanged also fires for that first tab.
    const bool shifted = FActive >= index;
    if (FActive < 0) FActive = 0;
    else if (shifted) ++FActive;
    Q_EMIT inserted(index);
    if (shifted || Count() == 1) Q_EMIT activeChanged(FActive);
    return index;
}

void TTabSet::Append(const QStringList &paths)
{
    if (paths.isEmpty()) return;
    FPaths += paths;
    if (FActive < 0) FActive = 0;
    Q_EMIT resetDone();
    Q_EMIT activeChanged(FActive);
}

void TTabSet::Remove(int index)
{
    if (!IsValid(index)) return;
    FPaths.removeAt(index);
    const int before = FActive;
    // With three tabs: active 2 and remove 2 leaves active 1. Active 1 and remove 1 keeps 1, which
    // is now the former third tab. Active 0 and remove 2 changes nothing and emits no
    // activeChanged.
    if (FActive > index || FActive >= Count()) --FActive;
    if (Count() == 0) FActive = -1;
    Q_EMIT removed(index);
    if (before != FActive || before == index) Q_EMIT activeChanged(FActive);
}

void TTabSet::SetPath(int index, const QString &path)
{
    // An identical path emits nothing; a difference only in case still counts as a change.
    if (!IsValid(index) || FPaths[index] == path) return;
    FPaths[index] = path;
    Q_EMIT changed(index);
}

void TTabSet::SetActive(int index)
{
    if (!IsValid(index)) return;
    if (index != FActive) {
        FActive = index;
        Q_EMIT activeChanged(FActive);
    }
}

void TTabSet::Swap(int a, int b)
{
    if (!IsValid(a) || !IsValid(b) || a == b) return;
    FPaths.swapItemsAt(a, b);
    Q_EMIT changed(a);
    Q_EMIT changed(b);
    if (FActive == a || FActive == b) {
        // The active index follows its path to the other position.
        FActive = FActive == a ? b : a;
        Q_EMIT activeChanged(FActive);
    }
}

void TTabSet::Reset(const QStringList &paths, int active)
{
    FPaths = paths;
    FActive = FPaths.isEmpty() ? -1 : std::clamp(active, 0, Count() - 1);
    Q_EMIT resetDone();
    Q_EMIT activeChanged(FActive);
}

void TTabSet::Sort()
{
    const QString active = ActivePath();
    QStringList sorted = FPaths;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    int newActive = FActive;
    if (FActive >= 0) {
        for (int i = 0; i < sorted.size(); ++i) {
            // The comparison is exact and the loop keeps the last match, so of two identical
            // active paths the later one becomes active.
            if (sorted[i] == active) newActive = i;
        }
    }
    Reset(sorted, newActive);
}

int TabInsertPosition(int tabInsertPos, int count, int active)
{
    // Active is clamped to 0..count; case 3 with active 4 of 5 tabs gives 5, the right end.
    active = std::clamp(active, 0, std::max(0, count));
    switch (tabInsertPos) {
    case 0: return 0;
    case 2: return std::min(active, count);
    case 3: return std::min(active + 1, count);
    default: return count;
    }
}

QList<int> TabsBelowToClose(const QStringList &paths, const QString &path)
{
    QList<int> out;
    int left = int(paths.size());
    // Counting down from the size, a match is taken only while more than one tab would remain: if
    // all three tabs match, the result is {2, 1} and tab 0 stays.
    for (int i = int(paths.size()) - 1; i >= 0 && left > 1; --i) {
        if (paths[i].contains(path, Qt::CaseSensitive)) {
            out.append(i);
            --left;
        }
    }
    return out;
}

QList<int> TabsOtherThanToClose(int count, int keep)
{
    QList<int> out;
    if (keep < 0 || keep >= count) return out;
    // Each close on the left shifts the kept tab one place left, so the
    // leftmost position is closed `keep` times; then the tab right of it.
    for (int i = 0; i < keep; ++i) out.append(0);
    // Example: count 5 and keep 2 give {0, 0, 1, 1}.
    for (int i = keep + 1; i < count; ++i) out.append(1);
    return out;
}

QString TabPathForOpen(const QString &path, const QString &rootDir)
{
    QString p = path;
    // "/a/" becomes "/a"; "/" stays because a path of size 1 is left alone.
    if (p.size() > 1 && p.endsWith(QLatin1Char('/'))) p.chop(1);
    if (p.isEmpty()) p = rootDir;
    return p;
}
