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
    static void Destroy(TShellFileItem *item);

private:
    struct TBlock
    {
        char *data;
        size_t capacity;
        size_t used;
    };
    static char *Take(std::vector<TBlock> &blocks, size_t size, size_t blockSize);

    std::vector<TBlock> items;
    std::vector<TBlock> lists;
    size_t total = 0;
};
