#include "util/RecordList.h"

#include "util/TextFile.h"

QString FavoritePlaceholderTitle()
{
    return QStringLiteral("ダミーデータ");
}

void ResetFavoriteList(TRecordList &list)
{
    list.Clear();
    TRecListItem placeholder;
    placeholder.sTitle = FavoritePlaceholderTitle();
    list.Add(placeholder);
}

QStringList FormatFavoriteLines(const TRecordList &list)
{
    QStringList lines;
    for (int i = 1; i < list.GetCount(); ++i) {
        const TRecListItem &item = list.GetItem(i);
        QString line(qMax(0, item.iLevel), u'\t');
        line += item.sTitle;
        if (!item.sPath.isEmpty()) line += u'|' + item.sPath;
        lines.append(line);
    }
    return lines;
}

void ParseFavoriteLines(const QStringList &lines, TRecordList &list)
{
    int depth = 0; // the level a line gets when its tabs do not say otherwise
    for (const QString &line : lines) {
        // Only leading tabs give the level; a tab inside a title is text.
        int tabs = 0;
        while (tabs < line.size() && line[tabs] == u'\t') ++tabs;
        if (depth != tabs) depth = tabs < depth ? tabs : 0;

        TRecListItem item;
        item.iLevel = depth;
        qsizetype bar = line.lastIndexOf(QStringView(u"|/"));
        if (bar < tabs) bar = line.lastIndexOf(u'|');
        if (bar >= tabs) {
            item.sTitle = line.mid(tabs, bar - tabs);
            item.sPath = line.mid(bar + 1);
        } else {
            item.sTitle = line.mid(tabs);
        }
        list.Add(item);
        if (bar < tabs) ++depth; // a group: what follows defaults to one level deeper
    }
}

bool ReadFavoriteFile(const QString &path, TRecordList &list)
{
    QString text;
    if (!ReadTextFile(path, &text)) return false;
    ParseFavoriteLines(SplitLines(text), list);
    return true;
}

bool WriteFavoriteFile(const QString &path, const TRecordList &list)
{
    return WriteListFile(path, FormatFavoriteLines(list));
}
