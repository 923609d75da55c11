#pragma once
// The link bar (tBarLink): one button per favorite directly inside the last
// top-level favorites folder titled "リンク". The favorites come through a
// small source function, so the bar does not depend on how the favorites
// are stored.
//
// User-interface thread only.

#include "tools/ToolHost.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class QToolBar;
class TFolderMenus;
class TRecordList;

// One favorites record as the link bar sees it.
struct TLinkRecord
{
    int Level = 0;
    QString Title;
    QString Path; // empty for a folder
    bool operator==(const TLinkRecord &) const = default;
};

// A button of the bar: the record's index in the list, title and path.
struct TLinkButton
{
    int Index = 0;
    QString Title;
    QString Path;
    bool operator==(const TLinkButton &) const = default;
};

// The buttons: after the last record of level 0 without a path titled
// exactly "リンク", each following record of level 1 that has a path, up
// to the first record of another level.
QList<TLinkButton> LinkBarButtons(const QList<TLinkRecord> &records);

// The records of a favorites record list (position 0 is its placeholder
// and is kept, so indexes match the list's).
QList<TLinkRecord> LinkRecordsOf(const TRecordList &list);
// The records of a "Favorite2.ini" file (placeholder first); empty when
// the file is missing.
QList<TLinkRecord> LinkRecordsOfFile(const QString &path);

class TLinkBar : public QObject
{
    Q_OBJECT
public:
    TLinkBar(const TToolHost &host, QToolBar *tBarLink, TFolderMenus *folderMenus, QObject *parent = nullptr);

    // Where the favorites come from.
    std::function<QList<TLinkRecord>()> Source;
    // How a link opens (like a favorite); defaults to OpenTab.
    std::function<void(const QString &path)> OpenLink;

    // BuildLinkBar after freeing the old buttons (the favorites refresh).
    void Rebuild();

private:
    TToolHost FHost;
    QPointer<QToolBar> FBar;
    TFolderMenus *FFolderMenus;
};
