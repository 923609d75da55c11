/*
 * Derives tab captions and inactive-tab colours from the settings, the favorites and the colour
 * list; each function scans its list front to back, so the first matching entry wins.
 */
#include "tabs/TabCaption.h"

#include "base/TypeIni.h"
#include "util/CStrFunc.h"
#include "util/RecordList.h"
#include "util/RecordListX.h"

QString TabCaptionFor(const QString &path, const TTypeIni &settings, const TRecordList *favorites, QChar delimiter)
{
    if (settings.TabCaption && favorites) {
        for (int i = 0; i < favorites->GetCount(); ++i) {
            const TRecListItem &fav = favorites->GetItem(i);
            if (fav.sPath.isEmpty() || fav.sPath.compare(path, Qt::CaseInsensitive) != 0) continue;
            // A favorite whose title equals its own path is skipped, so the scan goes on to a
            // later favorite with the same path and a distinct title.
            if (fav.sTitle.compare(fav.sPath, Qt::CaseInsensitive) != 0) return fav.sTitle;
        }
    }
    const int fix = settings.PageCaptionFixType;
    // Ordinals 0 to 4 are cast straight to TStretchStyle; any other value takes the folder-name
    // rule below.
    if (fix >= 0 && fix <= 4)
        return TCStrFunc::StrStretch(path, settings.PageCaptionSize, static_cast<TStretchStyle>(fix), delimiter);
    if (path.startsWith(QLatin1Char(':'))) return path;
    // With no delimiter, lastIndexOf gives -1 and mid(0) is the whole path; a trailing delimiter
    // gives an empty name, so the full path is returned.
    const QString last = path.mid(path.lastIndexOf(delimiter) + 1);
    return last.isEmpty() ? path : last;
}

bool TabColorFor(const QString &path, const TRecordListX &list, TColor *font, TColor *back)
{
    for (int i = 0; i < list.GetCount(); ++i) {
        const TRecListItemX &item = list.GetItem(i);
        const bool match = item.bIsOnly ? path.compare(item.sPath, Qt::CaseInsensitive) == 0
                                        : path.contains(item.sPath, Qt::CaseInsensitive);
        if (match) {
            *font = item.clFont;
            *back = item.clBack;
            return true;
        }
    }
    return false;
}

int TabColorIndexOf(const QString &path, const TRecordListX &list)
{
    for (int i = 0; i < list.GetCount(); ++i) {
        if (list.GetItem(i).sPath.compare(path, Qt::CaseInsensitive) == 0) return i;
    }
    return -1;
}
