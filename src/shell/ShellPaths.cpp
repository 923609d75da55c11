// Helpers of util/uSub.h that go through the namespace: they live with the
// namespace, so that util does not depend on shell.

#include "shell/ItemID.h"
#include "util/uSub.h"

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
