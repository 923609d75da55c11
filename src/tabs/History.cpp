#include "tabs/History.h"

bool TFolderHistory::Add(const QString &path, int histMax)
{
    if (histMax <= 0) return false;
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

void TBackForward::Push(QStringList &list, const QString &path)
{
    list.append(path);
    while (list.size() > BackMax) list.removeFirst();
}

void TBackForward::Visit(const QString &path)
{
    if (path == FCurrent) return;
    if (!FCurrent.isEmpty()) Push(FBack, FCurrent);
    FForward.clear();
    FCurrent = path;
}

QString TBackForward::GoBack()
{
    return JumpBack(0);
}

QString TBackForward::GoForward()
{
    return JumpForward(0);
}

QString TBackForward::Jump(QStringList &from, QStringList &to, int k)
{
    const int n = int(from.size());
    if (k < 0 || k >= n) return QString();
    const int target = n - k - 1;
    // The current folder and the entries after the target move to the
    // other list, the nearest last.
    Push(to, FCurrent);
    for (int i = n - 1; i > target; --i) Push(to, from[i]);
    FCurrent = from[target];
    from = from.mid(0, target);
    return FCurrent;
}

QString TBackForward::JumpBack(int k)
{
    return Jump(FBack, FForward, k);
}

QString TBackForward::JumpForward(int k)
{
    return Jump(FForward, FBack, k);
}
