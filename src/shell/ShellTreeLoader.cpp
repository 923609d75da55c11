/*
 * ListTreeFolder fills a TTreeListing in one of two ways. When Enumerate is false, ListFresh only
 * remakes the node's own item from its parent folder. Otherwise it binds the node's folder (the
 * desktop at level 0) and lists only its folders, drops each child TreeSkipsChild rejects, sorts
 * the rest in the folder's CompareIDs order and prefetches their node attributes. Stop is polled
 * during the listing and the prefetch, and a stop seen right after the listing throws every item
 * away.
 */
#include "shell/ShellTreeLoader.h"

#include <algorithm>

TTreeListing::TTreeListing(quint64 node, PCItemIDList absolute, bool enumerate)
    : Node(node), Absolute(CopyItemID(absolute)), Enumerate(enumerate)
{}

// Entries the tree has taken were set to nullptr, so only untaken items are deleted here.
TTreeListing::~TTreeListing()
{
    for (TShellFolderItem *item : Items) delete item;
    delete Fresh;
    FreeItemID(Absolute);
}

bool TreeSkipsChild(int nodeLevel, TShItemIDType nodeType, TShItemIDType childType, quint32 childAttributes,
                    TShVirtuaItems virtuals)
{
    // At the desktop, plain virtual items are always left out, while ごみ箱 and ネットワーク depend on
    // virtuals.
    if (nodeLevel == 0) {
        if (childType == itBitBucket && !virtuals.Contains(itBitBucket)) return true;
        if (childType == itNetWork && !virtuals.Contains(itNetWork)) return true;
        if (childType == itVirtual) return true;
    } else if (nodeLevel == 1 && nodeType == itMyComputer) {
        if (childType == itVirtual && !virtuals.Contains(itVirtual)) return true;
    } else if (nodeLevel == 1 && nodeType == itNetWork) {
        if (!virtuals.Contains(itNetWork)) return true;
    }
    // A child with iaStream is skipped at every level, even one the branches above let through.
    return childAttributes & iaStream;
}

namespace {

// Only the attributes ItemIDTypeOf and TreeSkipsChild need are asked for while listing.
constexpr quint32 kKindMask = iaFileSystem | iaFileSysAncestor | iaFolder | iaBrowsable | iaStream;

TShellFolderItem *MakeItem(PCItemIDList nodeAbsolute, int nodeLevel, PItemIDList relative, const PShellFolder &folder)
{
    // The desktop's list is empty, so at level 0 a child's root list is a copy of its relative
    // list. Deeper, the root list is the node's list joined with the relative one.
    PItemIDList root = nodeLevel == 0 ? CopyItemID(relative) : ConcatItemIDs(nodeAbsolute, relative);
    return new TShellFolderItem(nullptr, relative, root, folder);
}

void ListFresh(TTreeListing &listing)
{
    const int level = ItemIDLevel(listing.Absolute);
    // The desktop has no entry of its own, so it answers Ok with Fresh null; a negative level
    // leaves Ok false.
    if (level < 1) {
        listing.Ok = level == 0;
        return;
    }
    PShellFolder parent = ParentFolderOf(listing.Absolute);
    if (!parent) return;
    auto *item = new TShellFolderItem(nullptr, CopyLastItemID(listing.Absolute), CopyItemID(listing.Absolute), parent);
    item->PrefetchNodeAttributes();
    listing.Fresh = item;
    listing.Ok = true;
}

} // namespace

void ListTreeFolder(TTreeListing &listing, const TTreeListOptions &options, const std::atomic_bool &stop)
{
    if (!listing.Absolute) return;
    if (!listing.Enumerate) {
        ListFresh(listing);
        return;
    }
    const int level = ItemIDLevel(listing.Absolute);
    PShellFolder folder = level == 0 ? DesktopFolder() : BindToFolder(listing.Absolute);
    if (!folder) return;
    const TShItemIDType nodeType = level == 1 ? ItemIDType(listing.Absolute) : itUnknown;
    const quint32 flags = SHCONTF_FOLDERS | (options.IncludeHidden ? SHCONTF_INCLUDEHIDDEN : 0u);
    std::vector<TShellFolderItem *> items;
    const bool ok = folder->EnumObjects(
        flags,
        [&](PItemIDList relative) {
            TShellFolderItem *item = MakeItem(listing.Absolute, level, relative, folder);
            const quint32 a = folder->AttributesOf(item->PartItemID(), kKindMask);
            const TShItemIDType type = ItemIDTypeOf(level + 1, item->RootItemID(), a);
            if (TreeSkipsChild(level, nodeType, type, a, options.Virtuals)) {
                delete item;
            } else {
                items.push_back(item);
            }
            return !stop.load(std::memory_order_relaxed);
        },
        &stop);
    // A stop here leaves Items empty and Ok false.
    if (stop.load(std::memory_order_relaxed)) {
        for (TShellFolderItem *item : items) delete item;
        return;
    }
    std::stable_sort(items.begin(), items.end(), [&](TShellFolderItem *a, TShellFolderItem *b) {
        // Only the low 16 bits of CompareIDs' result decide the order, read as a signed number.
        // stable_sort keeps equal entries in listing order.
        return qint16(folder->CompareIDs(0, a->PartItemID(), b->PartItemID())) < 0;
    });
    for (TShellFolderItem *item : items) {
        // A stop here keeps all items, though some are not prefetched.
        if (stop.load(std::memory_order_relaxed)) break;
        item->PrefetchNodeAttributes();
    }
    listing.Items = std::move(items);
    listing.Folder = folder;
    // A folder that could not be read all the way keeps what was listed.
    listing.Ok = ok || !listing.Items.empty();
}
