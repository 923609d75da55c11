/*
 * Thin wrappers over the list-file reader and writer, plus the start-up tab list. That list falls
 * back from the log to the open-tab file, is then filtered by existence, and ends at the root
 * folder when nothing is left.
 */
#include "tabs/TabLists.h"

#include "util/PathText.h"
#include "util/TextFile.h"

#include <QFileInfo>

QStringList ReadFolderList(const QString &fileName)
{
    return ReadListFile(fileName);
}

bool WriteFolderList(const QString &fileName, const QStringList &paths)
{
    return WriteListFile(fileName, paths);
}

QStringList StartupFolderList(const QString &baseDir, bool startLogList, bool checkDir, const QString &rootDir,
                              const std::function<bool(const QString &)> &folderExists)
{
    QStringList list;
    if (startLogList) list = ReadFolderList(baseDir + QLatin1String(LogListFileName));
    // The open-tab file is read only when the log is off or gave no lines.
    if (!startLogList || list.isEmpty()) list = ReadFolderList(baseDir + QLatin1String(DirListFileName));
    if (checkDir) {
        // A supplied test replaces IsFolderPath as the existence check.
        const auto exists = folderExists ? folderExists : IsFolderPath;
        QStringList kept;
        for (const QString &path : std::as_const(list)) {
            if (exists(path)) kept.append(path);
        }
        list = kept;
    }
    if (list.isEmpty()) list.append(rootDir);
    return list;
}

QString ListFileNameWithExtension(const QString &chosen, int filterIndex)
{
    // A chosen name with any suffix, e.g. "tabs.txt", is kept as is; "tabs" with the second filter
    // becomes "tabs.ini".
    if (chosen.isEmpty() || !QFileInfo(chosen).suffix().isEmpty()) return chosen;
    const QString ext = filterIndex == 2 ? QStringLiteral("ini") : QStringLiteral("lst");
    return chosen + QLatin1Char('.') + ext;
}

QString ListFileFilter()
{
    return QStringLiteral("ﾘｽﾄ(*.lst);;INI(*.ini);;全てのファイル(*)");
}
