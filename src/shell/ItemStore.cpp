/*
 * Places the items of a batch and their ID lists in two chains of malloc'd blocks, each handed out
 * in order by a bump pointer. Make copies an existing list into the list chain, while MakeFs
 * writes a new list there directly. MakeFs items borrow a folder reference that the folders vector
 * holds once for each run of calls with the same folder. Items are destroyed in place, and the
 * blocks stay until the store goes; Reset rewinds both chains for the next batch.
 */
#include "shell/ItemStore.h"

#include "shell/ShellFileItem.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

TItemStore::~TItemStore()
{
    // Only the raw blocks are freed here; no item destructor runs.
    for (const TBlock &b : items) std::free(b.data);
    for (const TBlock &b : lists) std::free(b.data);
}

char *TItemStore::Take(std::vector<TBlock> &blocks, size_t &current, size_t size, size_t blockSize)
{
    while (current < blocks.size() && blocks[current].capacity - blocks[current].used < size) ++current;
    if (current == blocks.size()) {
        // A request larger than the usual block size gets a block of exactly its own size.
        const size_t capacity = std::max(size, blockSize);
        char *data = static_cast<char *>(std::malloc(capacity));
        if (!data) return nullptr;
        blocks.push_back(TBlock{data, capacity, 0});
    }
    TBlock &b = blocks[current];
    char *at = b.data + b.used;
    b.used += size;
    return at;
}

void TItemStore::Reset()
{
    for (TBlock &b : items) b.used = 0;
    for (TBlock &b : lists) b.used = 0;
    currentItems = currentLists = 0;
    total = 0;
    // Releases the folder references that the MakeFs items borrowed.
    folders.clear();
}

TShellFileItem *TItemStore::Make(TShellFileList *owner, PItemIDList id, const PShellFolder &folder)
{
    // Blocks grow with the batch: small folders stay small.
    const size_t count = std::clamp<size_t>(total, 32, 2048);
    char *at = Take(items, currentItems, sizeof(TShellFileItem), count * sizeof(TShellFileItem));
    if (!at) {
        FreeItemID(id);
        return nullptr;
    }
    ++total;
    // If the list block cannot be had, id itself goes to the item, FPartInStore stays unset, and
    // id is not freed here.
    const size_t size = size_t(ItemIDSize(id));
    char *list = Take(lists, currentLists, size, count * 64);
    if (!list) return new (at) TShellFileItem(owner, id, folder); // keeps its own list
    std::memcpy(list, id, size);
    FreeItemID(id);
    auto *item = new (at) TShellFileItem(owner, reinterpret_cast<PItemIDList>(list), folder);
    item->FPartInStore = true;
    return item;
}

TShellFileItem *TItemStore::MakeFs(TShellFileList *owner, const PShellFolder &folder, quint8 kind, const TFsData &data,
                                   const char *name, int length)
{
    const int size = FsItemIDSize(length);
    if (!size) return nullptr;
    // Both slots are first tried in the current blocks, and only the chain that ran out gets a new
    // block below.
    char *at = TakeHere(items, currentItems, sizeof(TShellFileItem));
    char *list = TakeHere(lists, currentLists, size_t(size));
    if (!at || !list) {
        // A new block (the other one's room stays for the next item).
        const size_t count = std::clamp<size_t>(total, 32, 2048);
        if (!at) at = Take(items, currentItems, sizeof(TShellFileItem), count * sizeof(TShellFileItem));
        if (at && !list) list = Take(lists, currentLists, size_t(size), count * 64);
        if (!at || !list) return nullptr;
    }
    // A folder is compared only with the last one kept, so one repeated in consecutive calls is
    // kept once. The adopted PShellFolder below adds no reference of its own and relies on this
    // one.
    if (folder && (folders.empty() || folders.back() != folder)) folders.push_back(folder);
    ++total;
    auto *item = new (at) TShellFileItem(owner, WriteFsItemID(list, kind, data, name, length),
                                         PShellFolder(folder.data(), QAdoptSharedDataTag{}));
    item->FPartInStore = true;
    item->FFolderBorrowed = bool(folder);
    return item;
}

void TItemStore::PrefetchNext() const
{
    // The item and the list that follows it, two cache lines each.
    if (currentItems < items.size()) {
        const TBlock &b = items[currentItems];
        if (b.capacity - b.used >= sizeof(TShellFileItem)) {
            // Fetches the first and last byte of the next item slot, for writing.
            __builtin_prefetch(b.data + b.used, 1);
            __builtin_prefetch(b.data + b.used + sizeof(TShellFileItem) - 1, 1);
        }
    }
    if (currentLists < lists.size()) {
        const TBlock &b = lists[currentLists];
        // Fetches two 64-byte lines of the next list, but only when at least 128 bytes remain in
        // the block.
        if (b.capacity - b.used >= 128) {
            __builtin_prefetch(b.data + b.used, 1);
            __builtin_prefetch(b.data + b.used + 64, 1);
        }
    }
}

void TItemStore::Destroy(TShellFileItem *item)
{
    // Runs only the destructor; the slot's memory is reused after Reset or freed with the store.
    if (item) item->~TShellFileItem();
}
