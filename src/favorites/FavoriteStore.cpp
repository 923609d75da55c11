/*
 * Keeps the favorites record list with the placeholder at position 0, loads it from and saves it
 * to the favorites file, and answers queries over its pre-order layout. LoadFavorites, Replace and
 * Append change the list and then emit changed. Each of them also clears or sets FKeepFile, which
 * SaveFavorites reads to decide whether to write at all. The folder queries work by level: a
 * folder's contents are the records after it that are deeper than it, up to the first record at
 * its own level or shallower.
 */
#include "favorites/FavoriteStore.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

TFavoriteStore::TFavoriteStore(QObject *parent) : QObject(parent)
{
    // The placeholder goes in at construction, so readers that work by position see it even before
    // the first load.
    ResetFavoriteList(FavoriteList);
}

QString TFavoriteStore::LinkFolderTitle()
{
    return QStringLiteral("リンク");
}

void TFavoriteStore::AppendDefaultFavorites(TRecordList &list)
{
    TRecListItem folder;
    folder.sTitle = LinkFolderTitle();
    list.Add(folder);

    struct TDefault
    {
        const char *title;
        QStandardPaths::StandardLocation location;
    };
    const TDefault defaults[] = {
        {"ホーム", QStandardPaths::HomeLocation},          {"デスクトップ", QStandardPaths::DesktopLocation},
        {"ドキュメント", QStandardPaths::DocumentsLocation}, {"ダウンロード", QStandardPaths::DownloadLocation},
        {"ピクチャ", QStandardPaths::PicturesLocation},      {"ミュージック", QStandardPaths::MusicLocation},
        {"ビデオ", QStandardPaths::MoviesLocation},
    };
    const QString home = QDir::homePath();
    for (const TDefault &d : defaults) {
        const QString path = QStandardPaths::writableLocation(d.location);
        // An XDG folder that is not configured falls back to the home
        // folder, which is listed once, first. The home folder and its
        // children are local to the user; this runs once, at the first start.
        if (path.isEmpty() || (d.location != QStandardPaths::HomeLocation && path == home)) continue;
        if (!QFileInfo(path).isDir()) continue;
        TRecListItem item;
        // Level 1 puts each default inside the link folder appended just before the loop.
        item.iLevel = 1;
        item.sTitle = QString::fromUtf8(d.title);
        item.sPath = path;
        list.Add(item);
    }
}

void TFavoriteStore::LoadFavorites(const QString &fileName)
{
    ResetFavoriteList(FavoriteList);
    // Cleared first, so a file that now reads fine lifts an earlier block on saving.
    FKeepFile = false;
    if (!ReadFavoriteFile(fileName, FavoriteList)) {
        // Never replace a file that is there but could not be read (no
        // permission, not a regular file) with the defaults.
        if (QFileInfo::exists(fileName)) FKeepFile = true;
        else AppendDefaultFavorites(FavoriteList);
    }
    Q_EMIT changed();
}

bool TFavoriteStore::SaveFavorites(const QString &fileName) const
{
    // While the unreadable file is kept, this reports success without writing anything.
    if (FKeepFile) return true;
    return WriteFavoriteFile(fileName, FavoriteList);
}

void TFavoriteStore::Replace(const TRecordList &list)
{
    FavoriteList = list;
    // An empty replacement gets the placeholder back, so position 0 stays reserved.
    if (FavoriteList.GetCount() == 0) ResetFavoriteList(FavoriteList);
    // Once the list is edited it may overwrite even a file that could not be read.
    FKeepFile = false;
    Q_EMIT changed();
}

int TFavoriteStore::Append(const QString &title, const QString &path)
{
    TRecListItem item;
    item.sTitle = title;
    item.sPath = path;
    FKeepFile = false;
    const int at = FavoriteList.Add(item);
    Q_EMIT changed();
    return at;
}

QList<int> TFavoriteStore::FolderItems(int folder) const
{
    QList<int> out;
    if (folder < 0 || folder >= Count()) return out;
    // Example: records [placeholder, A level 0, B 1, C 2, D 1, E 0] with folder 1 give level 1. B
    // and D are collected, C is skipped, and E ends the scan, so the result is {2, 4}.
    const int level = folder == 0 ? 0 : Item(folder).iLevel + 1;
    for (int i = folder + 1; i < Count(); ++i) {
        const int l = Item(i).iLevel;
        // The first shallower record closes the folder; deeper ones belong to its sub-folders and
        // are skipped.
        if (l < level) break;
        if (l == level) out.append(i);
    }
    return out;
}

int TFavoriteStore::LinkFolder() const
{
    int found = -1;
    // Every record is scanned and the last match is kept, so a later top-level folder with the
    // same title wins.
    for (int i = 1; i < Count(); ++i) {
        const TRecListItem &item = Item(i);
        if (item.iLevel == 0 && item.sPath.isEmpty() && item.sTitle == LinkFolderTitle()) found = i;
    }
    return found;
}

QList<TRecListItem> TFavoriteStore::LinkItems() const
{
    QList<TRecListItem> out;
    const int folder = LinkFolder();
    if (folder < 0) return out;
    for (int i : FolderItems(folder)) out.append(Item(i));
    return out;
}
