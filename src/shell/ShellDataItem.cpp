#include "shell/ShellDataItem.h"

#include "shell/EasyThread.h"
#include "util/PathText.h"

#include <QHash>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <system_error>

// ---- background icon lookups ----------------------------------------------
//
// A slot that starts a lookup is registered under a ticket. The job works on
// its own copies of the folder and the item, and on completion writes into
// the slot only if the slot is still registered with the same ticket: a slot
// that was destroyed or reset meanwhile (even one whose memory now holds a
// new slot) is left alone. All waiting shares one mutex and condition.
//
// The lookups run on at most four TEasyThread workers that take jobs from
// one queue and end when it is empty.

struct TIconLookupJob;

namespace {

std::mutex g_iconLock;
std::condition_variable g_iconDone;
QHash<const TIconSlot *, quint64> g_pending; // guarded by g_iconLock
quint64 g_nextTicket = 1;                    // guarded by g_iconLock
std::atomic<int> g_waitMs{30};
std::deque<std::unique_ptr<TIconLookupJob>> g_jobs; // guarded by g_iconLock
int g_workers = 0;                                  // guarded by g_iconLock
constexpr int kMaxWorkers = 4;

} // namespace

struct TIconLookupJob
{
    PShellFolder folder;
    PItemIDList item = nullptr;
    bool open = false;
    TIconSlot *slot = nullptr;
    quint64 ticket = 0;

    ~TIconLookupJob() { FreeItemID(item); }

    void Run()
    {
        const int index = folder ? folder->IconIndexOf(item, open) : -1;
        std::lock_guard lock(g_iconLock);
        const auto it = g_pending.find(slot);
        if (it != g_pending.end() && it.value() == ticket) {
            slot->FIndex.store(index, std::memory_order_release);
            slot->FState.store(TIconSlot::sDone, std::memory_order_release);
            g_pending.erase(it);
        }
        g_iconDone.notify_all();
    }
};

namespace {

// A worker: runs queued lookups until none is left.
void IconWorker()
{
    for (;;) {
        std::unique_ptr<TIconLookupJob> job;
        {
            std::lock_guard lock(g_iconLock);
            if (g_jobs.empty()) {
                --g_workers;
                return;
            }
            job = std::move(g_jobs.front());
            g_jobs.pop_front();
        }
        job->Run();
    }
}

// Queues a job; called with g_iconLock held.
void QueueLookupLocked(std::unique_ptr<TIconLookupJob> job)
{
    g_jobs.push_back(std::move(job));
    if (g_workers >= kMaxWorkers) return;
    try {
        TEasyThread worker(IconWorker);
        worker.Detach(); // it ends on its own when the queue is empty
        ++g_workers;
    } catch (const std::system_error &) {
        // No thread now: a later lookup starts one for the queue.
    }
}

} // namespace

TIconSlot::~TIconSlot()
{
    if (FState.load(std::memory_order_acquire) == sRunning) {
        std::lock_guard lock(g_iconLock);
        g_pending.remove(this);
    }
}

int TIconSlot::WaitMilliseconds()
{
    return g_waitMs.load();
}
void TIconSlot::SetWaitMilliseconds(int ms)
{
    g_waitMs.store(ms);
}

void TIconSlot::Reset()
{
    std::lock_guard lock(g_iconLock);
    g_pending.remove(this);
    FIndex.store(-1, std::memory_order_release);
    FState.store(sIdle, std::memory_order_release);
}

int TIconSlot::Get(const PShellFolder &folder, PCItemIDList item, bool open)
{
    int index = FIndex.load(std::memory_order_acquire);
    if (index >= 0 || FState.load(std::memory_order_acquire) == sDone) return index;
    if (!folder || !item) return -1;
    index = folder->FastIconIndexOf(item, open);
    if (index >= 0) {
        FIndex.store(index, std::memory_order_release);
        return index;
    }
    quint8 expected = sIdle;
    if (!FState.compare_exchange_strong(expected, sRunning)) return FIndex.load(std::memory_order_acquire);

    auto job = std::make_unique<TIconLookupJob>();
    job->folder = folder;
    job->item = CopyFirstItemID(item);
    job->open = open;
    job->slot = this;
    std::unique_lock lock(g_iconLock);
    job->ticket = g_nextTicket++;
    g_pending.insert(this, job->ticket);
    QueueLookupLocked(std::move(job));
    g_iconDone.wait_for(lock, std::chrono::milliseconds(g_waitMs.load()),
                        [this] { return FState.load(std::memory_order_acquire) == sDone; });
    return FIndex.load(std::memory_order_acquire);
}

// ---- TShellDataItem --------------------------------------------------------

TShellDataItem::TShellDataItem(PItemIDList part, PShellFolder folder)
    : FShellFolder(std::move(folder)), FPartItemID(part)
{}

TShellDataItem::~TShellDataItem()
{
    if (FFolderBorrowed) (void)FShellFolder.take();
    if (!FPartInStore) FreeItemID(FPartItemID);
    FreeItemID(FRootItemID);
    FreeItemID(FParentItemID);
}

int TShellDataItem::GetImageIndex()
{
    return FImage.Get(GetShellFolder(), QueryItemID());
}

int TShellDataItem::GetIndex() const
{
    return -1;
}

int TShellDataItem::GetLevel() const
{
    return ItemIDLevel(GetRootItemID());
}

PCItemIDList TShellDataItem::GetRootItemID() const
{
    if (!FRootItemID && FPartItemID)
        FRootItemID = FShellFolder ? ConcatItemIDs(FShellFolder->AbsoluteID(), FPartItemID) : CopyItemID(FPartItemID);
    return FRootItemID;
}

PCItemIDList TShellDataItem::GetParentItemID() const
{
    if (!FParentItemID) {
        PCItemIDList root = GetRootItemID();
        const int level = ItemIDLevel(root);
        if (level == 1) FParentItemID = AllocItemID(2);
        else if (level > 1) FParentItemID = CopyParentItemID(root);
    }
    return FParentItemID;
}

int TShellDataItem::GetSelectedIndex()
{
    if (FSelectedIndex < 0) {
        PShellFolder folder = GetShellFolder();
        PCItemIDList item = QueryItemID();
        if (folder && item) {
            const int open = folder->FastIconIndexOf(item, true);
            FSelectedIndex = open >= 0 ? open : GetImageIndex();
        }
    }
    return FSelectedIndex;
}

bool TShellDataItem::IsValid() const
{
    return FPartItemID != nullptr;
}

PCItemIDList TShellDataItem::QueryItemID() const
{
    return FPartItemID;
}

PShellFolder TShellDataItem::GetShellFolder() const
{
    if (!FShellFolder) {
        const int level = GetLevel();
        if (level == 0 || level == 1) FShellFolder = DesktopFolder();
        else if (level > 1) FShellFolder = BindToFolder(GetParentItemID());
    }
    return FShellFolder;
}

QString TShellDataItem::Caption()
{
    if (FCaption.isNull()) {
        PShellFolder folder = GetShellFolder();
        QString caption = folder ? folder->GetDisplayNameOf(QueryItemID(), SHGDN_INFOLDER) : QString();
        FCaption = caption.isNull() ? QString(u""_qs) : caption;
    }
    return FCaption;
}

QByteArray TShellDataItem::PathBytes() const
{
    if (GetLevel() == 0) return DesktopFolder()->PathBytes();
    PShellFolder folder = GetShellFolder();
    return folder ? folder->ChildPathBytes(QueryItemID()) : QByteArray();
}

QString TShellDataItem::Path() const
{
    return DecodeFileName(PathBytes());
}

quint32 TShellDataItem::Attributes(quint32 mask) const
{
    PShellFolder folder = GetShellFolder();
    PCItemIDList item = QueryItemID();
    if (!folder || !item) return 0;
    return folder->GetAttributesOf(1, &item, mask) ? mask : 0;
}

bool TShellDataItem::HasShAttributesOf(quint32 request) const
{
    return request && (Attributes(request) & request) == request;
}

TShItemIDType TShellDataItem::ItemIDType() const
{
    const int level = GetLevel();
    if (level < 0) return itUnknown;
    if (level == 0) return itDeskTop;
    return ItemIDTypeOf(level, GetRootItemID(),
                        Attributes(iaFileSystem | iaFileSysAncestor | iaFolder | iaBrowsable | iaStream));
}

int TShellDataItem::OverlayIndex() const
{
    return OverlayIndexOf(Attributes(iaShare | iaLink));
}

int TShellDataItem::OverlayMask() const
{
    return OverlayMaskOf(Attributes(iaShare | iaLink));
}

void TShellDataItem::ReplacePartItemID(PItemIDList part)
{
    if (part == FPartItemID) return;
    if (!FPartInStore) FreeItemID(FPartItemID);
    FPartInStore = false;
    FPartItemID = part;
    ResetCache();
}

bool TShellDataItem::Rename(const QString &newName, int *error)
{
    PShellFolder folder = GetShellFolder();
    if (!folder || !FPartItemID) {
        if (error) *error = EINVAL;
        return false;
    }
    PItemIDList renamed = folder->SetNameOf(FPartItemID, newName, error);
    if (!renamed) return false;
    ReplacePartItemID(renamed);
    return true;
}

void TShellDataItem::ResetCache()
{
    FreeItemID(FRootItemID);
    FImage.Reset();
    FSelectedIndex = -1;
    FCaption = QString();
}

// The file list holds one item per entry; keep the base lean (see the header).
static_assert(sizeof(void *) != 8 || sizeof(TShellDataItem) <= 80, "TShellDataItem grew past 80 bytes");
