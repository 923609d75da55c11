#include "shell/ItemStore.h"

#include "shell/ShellFileItem.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

TItemStore::~TItemStore()
{
    for (const TBlock &b : items) std::free(b.data);
    for (const TBlock &b : lists) std::free(b.data);
}

char *TItemStore::Take(std::vector<TBlock> &blocks, size_t size, size_t blockSize)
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

TShellFileItem *TItemStore::Make(TShellFileList *owner, PItemIDList id, const PShellFolder &folder)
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

void TItemStore::Destroy(TShellFileItem *item)
{
    if (item) item->~TShellFileItem();
}
