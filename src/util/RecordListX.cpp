/*
 * Turns the tab colour list into lines of the file and back, and reads and writes the file through
 * the text-file helpers. A line holds the path, the font and back colours as text, and "1" or "0"
 * for the flag. Parsing takes the fields from the right, so the path may hold "|".
 */
#include "util/RecordListX.h"

#include "util/TextFile.h"
#include "util/uSub.h"

QStringList FormatTabColorLines(const TRecordListX &list)
{
    QStringList lines;
    for (int i = 0; i < list.GetCount(); ++i) {
        const TRecListItemX &item = list.GetItem(i);
        lines.append(QStringLiteral("%1|%2|%3|%4")
                         .arg(item.sPath, ColorToString(item.clFont), ColorToString(item.clBack),
                              item.bIsOnly ? QStringLiteral("1") : QStringLiteral("0")));
    }
    return lines;
}

void ParseTabColorLines(const QStringList &lines, TRecordListX &list)
{
    for (const QString &line : lines) {
        const QStringList fields = SplitText(line, QStringLiteral("|"));
        const qsizetype n = fields.size();
        if (n < 4) continue;
        TRecListItemX item;
        // For example, "/a|b|clRed|clBlack|1" splits into five fields; fields 0 and 1 are joined
        // back into "/a|b".
        item.sPath = fields.mid(0, n - 3).join(u'|');
        item.clFont = StringToColorDef(fields[n - 3], TabColorDefaultFont);
        item.clBack = StringToColorDef(fields[n - 2], TabColorDefaultBack);
        // Any flag text other than "1", "0" included, reads as false.
        item.bIsOnly = fields[n - 1] == QLatin1String("1");
        list.Add(item);
    }
}

bool ReadTabColorFile(const QString &path, TRecordListX &list)
{
    QString text;
    if (!ReadTextFile(path, &text)) return false;
    ParseTabColorLines(SplitLines(text), list);
    return true;
}

bool WriteTabColorFile(const QString &path, const TRecordListX &list)
{
    return WriteListFile(path, FormatTabColorLines(list));
}
