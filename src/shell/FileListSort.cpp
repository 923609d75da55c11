#include "shell/FileListSort.h"

#include "shell/ListSort.h"
#include "shell/ShellFolder.h"
#include "util/NaturalCompare.h"
#include "util/PathText.h"

#include <QHash>
#include <QtEndian>

#include <algorithm>
#include <cstring>

TSortParams MakeSortParams(THeaderCaption column, int direction, bool oldSort, TShItemIDType folderType)
{
    TSortParams p;
    p.direction = direction < 0 ? -1 : 1;
    const bool newRule = !oldSort || folderType == itMyComputer;
    p.lParam = newRule && column == hcAttr ? 6 : int(column);
    p.bias = !newRule && column == hcLastWrite;
    return p;
}

bool SameParams(const TSortParams &a, const TSortParams &b)
{
    return a.direction == b.direction && a.lParam == b.lParam && a.bias == b.bias;
}

namespace {

// A sort record: 32 bytes, so that the partitions stream through the cache.
// The item pointer carries the flags in its low bits (items are 8-aligned).
enum : quintptr { kPlain = 1, kFolder = 2, kBrowsable = 4, kFlagMask = 7 };

struct TSortRec
{
    qint64 key;      // the column's key (plain entries)
    quint64 head[2]; // the name key's first 16 bytes, big-endian, zero-padded
    quintptr tagged; // TShellFileItem * | flags

    TShellFileItem *Item() const { return reinterpret_cast<TShellFileItem *>(tagged & ~quintptr(kFlagMask)); }
    quintptr Flags() const { return tagged & kFlagMask; }
};
static_assert(sizeof(TSortRec) == 32);

// The first 16 bytes of a name key as two numbers that order like the bytes.
// A key shorter than 16 bytes is padded with zeros; a key byte at the start
// of a character is never zero, so the padded form orders the same as the
// key (a key that is a prefix of another still comes first).
inline void KeyHead(const char *key, quint32 length, quint64 head[2])
{
    unsigned char buf[16] = {};
    std::memcpy(buf, key, length < 16 ? length : 16);
    quint64 a, b;
    std::memcpy(&a, buf, 8);
    std::memcpy(&b, buf + 8, 8);
    head[0] = qFromBigEndian(a);
    head[1] = qFromBigEndian(b);
}

inline int Sign64(qint64 a, qint64 b)
{
    return a < b ? -1 : (a > b ? 1 : 0);
}

// Ties of the natural order: the plain compare of the names (case and
// leading zeros), then their bytes.
int NameTieBreak(PCItemIDList a, PCItemIDList b)
{
    const char *na, *nb;
    int la, lb;
    if (!ElementNameView(a, na, la) || !ElementNameView(b, nb, lb)) return 0;
    int c;
    if (IsAsciiName(na, la) && IsAsciiName(nb, lb)) c = NaturalCompareAscii(na, la, nb, lb);
    else c = NaturalCompare(DecodeFileName(na, la), DecodeFileName(nb, lb));
    if (c) return c < 0 ? -1 : 1;
    c = std::memcmp(na, nb, size_t(qMin(la, lb)));
    if (c) return c < 0 ? -1 : 1;
    return la < lb ? -1 : (la > lb ? 1 : 0);
}

} // namespace

void TFileListSorter::EnsureKey(TShellFileItem *item, std::string &keys)
{
    if (item->FHasKey) return;
    PCItemIDList part = item->PartItemID();
    const quint8 kind = ElementKind(part);
    const char *name;
    int length;
    if ((kind != ikFolder && kind != ikFile) || NextItemID(part) || !ElementNameView(part, name, length)) return;
    const size_t start = keys.size();
    if (IsAsciiName(name, length)) NaturalAppendKeyAscii(name, length, keys);
    else NaturalAppendKey(DecodeFileName(name, length), keys);
    const size_t length2 = keys.size() - start;
    if (length2 > 0xFFFF || start > 0xFFFFFFFFu) {
        keys.resize(start);
        return;
    }
    item->FKeyOffset = quint32(start);
    item->FKeyLength = quint16(length2);
    item->FHasKey = true;
}

void TFileListSorter::Sort(std::vector<TShellFileItem *> &items, std::string &keys, const PShellFolder &folder,
                           const TSortParams &p)
{
    const qsizetype n = qsizetype(items.size());
    if (n < 2) return;
    for (TShellFileItem *item : items) EnsureKey(item, keys);

    // Type texts rank by their natural order; each item's type is looked
    // up once and kept in the item.
    QHash<int, int> typeRank;
    if (p.lParam == hcType) {
        QList<int> types;
        for (TShellFileItem *item : items) {
            const int t = item->TypeIndex();
            if (!typeRank.contains(t)) {
                typeRank.insert(t, 0);
                types.append(t);
            }
        }
        QList<QString> texts;
        for (int t : types) texts.append(TShellFolder::TypeNameText(t));
        QList<int> order(types.size());
        for (int i = 0; i < order.size(); ++i) order[i] = i;
        std::sort(order.begin(), order.end(), [&](int a, int b) { return NaturalCompare(texts[a], texts[b]) < 0; });
        for (int r = 0; r < order.size(); ++r) typeRank[types[order[r]]] = r;
    }

    std::vector<TSortRec> recs(static_cast<size_t>(n));
    for (qsizetype i = 0; i < n; ++i) {
        TShellFileItem *item = items[size_t(i)];
        TSortRec &r = recs[size_t(i)];
        r.key = 0;
        r.head[0] = r.head[1] = 0;
        quintptr flags = 0;
        PCItemIDList part = item->PartItemID();
        TFsData d;
        if (item->FHasKey && ReadFsData(part, d)) {
            flags = kPlain;
            const bool folderEntry = d.kind == ikFolder;
            if (folderEntry) flags |= kFolder | kBrowsable;
            KeyHead(keys.data() + item->FKeyOffset, item->FKeyLength, r.head);
            switch (p.lParam) {
            case 1: r.key = folderEntry ? 0 : d.size; break;
            case 2: r.key = typeRank.value(item->TypeIndex()); break;
            case 3: r.key = d.mtime; break;
            case 4:
            case 6: r.key = TShellFolder::FileAttributesOf(part); break;
            default: break;
            }
        } else if (p.bias && folder) {
            if (IsBrowsableFolder(folder->AttributesOf(part, iaFolder | iaBrowsable))) flags |= kBrowsable;
        }
        r.tagged = reinterpret_cast<quintptr>(item) | flags;
    }

    const TShellFolder *shell = folder.data();
    const char *keyBase = keys.data();
    auto compare = [&p, shell, keyBase](const TSortRec &a, const TSortRec &b) -> int {
        if (a.tagged == b.tagged) return 0; // the pivot meets itself once per partition
        const quintptr fa = a.Flags(), fb = b.Flags();
        if (p.bias && ((fa ^ fb) & kBrowsable)) return ((fa & kBrowsable) ? 20 : -20) * p.direction;
        int r;
        if (fa & fb & kPlain) {
            if ((fa ^ fb) & kFolder) r = (fa & kFolder) ? -1 : 1;
            else if (a.key != b.key) r = Sign64(a.key, b.key);
            else if (a.head[0] != b.head[0]) r = a.head[0] < b.head[0] ? -1 : 1;
            else if (a.head[1] != b.head[1]) r = a.head[1] < b.head[1] ? -1 : 1;
            else {
                const TShellFileItem *ia = a.Item(), *ib = b.Item();
                r = NaturalCompareKeys(keyBase + ia->FKeyOffset, ia->FKeyLength, keyBase + ib->FKeyOffset,
                                       ib->FKeyLength);
                if (r) r = r < 0 ? -1 : 1;
                else r = NameTieBreak(ia->PartItemID(), ib->PartItemID());
            }
        } else {
            bool ok = false;
            const int v = shell ? shell->CompareIDs(p.lParam, a.Item()->PartItemID(), b.Item()->PartItemID(), &ok) : 0;
            r = ok ? int(qint16(quint16(v))) : 0; // a failed call counts as equal
        }
        return r * p.direction;
    };
    ListQuickSort(recs.data(), n, compare);
    for (qsizetype i = 0; i < n; ++i) {
        TShellFileItem *item = recs[size_t(i)].Item();
        items[size_t(i)] = item;
        item->FIndex = int(i);
    }
}
