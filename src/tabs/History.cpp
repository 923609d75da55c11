#include "tabs/History.h"

bool TFolderHistory::Add(const QString &path, int histMax)
{
    if (histMax <= 0)
        return false;
    if (!m_items.isEmpty() && m_items.first().compare(path, Qt::CaseInsensitive) == 0) {
        if (m_items.first() == path)
            return false;
    }
    for (int i = int(m_items.size()) - 1; i >= 0; --i) {
        if (m_items[i].compare(path, Qt::CaseInsensitive) == 0)
            m_items.removeAt(i);
    }
    m_items.prepend(path);
    while (m_items.size() > histMax)
        m_items.removeLast();
    return true;
}

bool TFolderHistory::Trim(int histMax)
{
    if (m_items.size() <= qMax(0, histMax))
        return false;
    m_items = m_items.mid(0, qMax(0, histMax));
    return true;
}

bool TClosedTabs::Add(const QString &path, int closeMax)
{
    if (closeMax <= 0)
        return false;
    m_items.append(path);
    while (m_items.size() > closeMax)
        m_items.removeFirst();
    return true;
}

bool TClosedTabs::Trim(int closeMax)
{
    bool changed = false;
    while (m_items.size() > qMax(0, closeMax)) {
        m_items.removeFirst();
        changed = true;
    }
    return changed;
}

QString TClosedTabs::TakeLast()
{
    return m_items.isEmpty() ? QString() : m_items.takeLast();
}

void TBackForward::Push(QStringList &list, const QString &path)
{
    list.append(path);
    while (list.size() > BackMax)
        list.removeFirst();
}

void TBackForward::Visit(const QString &path)
{
    if (path == m_current)
        return;
    if (!m_current.isEmpty())
        Push(m_back, m_current);
    m_forward.clear();
    m_current = path;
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
    if (k < 0 || k >= n)
        return QString();
    const int target = n - k - 1;
    // The current folder and the entries after the target move to the
    // other list, the nearest last.
    Push(to, m_current);
    for (int i = n - 1; i > target; --i)
        Push(to, from[i]);
    m_current = from[target];
    from = from.mid(0, target);
    return m_current;
}

QString TBackForward::JumpBack(int k)
{
    return Jump(m_back, m_forward, k);
}

QString TBackForward::JumpForward(int k)
{
    return Jump(m_forward, m_back, k);
}
