#pragma once
// The favorites list of the main window: named folder paths in a tree of
// favorites folders, kept as one record list in tree pre-order (a folder is
// followed by its contents). Position 0 always holds the placeholder, so
// that 0 can stand for "no record" (the tree's root carries it).
//
// It is loaded from "Favorite2.ini" at start-up (the default favorites when
// the file does not exist) and written back when the window closes. Other
// parts (the link bar, the tab captions) read it through the read interface
// below and follow its `changed` signal.
//
// User-interface thread only.

#include "util/RecordList.h"

#include <QObject>

class TFavoriteStore : public QObject
{
    Q_OBJECT
public:
    explicit TFavoriteStore(QObject *parent = nullptr);

    // The records; position 0 is the placeholder.
    TRecordList FavoriteList;

    // Fresh list from the file: the placeholder, then the file's records,
    // or the default favorites when the file does not exist. A file that
    // exists but cannot be read leaves the list empty and is never
    // overwritten by SaveFavorites until the list is changed.
    void LoadFavorites(const QString &fileName);
    // Writes the records from position 1 (UTF-16 LE with BOM, atomic).
    // False when the file could not be written.
    bool SaveFavorites(const QString &fileName) const;

    // Replaces the list (the organizer's OK) and tells the readers.
    void Replace(const TRecordList &list);
    // Appends a top-level favorite; returns its position.
    int Append(const QString &title, const QString &path);
    // Tells the readers that the records changed in place.
    void NotifyChanged() { Q_EMIT changed(); }

    // ----- Read interface -----
    int Count() const { return FavoriteList.GetCount(); }
    const TRecListItem &Item(int index) const { return FavoriteList.GetItem(index); }
    // Positions of the records directly inside the folder record at
    // `folder` (0: the top level), in order.
    QList<int> FolderItems(int folder) const;
    // Position of the last top-level folder titled "リンク"; -1 when none.
    int LinkFolder() const;
    // The records directly inside that folder (the link bar's buttons).
    QList<TRecListItem> LinkItems() const;

    // The default favorites: a top-level folder "リンク" holding the home
    // folder and the XDG user folders that exist.
    static void AppendDefaultFavorites(TRecordList &list);
    // Title of the link bar's folder.
    static QString LinkFolderTitle();

Q_SIGNALS:
    // The records were replaced, added to or reloaded.
    void changed();

private:
    bool FKeepFile = false; // the file exists but could not be read
};
