#include "shell/FileListSort.h"

#include "shell/ListSort.h"
#include "shell/ShellFolder.h"
#include "util/NaturalCompare.h"
#include "util/PathText.h"

#include <QHash>
#include <QtEndian>

#include <algorithm>
#include <bit>
#include <cstddef>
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

enum : quintptr {
    kPlain = TSortRec::kPlain,
    kFolder = TSortRec::kFolder,
    kBrowsable = TSortRec::kBrowsable,
    kFlagMask = TSortRec::kFlagMask
};

// The first 16 bytes of a name key as two numbers that order like the bytes.
// A key shorter than 16 bytes is padded with zeros; a key byte at the start
// of a character is never zero, so the padded form orders the same as the
// key (a key that is a prefix of another still comes first).
inline void KeyHead(const char *key, quint32 length, quint64 head[2])
{
    quint64 a = 0, b = 0;
    if (length >= 16) {
        std::memcpy(&a, key, 8);
        std::memcpy(&b, key + 8, 8);
    } else if (length >= 8) {
        // The last eight bytes, moved so that the ones past the first eight
        // lead and zeros follow.
        std::memcpy(&a, key, 8);
        if (length > 8) {
            std::memcpy(&b, key + length - 8, 8);
            b = qToBigEndian(qFromBigEndian(b) << (8 * (16 - length)));
        }
    } else {
        std::memcpy(&a, key, length);
    }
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

namespace {

// A record's order key is 24 bytes: the column's key with its sign bit
// flipped, then the name key's head; their byte order (most significant
// first) is the order of the numbers. One of its bytes, as a load from the
// record and a shift.
struct TRecDigit
{
    size_t offset;
    quint64 flip;
    unsigned shift;

    explicit TRecDigit(unsigned at)
        : offset(at < 8 ? offsetof(TSortRec, key) : offsetof(TSortRec, head) + 8 * (at / 8 - 1)),
          flip(at < 8 ? quint64(1) << 63 : 0), shift(56 - 8 * (at % 8))
    {}
    unsigned operator()(const TSortRec &r) const
    {
        quint64 word;
        std::memcpy(&word, reinterpret_cast<const char *>(&r) + offset, 8);
        return unsigned((word ^ flip) >> shift) & 0xFF;
    }
};

// Sorts recs[0, n) whose order keys agree before byte `at`: a byte at a
// time into buckets in place (most significant first), skipping the bytes
// all records share; a small bucket, or one whose 24 bytes all agree, goes
// to the comparison sort.
template <class Less> void RadixSortRecs(TSortRec *recs, size_t n, unsigned at, const Less &less)
{
    constexpr size_t kSmall = 48;
    if (n <= kSmall) {
        if (n > 1) std::sort(recs, recs + n, less);
        return;
    }
    // The first byte that differs anywhere.
    quint64 differ[3] = {0, 0, 0};
    const TSortRec &first = recs[0];
    for (size_t i = 1; i < n; ++i) {
        differ[0] |= quint64(recs[i].key ^ first.key);
        differ[1] |= recs[i].head[0] ^ first.head[0];
        differ[2] |= recs[i].head[1] ^ first.head[1];
    }
    unsigned word = at / 8;
    while (word < 3 && !differ[word]) ++word;
    if (word == 3) {
        std::sort(recs, recs + n, less);
        return;
    }
    at = std::max(at, word * 8 + unsigned(std::countl_zero(differ[word])) / 8);

    const TRecDigit digit(at);
    quint32 count[256] = {};
    for (size_t i = 0; i < n; ++i) ++count[digit(recs[i])];
    quint32 next[256], end[256];
    quint32 sum = 0;
    for (unsigned b = 0; b < 256; ++b) {
        next[b] = sum;
        sum += count[b];
        end[b] = sum;
    }
    // Each record goes to its bucket by a cycle of swaps.
    for (unsigned b = 0; b < 256; ++b) {
        while (next[b] < end[b]) {
            TSortRec r = recs[next[b]];
            unsigned d = digit(r);
            while (d != b) {
                std::swap(r, recs[next[d]++]);
                d = digit(r);
            }
            recs[next[b]++] = r;
        }
    }
    quint32 start = 0;
    for (unsigned b = 0; b < 256; ++b) {
        if (count[b] > 1) RadixSortRecs(recs + start, count[b], at + 1, less);
        start += count[b];
    }
}

} // namespace

// Plain entries only: the order is strict (names differ), so the folders
// and the files are sorted ascending on their own by a compare without the
// flag tests, and a descending order is the ascending one reversed.
void TFileListSorter::SortPlain(std::vector<TSortRec> &recs, const char *keyBase, int direction)
{
    auto less = [keyBase](const TSortRec &a, const TSortRec &b) {
        if (a.key != b.key) return a.key < b.key;
        if (a.head[0] != b.head[0]) return a.head[0] < b.head[0];
        if (a.head[1] != b.head[1]) return a.head[1] < b.head[1];
        const TShellFileItem *ia = a.Item(), *ib = b.Item();
        const int r =
            NaturalCompareKeys(keyBase + ia->FKeyOffset, ia->FKeyLength, keyBase + ib->FKeyOffset, ib->FKeyLength);
        return r ? r < 0 : NameTieBreak(ia->PartItemID(), ib->PartItemID()) < 0;
    };
    const auto files = std::partition(recs.begin(), recs.end(), [](const TSortRec &r) { return r.Flags() & kFolder; });
    const size_t folders = size_t(files - recs.begin());
    // The key and the name heads decide nearly every pair: sorting on their
    // bytes leaves few comparisons, and none whose outcome a processor
    // cannot guess.
    RadixSortRecs(recs.data(), folders, 0, less);
    RadixSortRecs(recs.data() + folders, recs.size() - folders, 0, less);
    if (direction < 0) std::reverse(recs.begin(), recs.end());
}

namespace {

// The column's key of a plain entry (the type's rank is the caller's).
qint64 PlainColumnKey(int lParam, bool folder, const TFsData &d, PCItemIDList part)
{
    switch (lParam) {
    case 1: return folder ? 0 : d.size;
    case 3: return d.mtime;
    case 4:
    case 6: return TShellFolder::FileAttributesOf(part);
    default: return 0;
    }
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
    SetKey(item, name, length, keys);
}

void TFileListSorter::AppendKey(const char *name, int length, std::string &keys)
{
    NaturalAppendKeyBytes(name, length, keys);
}

int TFileListSorter::Compare(const TShellFolder *folder, const TSortParams &p, const TShellFileItem *a,
                             const TShellFileItem *b)
{
    if (p.bias && a->IsFolder() != b->IsFolder()) return (a->IsFolder() ? 20 : -20) * p.direction;
    bool ok = false;
    const int v = folder ? folder->CompareIDs(p.lParam, a->PartItemID(), b->PartItemID(), &ok) : 0;
    return (ok ? int(qint16(quint16(v))) : 0) * p.direction;
}

void TFileListSorter::SetKey(TShellFileItem *item, const char *name, int length, std::string &keys)
{
    const size_t start = keys.size();
    AppendKey(name, length, keys);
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
    bool allPlain = true;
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
            r.key =
                p.lParam == hcType ? typeRank.value(item->TypeIndex()) : PlainColumnKey(p.lParam, folderEntry, d, part);
        } else if (p.bias && folder) {
            if (IsBrowsableFolder(folder->AttributesOf(part, iaFolder | iaBrowsable))) flags |= kBrowsable;
        }
        r.tagged = reinterpret_cast<quintptr>(item) | flags;
        allPlain = allPlain && (flags & kPlain);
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
    if (allPlain && !p.bias) SortPlain(recs, keyBase, p.direction);
    else ListQuickSort(recs.data(), n, compare);
    for (qsizetype i = 0; i < n; ++i) {
        TShellFileItem *item = recs[size_t(i)].Item();
        items[size_t(i)] = item;
        item->FIndex = int(i);
    }
}

bool TFileListSorter::Prepare(std::vector<TSortRec> &recs, TShellFileItem *item, quint8 kind, const TFsData &d,
                              const std::string &keys, const TSortParams &p)
{
    if (!item->FHasKey) return false;
    const bool folder = kind == ikFolder;
    TSortRec &r = recs.emplace_back();
    r.key = PlainColumnKey(p.lParam, folder, d, item->PartItemID());
    KeyHead(keys.data() + item->FKeyOffset, item->FKeyLength, r.head);
    r.tagged = reinterpret_cast<quintptr>(item) | kPlain | (folder ? kFolder | kBrowsable : 0);
    return true;
}

void TFileListSorter::SortPrepared(std::vector<TSortRec> &recs, std::vector<TShellFileItem *> &items,
                                   const std::string &keys, const TSortParams &p)
{
    SortPlain(recs, keys.data(), p.direction);
    items.resize(recs.size());
    for (size_t i = 0; i < recs.size(); ++i) items[i] = recs[i].Item();
}
