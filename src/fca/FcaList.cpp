/*
 * Keeps the destination list of folder paths and blank separator rows and makes the texts shown
 * for it. Every add command appends and then calls Sort, so added lists come out sorted, without
 * duplicates, and with their blanks gone. Blanks come back only through InsertBlank and
 * InsertBlanksBetweenAll. DisplayTexts leaves the entries as they are and only shortens the copies
 * it returns. The two free functions build the log lines of one operation and the file name a list
 * is saved under.
 */
#include "fca/FcaList.h"

#include "util/CStrFunc.h"

#include <QCollator>
#include <QFileInfo>

#include <algorithm>

void TFcaList::Delete(int index)
{
    if (index >= 0 && index < Count()) FEntries.removeAt(index);
}

void TFcaList::InsertBlank(int index)
{
    if (index >= 0 && index < Count()) FEntries.insert(index, QString());
}

void TFcaList::InsertBlanksBetweenAll()
{
    // Walking down from the end keeps the indexes still to visit valid. For example, [A,B,C]
    // becomes [A,B,_,C] at i=2 and then [A,_,B,_,C] at i=1.
    for (int i = Count() - 1; i >= 1; --i) FEntries.insert(i, QString());
}

void TFcaList::DeleteBlanks()
{
    // Stopping at 1 keeps a blank first entry, and going backwards keeps the removals from
    // shifting entries not yet checked.
    for (int i = Count() - 1; i >= 1; --i)
        if (FEntries[i].isEmpty()) FEntries.removeAt(i);
}

void TFcaList::Sort()
{
    // A single entry is kept as it is, even when it is a blank.
    if (Count() <= 1) return;
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    QStringList sorted;
    for (const QString &entry : std::as_const(FEntries))
        if (!entry.isEmpty()) sorted.append(entry);
    // Stable sorting keeps entries that differ only in case in their old order, so the dedup below
    // keeps the one that came first.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [&](const QString &a, const QString &b) { return collator.compare(a, b) < 0; });
    QStringList unique;
    for (const QString &entry : std::as_const(sorted))
        if (unique.isEmpty() || collator.compare(unique.last(), entry) != 0) unique.append(entry);
    FEntries = unique;
}

void TFcaList::AddFolders(const QStringList &paths, const std::function<bool(const QString &)> &isFolder)
{
    for (const QString &path : paths)
        if (!path.isEmpty() && isFolder(path)) FEntries.append(path);
    Sort();
}

void TFcaList::AddPath(const QString &path)
{
    FEntries.append(path);
    Sort();
}

void TFcaList::AddLoad(const QStringList &lines)
{
    FEntries.append(lines);
    Sort();
}

QStringList TFcaList::DisplayTexts(int width, double pointSize, QChar delimiter) const
{
    QStringList texts;
    // Without a usable point size, the entries are shown unshortened.
    if (pointSize <= 0) return FEntries;
    // For example, width 300 at 9 points gives 300 x 4/3 / 9 = 44 characters. A 50-character entry
    // is 50 x 0.75 x 9 = 337 pixels, which is over 300, so it is cut to 44.
    const int maxLength = int(width * 4.0 / 3.0 / pointSize);
    for (const QString &entry : FEntries) {
        if (int(entry.size() * 0.75 * pointSize) > width)
            texts.append(TCStrFunc::StrStretch(entry, maxLength, TStretchStyle::ssDrive, delimiter));
        else texts.append(entry);
    }
    return texts;
}

QStringList FcaLogLines(const QStringList &sources, const QString &destination, const QString &verb, bool succeeded)
{
    QStringList lines = sources;
    lines.append(QStringLiteral("を ") + destination + QStringLiteral(" へ") + verb
                 + (succeeded ? QStringLiteral("しました") : QStringLiteral("しようとしましたが失敗しました")));
    lines.append(QString());
    return lines;
}

QString FcaListFileName(const QString &chosen)
{
    // An empty choice and a name that already has any extension are returned unchanged; "list"
    // becomes "list.lst".
    if (chosen.isEmpty() || !QFileInfo(chosen).suffix().isEmpty()) return chosen;
    return chosen + QStringLiteral(".lst");
}
