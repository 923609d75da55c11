#pragma once
// Where the items of one file-list batch live.
//
// The items of one batch and their relative lists live in a few large
// blocks instead of two heap blocks each: a refill of 100,000 entries makes
// and frees far fewer blocks, and the items sit side by side for the passes
// over all of them. An item is destroyed in place (Destroy); its memory goes
// with the store. A renamed item gets a list of its own (ReplacePartItemID).
//
// Threads: a store is filled by one thread at a time (the fill's worker) and
// then handed over with its items.

#include "shell/ShellFolder.h"

#include <cstddef>
#include <vector>

class TShellFileItem;
class TShellFileList;

class TItemStore
{
public:
    TItemStore() = default;
    TItemStore(const TItemStore &) = delete;
    TItemStore &operator=(const TItemStore &) = delete;
    ~TItemStore();

    // Takes id (freed here); nothing when memory runs out.
    TShellFileItem *Make(TShellFileList *owner, PItemIDList id, const PShellFolder &folder);
    // An item of a plain entry whose list is written straight into the
    // store (no list of its own is made); nothing when memory runs out.
    TShellFileItem *MakeFs(TShellFileList *owner, const PShellFolder &folder, quint8 kind, const TFsData &data,
                           const char *name, int length);
    static void Destroy(TShellFileItem *item);
    // Starts fetching the memory the next MakeFs writes into the cache: a
    // listing makes each item right after a system call whose own memory
    // use has pushed that memory out, and the fetch runs during the next
    // call.
    void PrefetchNext() const;
    // Forgets every item (destroyed by the caller before) and keeps the
    // memory for the next batch: a refill into memory that was used before
    // does not wait for the system to hand out and clear fresh pages.
    void Reset();

private:
    struct TBlock
    {
        char *data;
        size_t capacity;
        size_t used;
    };
    static char *Take(std::vector<TBlock> &blocks, size_t &current, size_t size, size_t blockSize);
    // The fast path of Take: room left in the block being filled.
    static char *TakeHere(std::vector<TBlock> &blocks, size_t current, size_t size)
    {
        if (current >= blocks.size()) return nullptr;
        TBlock &b = blocks[current];
        if (b.capacity - b.used < size) return nullptr;
        char *at = b.data + b.used;
        b.used += size;
        return at;
    }

    std::vector<TBlock> items;
    std::vector<TBlock> lists;
    size_t currentItems = 0; // the blocks being filled
    size_t currentLists = 0;
    size_t total = 0;
    // The folders of the items made by MakeFs: one reference each serves
    // all their items (no count per item), released once they are gone.
    std::vector<PShellFolder> folders;
};
