#include "shell/ShellPaths.h"

#include "shell/ItemID.h"

#include <QDir>

QString NormalizeShellPath(const QString &path)
{
    if (path.isEmpty()) return QString();
    // A relative path from the command line means the current folder's
    // entry; parsing names (trash:///, file://, ~) are left to the namespace.
    QString text = path;
    if (!text.startsWith(u'/') && !text.startsWith(u'~') && !text.contains(QLatin1String(":/")))
        text = QDir::currentPath() + u'/' + text;
    PItemIDList id = nullptr;
    if (!PathToItemID(text, id)) return QString();
    const QString result = ItemIDToPath(id);
    FreeItemID(id);
    return result;
}
