#include "shell/ShellFileList.h"

#include "shell/ListSort.h"
#include "shell/ShFilesWatcher.h"
#include "shell/ShellNamespace.h"
#include "util/NaturalCompare.h"
#include "util/PathText.h"

#include <QHash>
#include <QThreadPool>
#include <QtEndian>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

QString HeaderCaptionText(int caption)
{
    switch (caption) {
    case hcName: return QStringLiteral("名前");
    case hcSize: return QStringLiteral("サイズ");
    case hcType: return QStringLiteral("ファイルの種類");
    case hcLastWrite: return QStringLiteral("更新日時");
    case hcAttr: return QStringLiteral("属性");
    default: return {};
    }
}

QList<int> TShellFileListOwner::SelectedRows(int rowCount) const
{
    QList<int> rows;
    for (int row = 0; row < rowCount; ++row)
        if (IsRowSelected(row)) rows.append(row);
    return rows;
}

// ---- sorting -----------------------------------------------------------------
//
// The order is the folder's CompareIDs with the column as lParam (shell
// column 6 for hcAttr under the new rule), its signed low 16 bits, times the
// column's direction; under the old rule the date column first puts
// browsable folders after (ascending) the files. For plain file-system
// entries the sort does not call CompareIDs: it compares keys made once per
// item that give exactly the order CompareIDs gives (folders first, the
// column's key, the name's natural order, ties by the name's bytes). Every
// other pair (the desktop's and the volume lists' special items) asks the
// folder.

struct TSortParams {
    int direction = 1;
    int lParam = 0;     // the column asked of the folder
    bool bias = false;  // the old rule's date-column folder bias
};

static TSortParams MakeSortParams(THeaderCaption column, int direction, bool oldSort, TShItemIDType folderType)
{
    TSortParams p;
    p.direction = direction < 0 ? -1 : 1;
    const bool newRule = !oldSort || folderType == itMyComputer;
    p.lParam = newRule && column == hcAttr ? 6 : int(column);
    p.bias = !newRule && column == hcLastWrite;
    return p;
}

static bool SameParams(const TSortParams &a, const TSortParams &b)
{
    return a.direction == b.direction && a.lParam == b.lParam && a.bias == b.bias;
}

namespace {

// A sort record: 32 bytes, so that the partitions stream through the cache.
// The item pointer carries the flags in its low bits (items are 8-aligned).
enum : quintptr { kPlain = 1, kFolder = 2, kBrowsable = 4, kFlagMask = 7 };

struct TSortRec {
    qint64 key;       // the column's key (plain entries)
    quint64 head[2];  // the name key's first 16 bytes, big-endian, zero-padded
    quintptr tagged;  // TShellFileItem * | flags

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

inline int Sign64(qint64 a, qint64 b) { return a < b ? -1 : (a > b ? 1 : 0); }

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

struct TFileListSorter {
    // Makes the item's name key when it is a plain entry without one.
    static void EnsureKey(TShellFileItem *item, std::string &keys)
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

    static void Sort(std::vector<TShellFileItem *> &items, std::string &keys, const PShellFolder &folder,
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
                    r = NaturalCompareKeys(keyBase + ia->FKeyOffset, ia->FKeyLength, keyBase + ib->FKeyOffset, ib->FKeyLength);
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
};

// ---- workers -------------------------------------------------------------------

// The link between the model and its workers. Results are queued to the
// model's thread only while the model lives; the model's destructor waits a
// little for running workers (a worker stuck on a dead mount is let go).
struct TShellFileList::TReceiver : std::enable_shared_from_this<TReceiver> {
    std::mutex lock;
    std::condition_variable idle;
    TShellFileList *list = nullptr; // guarded by lock
    int running = 0;                // guarded by lock

    void Post(std::function<void(TShellFileList *)> fn)
    {
        std::lock_guard guard(lock);
        if (!list) return;
        TShellFileList *target = list;
        // A model deleted before the call runs takes its queued calls along.
        QMetaObject::invokeMethod(target, [target, fn = std::move(fn)] { fn(target); }, Qt::QueuedConnection);
    }

    // Runs work on a thread of its own (here when no thread can be had).
    // Whatever the work holds is released before it counts as finished.
    void Start(std::function<void()> work)
    {
        {
            std::lock_guard guard(lock);
            ++running;
        }
        auto task = std::make_shared<std::function<void()>>(std::move(work));
        auto body = [self = shared_from_this(), task] {
            (*task)();
            *task = nullptr;
            {
                std::lock_guard guard(self->lock);
                --self->running;
            }
            self->idle.notify_all();
        };
        try {
            std::thread(body).detach();
        } catch (const std::system_error &) {
            body();
        }
    }

    // True when no worker runs any more within the time.
    bool WaitIdle(int ms)
    {
        std::unique_lock guard(lock);
        return idle.wait_for(guard, std::chrono::milliseconds(ms), [this] { return running == 0; });
    }
};

namespace {

constexpr quint32 kKindMask = iaFileSystem | iaFileSysAncestor | iaFolder | iaBrowsable | iaStream;

bool ReadDiskSpace(const QByteArray &path, qint64 &free, qint64 &size)
{
    struct statvfs sv;
    if (path.isEmpty() || ::statvfs(path.constData(), &sv) != 0) return false;
    free = qint64(sv.f_bavail) * qint64(sv.f_frsize);
    size = qint64(sv.f_blocks) * qint64(sv.f_frsize);
    return true;
}

} // namespace

// The items of one batch and their relative lists live in a few large
// blocks instead of two heap blocks each: a refill of 100,000 entries makes
// and frees far fewer blocks, and the items sit side by side for the passes
// over all of them. An item is destroyed in place (Destroy); its memory goes
// with the store. A renamed item gets a list of its own (ReplacePartItemID).
struct TShellFileList::TItemStore {
    struct TBlock {
        char *data;
        size_t capacity;
        size_t used;
    };
    std::vector<TBlock> items;
    std::vector<TBlock> lists;
    size_t total = 0;

    TItemStore() = default;
    TItemStore(const TItemStore &) = delete;
    TItemStore &operator=(const TItemStore &) = delete;
    ~TItemStore()
    {
        for (const TBlock &b : items) std::free(b.data);
        for (const TBlock &b : lists) std::free(b.data);
    }

    static char *Take(std::vector<TBlock> &blocks, size_t size, size_t blockSize)
    {
        if (blocks.empty() || blocks.back().capacity - blocks.back().used < size) {
            const size_t capacity = std::max(size, blockSize);
            char *data = static_cast<char *>(std::malloc(capacity));
            if (!data) return nullptr;
            blocks.push_back(TBlock{data, capacity, 0});
        }
        TBlock &b = blocks.back();
        char *at = b.data + b.used;
        b.used += size;
        return at;
    }

    // Takes id (freed here); nothing when memory runs out.
    TShellFileItem *Make(TShellFileList *owner, PItemIDList id, const PShellFolder &folder)
    {
        // Blocks grow with the batch: small folders stay small.
        const size_t count = std::clamp<size_t>(total, 32, 2048);
        char *at = Take(items, sizeof(TShellFileItem), count * sizeof(TShellFileItem));
        if (!at) {
            FreeItemID(id);
            return nullptr;
        }
        ++total;
        const size_t size = size_t(ItemIDSize(id));
        char *list = Take(lists, size, count * 64);
        if (!list) return new (at) TShellFileItem(owner, id, folder); // keeps its own list
        std::memcpy(list, id, size);
        FreeItemID(id);
        auto *item = new (at) TShellFileItem(owner, reinterpret_cast<PItemIDList>(list), folder);
        item->FPartInStore = true;
        return item;
    }

    static void Destroy(TShellFileItem *item)
    {
        if (item) item->~TShellFileItem();
    }
};

struct TShellFileList::TFillJob {
    // The request, fixed before the worker starts.
    bool navigation = false;
    bool fromWatcher = false;
    int rememberedRow = 0;
    PItemIDList folderID = nullptr;
    int level = -1;
    TShItemIDType folderType = itUnknown;
    quint32 flags = 0;
    TShVirtuaItems virtua;
    bool doSort = false;
    TSortParams sort;
    QByteArray path;
    TShellFileList *owner = nullptr; // only stored in the items
    std::function<void()> probe;
    std::atomic_bool cancel{false};

    // The result, read by the model once the worker has posted it.
    bool bound = false;
    bool cleared = false; // the model dropped its rows before the fill
    bool gone = false;
    PShellFolder folder;
    std::vector<TShellFileItem *> items;
    std::unique_ptr<TItemStore> store = std::make_unique<TItemStore>();
    std::string keys;
    bool diskKnown = false;
    qint64 diskFree = 0;
    qint64 diskSize = 0;

    ~TFillJob()
    {
        for (TShellFileItem *item : items) TItemStore::Destroy(item);
        FreeItemID(folderID);
    }

    // The item-kind rules of the desktop and its special folders.
    bool Keep(PCItemIDList id) const
    {
        if (level == 0) {
            switch (ItemIDTypeOf(1, id, folder->AttributesOf(id, kKindMask))) {
            case itBitBucket: return virtua.Contains(itBitBucket);
            case itNetWork: return virtua.Contains(itNetWork);
            case itVirtual: return false;
            default: return true;
            }
        }
        if (level == 1) {
            if (folderType == itNetWork) return virtua.Contains(itNetWork);
            if (folderType == itMyComputer && ItemIDTypeOf(2, folderID, folder->AttributesOf(id, kKindMask)) == itVirtual)
                return virtua.Contains(itVirtual);
        }
        return true;
    }

    bool Bind()
    {
        folder = BindToFolder(folderID);
        bound = folder != nullptr;
        return bound;
    }

    void Run()
    {
        if (Bind()) Fill();
    }

    void Fill()
    {
        items.reserve(1000);
        folder->EnumObjects(flags, [this](PItemIDList id) {
            if (probe) probe();
            if (!Keep(id)) {
                FreeItemID(id);
                return true;
            }
            TShellFileItem *item = store->Make(owner, id, folder);
            if (!item) return false;
            TFileListSorter::EnsureKey(item, keys);
            items.push_back(item);
            return !cancel.load(std::memory_order_relaxed);
        }, &cancel);
        if (cancel.load()) return;
        keys.shrink_to_fit(); // kept as long as the items
        // A folder removed while it was read lists what was read before (or
        // nothing) without an error: whether it is still there is asked
        // after every listing, whoever started it.
        if (!path.isEmpty()) {
            struct stat st;
            if (::stat(path.constData(), &st) != 0 ? (errno == ENOENT || errno == ENOTDIR) : !S_ISDIR(st.st_mode))
                gone = true;
        }
        if (doSort) TFileListSorter::Sort(items, keys, folder, sort);
        if (!gone) diskKnown = ReadDiskSpace(path, diskFree, diskSize);
    }
};

struct TShellFileList::TStatJob {
    quint64 itemsSerial = 0;
    QByteArray path;
    std::vector<TShellFileItem *> items; // not touched by the worker
    std::string names;                   // NUL-separated, in item order
    std::atomic_bool cancel{false};
    bool gone = false;
    std::vector<TFsData> data;
    std::vector<char> ok;

    void Run()
    {
        const int dfd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dfd < 0) {
            gone = errno == ENOENT || errno == ENOTDIR;
            return;
        }
        data.resize(items.size());
        ok.assign(items.size(), 0);
        const char *name = names.c_str();
        for (size_t i = 0; i < items.size() && !cancel.load(std::memory_order_relaxed); ++i) {
            bool folderEntry = false;
            TFsData d;
            if (*name && StatFsEntry(dfd, name, d, folderEntry)) {
                data[i] = d;
                ok[i] = 1;
            }
            name += std::strlen(name) + 1;
        }
        ::close(dfd);
    }
};

struct TShellFileList::TDiskQuery {
    QByteArray path;
    std::mutex lock;
    std::condition_variable answered;
    bool done = false; // guarded by lock, like the figures
    bool ok = false;
    qint64 free = 0;
    qint64 size = 0;
};

// ---- the model ----------------------------------------------------------------

TShellFileList::TShellFileList(TShellFileListOwner *owner, bool designing, QObject *parent)
    : QObject(parent), FOwner(owner), FShellIDList(new TShellIDList2), FReceiver(std::make_shared<TReceiver>())
{
    if (!FOwner) {
        FOwnOwner = std::make_unique<TShellFileListOwner>();
        FOwner = FOwnOwner.get();
    }
    FItems.reserve(1000);
    FReceiver->list = this;
    static std::once_flag preload;
    // The application waits for its global pool before it goes.
    std::call_once(preload, [] { QThreadPool::globalInstance()->start([] { TShellFolder::PreloadTypeNames(); }); });
    FClock.start();
    if (!designing) {
        FShFilesWatcher = new TShFilesWatcher(QString(), FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_DIR_NAME, this);
        FFilesInfoWatcher = new TShFilesWatcher(
            QString(), FILE_NOTIFY_CHANGE_ATTRIBUTES | FILE_NOTIFY_CHANGE_SIZE | FILE_NOTIFY_CHANGE_LAST_WRITE, this);
        connect(FShFilesWatcher, &TShFilesWatcher::OnChangeNotify, this, &TShellFileList::OnNamesChanged);
        connect(FFilesInfoWatcher, &TShFilesWatcher::OnChangeNotify, this, &TShellFileList::OnInfoChanged);
        connect(FShFilesWatcher, &TShFilesWatcher::OnTerminate, this, &TShellFileList::OnWatcherTerminated);
        connect(FFilesInfoWatcher, &TShFilesWatcher::OnTerminate, this, &TShellFileList::OnWatcherTerminated);
        for (TShFilesWatcher *w : {FShFilesWatcher, FFilesInfoWatcher})
            connect(w, &TShFilesWatcher::watchLimitReached, this, [this] { Q_EMIT watchLimitReached(); });
    }
}

TShellFileList::~TShellFileList()
{
    {
        std::lock_guard guard(FReceiver->lock);
        FReceiver->list = nullptr;
    }
    CancelJobs();
    for (TShFilesWatcher *w : {FShFilesWatcher, FFilesInfoWatcher}) {
        if (!w) continue;
        w->Stop();
        delete w;
    }
    // Cancelled workers end at their next entry; one stuck in a system call
    // on a dead mount is let go.
    FReceiver->WaitIdle(250);
    Clear();
    delete FShellIDList;
    FreeFolder();
}

TShellFileItem *TShellFileList::GetFileItem(int index) const
{
    return index >= 0 && index < Count() ? FItems[size_t(index)] : nullptr;
}

int TShellFileList::IndexOf(const TShellFileItem *item) const
{
    if (!item || item->FOwner != this) return -1;
    const int i = item->FIndex;
    return i >= 0 && i < Count() && FItems[size_t(i)] == item ? i : -1;
}

void TShellFileList::Clear()
{
    for (TShellFileItem *item : FItems) TItemStore::Destroy(item);
    FStore.reset();
    FItems.clear();
    FKeys.clear();
    FTotalSize = 0;
    ++FItemsSerial;
}

void TShellFileList::ReleaseItemsInBackground()
{
    // Freeing a large batch takes a while; nothing else refers to it.
    if (FItems.size() < 4096) {
        Clear();
        return;
    }
    struct TOldBatch {
        std::vector<TShellFileItem *> items;
        std::unique_ptr<TItemStore> store;
        ~TOldBatch()
        {
            for (TShellFileItem *item : items) TItemStore::Destroy(item);
        }
    };
    auto old = std::make_shared<TOldBatch>();
    old->items.swap(FItems);
    old->store = std::move(FStore);
    FItems.reserve(1000);
    FKeys.clear();
    FTotalSize = 0;
    ++FItemsSerial;
    FReceiver->Start([old = std::move(old)]() mutable { old.reset(); }); // freed by the worker
}

void TShellFileList::Renumber(int from)
{
    for (int i = from; i < Count(); ++i) FItems[size_t(i)]->FIndex = i;
}

// ---- the folder ----

void TShellFileList::FreeFolder()
{
    FreeItemID(FRootItemID);
    FreeItemID(FParentItemID);
    FreeItemID(FPartItemID);
    FFolder.reset();
    FFolderType = itUnknown;
    FPath.clear();
}

void TShellFileList::SetFolder(PCItemIDList absolute)
{
    PItemIDList copy = CopyItemID(absolute); // absolute may be one of ours
    FreeFolder();
    FRootItemID = copy;
    FFolderType = ItemIDType(FRootItemID);
    FPath = ItemIDToPathBytes(FRootItemID);
}

PCItemIDList TShellFileList::ParentItemID()
{
    if (!FParentItemID) {
        const int level = Level();
        if (level == 1) FParentItemID = AllocItemID(2);
        else if (level > 1) FParentItemID = CopyParentItemID(FRootItemID);
    }
    return FParentItemID;
}

PCItemIDList TShellFileList::PartItemID()
{
    if (!FPartItemID) FPartItemID = CopyLastItemID(FRootItemID);
    return FPartItemID;
}

QString TShellFileList::Path() const
{
    return DecodeFileName(FPath);
}

PShellFolder TShellFileList::ShellFolder() const
{
    return FFolder ? FFolder : BindToFolder(FRootItemID);
}

PShellFolder TShellFileList::ParentShellFolder() const
{
    return ParentFolderOf(FRootItemID);
}

// ---- columns ----

void TShellFileList::SetColumnLayout(const QList<int> &order, const QList<int> &widths)
{
    FColumnOrder = order;
    FColumnWidth = widths;
}

void TShellFileList::SaveColumnLayout()
{
    const int n = FOwner->ColumnCount();
    if (n <= 1) return;
    FColumnOrder = FOwner->ColumnOrder();
    QList<int> widths(n);
    for (int i = 0; i < n; ++i) {
        int w = FOwner->ColumnWidth(i);
        // A column squeezed to 50 pixels keeps the width it had.
        if (w == 50 && i < FColumnWidth.size() && FColumnWidth[i] != 0) w = FColumnWidth[i];
        widths[i] = w;
    }
    FColumnWidth = widths;
}

void TShellFileList::ApplyColumnLayout()
{
    if (!HasFileSystemPath()) {
        FOwner->RebuildColumns({TListColumn{HeaderCaptionText(hcName), FOwner->ViewWidth() / 2, false}}, {0});
        return;
    }
    if (FOwner->ColumnCount() > 1) return;
    // Never saved yet (the first folder had no path): the five columns in
    // their own order at equal widths.
    QList<int> order = FColumnOrder;
    if (order.isEmpty())
        for (int i = 0; i < kHeaderCaptionCount; ++i) order.append(i);
    QList<TListColumn> columns;
    for (int i = 0; i < order.size(); ++i) {
        const int width = i < FColumnWidth.size() ? FColumnWidth[i] : FOwner->ViewWidth() / kHeaderCaptionCount;
        columns.append(TListColumn{HeaderCaptionText(i), width, i == hcSize});
    }
    FOwner->RebuildColumns(columns, order);
}

// ---- navigation and refill ----

std::shared_ptr<TShellFileList::TFillJob> TShellFileList::MakeFillJob(bool navigation, bool fromWatcher, int rememberedRow)
{
    auto job = std::make_shared<TFillJob>();
    job->navigation = navigation;
    job->fromWatcher = fromWatcher;
    job->rememberedRow = rememberedRow < 0 ? 0 : rememberedRow;
    job->folderID = CopyItemID(FRootItemID);
    job->level = Level();
    job->folderType = FFolderType;
    job->flags = SHCONTF_FOLDERS | SHCONTF_NONFOLDERS | (FOwner->IncludeHidden() ? quint32(SHCONTF_INCLUDEHIDDEN) : 0u);
    job->virtua = FOwner->ShVirtuaItems();
    job->doSort = HasFileSystemPath() || FSortType != hcAttr;
    job->sort = MakeSortParams(FSortType, FSortArray[FSortType], FOldSort, FFolderType);
    job->path = FPath;
    job->owner = this;
    job->probe = FProbe;
    return job;
}

void TShellFileList::CancelJobs()
{
    if (FFillJob) FFillJob->cancel = true;
    if (FStatJob) FStatJob->cancel = true;
    FFillJob.reset();
    FStatJob.reset();
}

void TShellFileList::CancelRefill()
{
    if (!IsBusy()) return;
    // The watchers stay off: arming them would stat the folder, which may
    // be the one that does not answer.
    CancelJobs();
    SetBusy();
}

void TShellFileList::SetBusy()
{
    const bool busy = IsBusy();
    if (busy == FBusy) return;
    FBusy = busy;
    Q_EMIT busyChanged(busy);
}

void TShellFileList::StartFill(bool navigation, bool fromWatcher, int rememberedRow)
{
    if (!FRootItemID) return;
    CancelJobs();
    StopWatchers();
    FTotalSize = 0;
    std::shared_ptr<TFillJob> job = MakeFillJob(navigation, fromWatcher, rememberedRow);
    FFillJob = job;
    SetBusy();
    FReceiver->Start([job, receiver = FReceiver] {
        job->Run();
        receiver->Post([job](TShellFileList *list) { list->ApplyFill(job); });
    });
}

int TShellFileList::RunFillNow(bool navigation, int rememberedRow)
{
    if (!FRootItemID) return Count();
    CancelJobs();
    StopWatchers();
    FTotalSize = 0;
    std::shared_ptr<TFillJob> job = MakeFillJob(navigation, false, rememberedRow);
    FFillJob = job;
    if (job->Bind()) {
        // The old items go before the new ones are made, so their memory
        // serves the new ones.
        job->cleared = true;
        FOwner->BeginUpdate();
        Clear();
        FOwner->SetRowCount(0);
        FOwner->EndUpdate();
        job->Fill();
    }
    ApplyFill(job);
    return Count();
}

int TShellFileList::EnterFolder(PCItemIDList absolute)
{
    SaveColumnLayout();
    const int focused = FOwner->FocusedRow();
    SetFolder(absolute);
    CancelJobs();
    // The rows of the old folder go at once: their items belong to it.
    FOwner->BeginUpdate();
    Clear();
    FOwner->SetRowCount(0);
    FOwner->EndUpdate();
    ApplyColumnLayout();
    return focused;
}

void TShellFileList::Navigate(PCItemIDList absolute)
{
    if (!absolute || !FOwner->WindowReady()) return;
    const int focused = EnterFolder(absolute);
    StartFill(true, false, focused);
}

int TShellFileList::NavigateNow(PCItemIDList absolute)
{
    if (!absolute || !FOwner->WindowReady()) return Count();
    const int focused = EnterFolder(absolute);
    return RunFillNow(true, focused);
}

void TShellFileList::Refill()
{
    StartFill(false, false, FOwner->FocusedRow());
}

int TShellFileList::RefillNow()
{
    return RunFillNow(false, FOwner->FocusedRow());
}

void TShellFileList::ApplyFill(const std::shared_ptr<TFillJob> &job)
{
    if (job != FFillJob) return; // a newer request took over
    FFillJob.reset();
    if (!job->bound) {
        // The folder cannot be bound: the rows stay as they are.
        SetBusy();
        return;
    }
    if (job->gone) {
        FolderGone();
        SetBusy();
        return;
    }
    // The items arrive sorted; filtering keeps that order.
    std::vector<TShellFileItem *> kept;
    kept.reserve(job->items.size());
    for (size_t i = 0; i < job->items.size(); ++i) {
        TShellFileItem *item = job->items[i];
        job->items[i] = nullptr;
        bool accept = true;
        FOwner->ShFilter(item, accept);
        if (accept) kept.push_back(item);
        else TItemStore::Destroy(item);
    }
    job->items.clear();

    FOwner->BeginUpdate();
    // A refill of the folder shown kept its rows meanwhile: the focus may
    // have moved since the request.
    int remembered = job->rememberedRow;
    if (!job->navigation && !job->cleared && FOwner->FocusedRow() >= 0) remembered = FOwner->FocusedRow();
    ReleaseItemsInBackground();
    FItems = std::move(kept);
    if (FItems.capacity() < 1000) FItems.reserve(1000);
    FKeys = std::move(job->keys);
    FStore = std::move(job->store);
    FFolder = job->folder;
    Renumber();
    const TSortParams now = MakeSortParams(FSortType, FSortArray[FSortType], FOldSort, FFolderType);
    const bool wantSort = HasFileSystemPath() || FSortType != hcAttr;
    if (wantSort && (!job->doSort || !SameParams(job->sort, now))) SortItems(); // the sort changed meanwhile
    if (job->diskKnown) {
        FDiskPath = job->path;
        FDiskFree = job->diskFree;
        FDiskSize = job->diskSize;
        FDiskAt = FClock.elapsed();
    }
    const int count = Count();
    FOwner->SetRowCount(count);
    if (count > 0) {
        const int row = remembered < count ? remembered : count - 1;
        FOwner->SetFocusedRow(row);
        FOwner->ScrollToRow(row);
        if (job->navigation) FOwner->ScrollToRow(0);
    }
    FOwner->ShListChange();
    FOwner->EndUpdate();
    StartWatchers();
    SetBusy();
}

void TShellFileList::FolderGone()
{
    CancelJobs();
    StopWatchers();
    FOwner->BeginUpdate();
    Clear();
    FreeFolder();
    FOwner->SetRowCount(0);
    FOwner->ShListChange();
    FOwner->EndUpdate();
    FOwner->ShFolderGone();
}

// ---- sorting ----

void TShellFileList::SortItems()
{
    if (!HasFileSystemPath() && FSortType == hcAttr) return;
    TFileListSorter::Sort(FItems, FKeys, ShellFolder(), MakeSortParams(FSortType, FSortArray[FSortType], FOldSort, FFolderType));
}

void TShellFileList::Sort(THeaderCaption column)
{
    if (!HasFileSystemPath() && column == hcAttr) return;
    FOwner->BeginUpdate();
    FSortType = column;
    TShellFileItem *focused = GetFileItem(FOwner->FocusedRow());
    const int count = Count();
    const QList<int> selected = FOwner->SelectedRows(count);
    // Remember the smaller of the two sets.
    const bool keepUnselected = count - selected.size() < selected.size();
    std::vector<TShellFileItem *> remembered;
    if (keepUnselected) {
        remembered.reserve(size_t(count - selected.size()));
        qsizetype next = 0;
        for (int row = 0; row < count; ++row) {
            if (next < selected.size() && selected[next] == row) ++next;
            else remembered.push_back(FItems[size_t(row)]);
        }
    } else {
        remembered.reserve(size_t(selected.size()));
        for (int row : selected)
            if (TShellFileItem *item = GetFileItem(row)) remembered.push_back(item);
    }
    SortItems();
    FOwner->SetAllRowsSelected(keepUnselected);
    for (TShellFileItem *item : remembered) FOwner->SetRowSelected(item->FIndex, !keepUnselected);
    if (focused) FOwner->SetFocusedRow(focused->FIndex);
    FOwner->EndUpdate();
    FOwner->Repaint();
}

// ---- selection and rows ----

TShellIDList *TShellFileList::SelectedIDList()
{
    // Copies: a refill may replace the items while a menu or a command
    // still holds the selection.
    FShellIDList->Clear();
    FShellIDList->SetParentID(CopyItemID(FRootItemID));
    for (int row : FOwner->SelectedRows(Count()))
        if (TShellFileItem *item = GetFileItem(row)) FShellIDList->AddOwned(CopyItemID(item->PartItemID()));
    return FShellIDList;
}

void TShellFileList::RemoveSelected()
{
    const QList<int> selected = FOwner->SelectedRows(Count());
    if (!selected.isEmpty()) {
        for (int row : selected) {
            if (TShellFileItem *item = GetFileItem(row)) {
                TItemStore::Destroy(item);
                FItems[size_t(row)] = nullptr;
            }
        }
        FItems.erase(std::remove(FItems.begin(), FItems.end(), nullptr), FItems.end());
        Renumber(selected.first());
        ++FItemsSerial;
    }
    FTotalSize = 0;
    FOwner->SetRowCount(Count());
    FOwner->SetAllRowsSelected(false);
    FOwner->Repaint();
    FOwner->ShListChange();
}

// ---- sizes ----

qint64 TShellFileList::GetTotalSize()
{
    if (!HasFileSystemPath()) return 0;
    if (FTotalSize == 0)
        for (const TShellFileItem *item : FItems) FTotalSize += item->Size();
    return FTotalSize;
}

void TShellFileList::TakeDiskAnswer(const std::shared_ptr<TDiskQuery> &query)
{
    if (query != FDiskQuery) return;
    FDiskQuery.reset();
    std::lock_guard guard(query->lock);
    if (!query->ok) return;
    FDiskPath = query->path;
    FDiskFree = query->free;
    FDiskSize = query->size;
    FDiskAt = FClock.elapsed();
}

void TShellFileList::QueryDiskSpace()
{
    constexpr qint64 kFreshMs = 2000; // answers are kept this long
    constexpr int kWaitMs = 50;       // the most the interface thread waits
    if (FDiskAt >= 0 && FDiskPath == FPath && FClock.elapsed() - FDiskAt < kFreshMs) return;
    std::shared_ptr<TDiskQuery> query = FDiskQuery;
    if (query && query->path == FPath) {
        // Asked already and still out: no second wait for the same answer.
        bool done;
        {
            std::lock_guard guard(query->lock);
            done = query->done;
        }
        if (done) TakeDiskAnswer(query);
        return;
    }
    query = std::make_shared<TDiskQuery>();
    query->path = FPath;
    FDiskQuery = query;
    FReceiver->Start([query, receiver = FReceiver, probe = FDiskProbe] {
        if (probe) probe();
        qint64 free = 0, size = 0;
        const bool ok = ReadDiskSpace(query->path, free, size);
        {
            std::lock_guard guard(query->lock);
            query->ok = ok;
            query->free = free;
            query->size = size;
            query->done = true;
        }
        query->answered.notify_all();
        receiver->Post([query](TShellFileList *list) {
            if (query != list->FDiskQuery) return; // taken already
            list->TakeDiskAnswer(query);
            Q_EMIT list->diskSpaceChanged();
        });
    });
    bool done;
    {
        std::unique_lock guard(query->lock);
        done = query->answered.wait_for(guard, std::chrono::milliseconds(kWaitMs), [&] { return query->done; });
    }
    if (done) TakeDiskAnswer(query);
}

qint64 TShellFileList::DiskFree()
{
    if (!HasFileSystemPath()) return 0;
    QueryDiskSpace();
    return FDiskPath == FPath ? FDiskFree : 0;
}

qint64 TShellFileList::DiskSize()
{
    if (!HasFileSystemPath()) return 0;
    QueryDiskSpace();
    return FDiskPath == FPath ? FDiskSize : 0;
}

// ---- watchers ----

void TShellFileList::StopWatchers()
{
    if (FShFilesWatcher) FShFilesWatcher->SetPath(QString());
    if (FFilesInfoWatcher) FFilesInfoWatcher->SetPath(QString());
}

void TShellFileList::StartWatchers()
{
    const QString path = Path();
    if (FShFilesWatcher) FShFilesWatcher->SetPath(path);
    if (FFilesInfoWatcher) FFilesInfoWatcher->SetPath(path);
}

void TShellFileList::OnNamesChanged(QObject *, const QString &)
{
    if (FOwner->DragInProgress() || !FRootItemID) return;
    StartFill(false, true, FOwner->FocusedRow());
}

void TShellFileList::OnInfoChanged(QObject *, const QString &)
{
    if (FOwner->DragInProgress() || !FRootItemID || FPath.isEmpty()) return;
    if (FFillJob) return; // the refill under way reads everything afresh
    if (FStatJob) FStatJob->cancel = true;
    auto job = std::make_shared<TStatJob>();
    job->itemsSerial = FItemsSerial;
    job->path = FPath;
    job->items = FItems;
    for (const TShellFileItem *item : FItems) {
        const char *name;
        int length;
        // An entry without a plain name is skipped (empty name).
        if (ElementKind(item->PartItemID()) != ikTrashItem && ElementNameView(item->PartItemID(), name, length)
            && !std::memchr(name, 0, size_t(length)))
            job->names.append(name, size_t(length));
        job->names += '\0';
    }
    FStatJob = job;
    SetBusy();
    FReceiver->Start([job, receiver = FReceiver] {
        job->Run();
        receiver->Post([job](TShellFileList *list) { list->ApplyStat(job); });
    });
}

void TShellFileList::ApplyStat(const std::shared_ptr<TStatJob> &job)
{
    if (job != FStatJob) return;
    FStatJob.reset();
    if (job->gone) {
        FolderGone();
    } else if (job->itemsSerial == FItemsSerial && !job->cancel) {
        for (size_t i = 0; i < job->ok.size(); ++i)
            if (job->ok[i]) job->items[i]->UpdateFindData(job->data[i]);
        FTotalSize = 0;
        FOwner->Repaint();
    }
    SetBusy();
}

void TShellFileList::OnWatcherTerminated(QObject *sender)
{
    // The thread ended on its own: forget it.
    for (TShFilesWatcher **w : {&FShFilesWatcher, &FFilesInfoWatcher}) {
        if (*w && *w == sender) {
            (*w)->Stop();
            (*w)->deleteLater();
            *w = nullptr;
        }
    }
}
