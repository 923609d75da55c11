/*
 * Writes and reads the item ID list array block, pulls local paths out of a text/uri-list, and
 * assembles the mime data for a drag or the clipboard. MakeShellIDListArray turns each list into
 * bytes with ItemIDToBytes and lays them out after an offset table. ParseShellIDListArray reverses
 * this, checking every offset and list against the block before building new lists. MakeDragData
 * puts the ID list array block together with URL forms made from each item's path bytes.
 */
#include "shell/ShellDragData.h"

#include "shell/ShellIDList.h"
#include "util/PathText.h"

#include <QMimeData>
#include <QtEndian>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

void AppendU32(QByteArray &out, quint32 value)
{
    char bytes[4];
    qToLittleEndian(value, bytes);
    out.append(bytes, 4);
}

quint32 ReadU32(const QByteArray &block, qsizetype at)
{
    return qFromLittleEndian<quint32>(block.constData() + at);
}

// Length of the list starting at `at` up to and including its terminator;
// -1 when it does not end before `limit`.
qsizetype ListLengthAt(const QByteArray &block, qsizetype at, qsizetype limit)
{
    const auto *p = reinterpret_cast<const quint8 *>(block.constData());
    qsizetype pos = at;
    // Two bytes are needed to read an element's size within the limit; an element that jumps past
    // the limit ends the loop with -1.
    while (limit - pos >= 2) {
        // Each element starts with a 16-bit little-endian byte count that includes itself, and 0
        // ends the list. A count of 1 would never advance, so it is rejected. Example: elements of
        // 10 and 6 bytes plus the terminator give 18.
        const int cb = p[pos] | (p[pos + 1] << 8);
        if (cb == 0) return pos + 2 - at;
        if (cb < 2) return -1;
        pos += cb;
    }
    return -1;
}

} // namespace

QByteArray MakeShellIDListArray(PCItemIDList parent, const PCItemIDList *items, int count)
{
    if (!parent || count < 0 || (count > 0 && !items)) return {};
    QList<QByteArray> lists;
    lists.reserve(count + 1);
    lists.append(ItemIDToBytes(parent));
    for (int i = 0; i < count; ++i) {
        if (!items[i]) return {};
        lists.append(ItemIDToBytes(items[i]));
    }
    QByteArray out;
    AppendU32(out, quint32(count));
    // The first list starts right after the count word and the count + 1 offsets; with count 2
    // that is 4 * 4 = 16.
    quint32 offset = 4u * quint32(count + 2);
    for (const QByteArray &list : lists) {
        AppendU32(out, offset);
        offset += quint32(list.size());
    }
    for (const QByteArray &list : lists) out.append(list);
    return out;
}

bool ParseShellIDListArray(const QByteArray &block, PItemIDList *parent, QList<PItemIDList> *items)
{
    *parent = nullptr;
    items->clear();
    if (block.size() < 8) return false;
    const quint32 count = ReadU32(block, 0);
    // With count 2 the table holds 4 + 4 * 3 = 16 bytes.
    const qsizetype tableEnd = 4 + 4 * (qsizetype(count) + 1);
    if (tableEnd > block.size()) return false;

    // The lists may not overlap: each is walked only up to the next one's
    // start, so the work stays proportional to the block however many
    // offsets point at one long list.
    std::vector<std::pair<quint32, quint32>> starts; // offset, list number
    starts.reserve(size_t(count) + 1);
    for (quint32 i = 0; i <= count; ++i) {
        const quint32 at = ReadU32(block, 4 + 4 * qsizetype(i));
        // Each offset must point past the table and inside the block.
        if (at < tableEnd || at >= quint32(block.size())) return false;
        starts.emplace_back(at, i);
    }
    // Sorted by offset, each list may only run up to the next start. Two equal offsets give the
    // earlier one a limit equal to its start, so its length is -1 and the parse fails.
    std::sort(starts.begin(), starts.end());
    std::vector<qsizetype> lengths(starts.size());
    for (size_t k = 0; k < starts.size(); ++k) {
        const qsizetype limit = k + 1 < starts.size() ? qsizetype(starts[k + 1].first) : block.size();
        lengths[starts[k].second] = ListLengthAt(block, starts[k].first, limit);
    }

    QList<PItemIDList> lists;
    lists.reserve(qsizetype(count) + 1);
    for (quint32 i = 0; i <= count; ++i) {
        const quint32 at = ReadU32(block, 4 + 4 * qsizetype(i));
        const qsizetype length = lengths[i];
        // A length of -1, meaning unterminated or overlapping, yields no list, which rejects the
        // whole block.
        PItemIDList list = length > 0 ? ItemIDFromBytes(block.constData() + at, length) : nullptr;
        // Only the first element of each item is kept, so every item is a single relative element.
        if (list && i > 0) {
            PItemIDList first = CopyFirstItemID(list);
            FreeItemID(list);
            list = first;
        }
        if (!list) {
            // Lists already built are freed, so a failed parse leaves the caller owning nothing.
            for (PItemIDList &l : lists) FreeItemID(l);
            return false;
        }
        lists.append(list);
    }
    *parent = lists.takeFirst();
    *items = lists;
    return true;
}

QList<QByteArray> PathsOfUriList(const QByteArray &uriList)
{
    QList<QByteArray> out;
    for (const QByteArray &line : uriList.split('\n')) {
        // Trimming strips the '\r' of CRLF line ends as well as other surrounding blanks.
        const QByteArray url = line.trimmed();
        if (url.startsWith('#')) continue;
        const QByteArray path = LocalPathOfFileUrl(url);
        if (!path.isEmpty()) out.append(path);
    }
    return out;
}

QMimeData *MakeDragData(const TShellIDList &list, bool cut)
{
    auto *data = new QMimeData;
    data->setData(QString::fromLatin1(kShellIDListArrayMime),
                  MakeShellIDListArray(list.ParentID(), list.ItemIDs(), list.Count()));
    QByteArray uris;
    // The GNOME form is the word cut or copy followed by one URL per line.
    QByteArray gnome = cut ? QByteArrayLiteral("cut") : QByteArrayLiteral("copy");
    const PShellFolder folder = list.GetShellFolder();
    // Without a folder no paths can be made, so only the ID list array is set.
    for (int i = 0; folder && i < list.Count(); ++i) {
        const QByteArray path = folder->ChildPathBytes(list.ItemID(i));
        if (path.isEmpty()) continue;
        const QByteArray url = FileUrlOfPath(path);
        // Lines of a text/uri-list end in CRLF.
        uris += url + "\r\n";
        gnome += '\n' + url;
    }
    // The URL and cut-mark forms are added only when at least one item had a path.
    if (!uris.isEmpty()) {
        data->setData(QString::fromLatin1(kUriListMime), uris);
        data->setData(QString::fromLatin1(kGnomeCopiedFilesMime), gnome);
        data->setData(QString::fromLatin1(kKdeCutSelectionMime), cut ? "1" : "0");
    }
    return data;
}
