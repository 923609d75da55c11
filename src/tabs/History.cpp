/*
 * Keeps two bounded path lists. The folder history removes duplicates ignoring case, puts the
 * newest first and cuts from the end. The closed-tab list appends at the end and cuts from the
 * front, so TakeLast returns the most recently closed path.
 */
#include "tabs/History.h"

bool TFolderHistory::Add(const QString &path, int histMax)
{
    if (histMax <= 0) return false;
    // Re-adding the top path in identical spelling changes nothing. A spelling that differs only
    // in case falls through, so the top entry is replaced by the new spelling.
    if (!FItems.isEmpty() && FItems.first().compare(path, Qt::CaseInsensitive) == 0) {
        if (FItems.first() == path) return false;
    }
    for (int i = int(FItems.size()) - 1; i >= 0; --i) {
        if (FItems[i].compare(path, Qt::CaseInsensitive) == 0) FItems.removeAt(i);
    }
    FItems.prepend(path);
    while (FItems.size() > histMax) FItems.removeLast();
    return true;
}

bool TFolderHistory::Trim(int histMax)
{
    if (FItems.size() <= qMax(0, histMax)) return false;
    FItems = FItems.mid(0, qMax(0, histMax));
    return true;
}

bool TClosedTabs::Add(const QString &path, int closeMax)
{
    if (closeMax <= 0) return false;
    FItems.append(path);
    while (FItems.size() > closeMax) FItems.removeFirst();
    return true;
}

bool TClosedTabs::Trim(int closeMax)
{
    bool changed = false;
    while (FItems.size() > qMax(0, closeMax)) {
        FItems.removeFirst();
        changed = true;
    }
    return changed;
}

QString TClosedTabs::TakeLast()
{
    return FItems.isEmpty() ? QString() : FItems.takeLast();
}
