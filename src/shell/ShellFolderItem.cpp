/*
 * Keeps a folder-tree node's relative and absolute lists and caches the attributes the node shows
 * (sub-folders, share, link, rename). PrefetchNodeAttributes fills that cache on a worker, and
 * TakeNodeAttributes copies it from a fresher listing. SetOwner passes the cache to the node and
 * asks the folder itself only when nothing was prefetched. ResetCache rebuilds the absolute list
 * and marks the cache unknown, so the next SetOwner asks the folder again.
 */
#include "shell/ShellFolderItem.h"

TShellFolderItem::TShellFolderItem(TShellFolderNode *owner, PItemIDList part, PItemIDList root, PShellFolder folder)
    : TShellDataItem(part, std::move(folder)), FOwner(owner)
{
    FRootItemID = root;
}

int TShellFolderItem::GetLevel() const
{
    return ItemIDLevel(FRootItemID);
}

PCItemIDList TShellFolderItem::GetParentItemID() const
{
    if (!FParentItemID) {
        const int level = ItemIDLevel(FRootItemID);
        // A level-1 item sits directly under the desktop, whose list is the empty one. At level 0
        // the parent stays null, so the desktop item reports no parent.
        if (level == 1) FParentItemID = AllocItemID(2);
        else if (level > 1) FParentItemID = CopyParentItemID(FRootItemID);
    }
    return FParentItemID;
}

void TShellFolderItem::PrefetchNodeAttributes()
{
    FNodeAttributes = Attributes(NodeAttributeMask);
    FNodeAttributesKnown = true;
    // Reading the caption here leaves it cached, so the interface thread does not pay for it
    // later.
    Caption();
}

void TShellFolderItem::TakeNodeAttributes(const TShellFolderItem &fresher)
{
    // An item that never learned its attributes must not overwrite answers this one already has.
    if (!fresher.FNodeAttributesKnown) return;
    FNodeAttributes = fresher.FNodeAttributes;
    FNodeAttributesKnown = true;
}

void TShellFolderItem::SetOwner(TShellFolderNode *owner)
{
    FOwner = owner;
    // A null owner only detaches the item; there is no node to update.
    if (!FOwner) return;
    if (!FNodeAttributesKnown) {
        FNodeAttributes = Attributes(NodeAttributeMask);
        FNodeAttributesKnown = true;
    }
    FOwner->SetHasChildren(FNodeAttributes & iaHasSubFolder);
    FOwner->SetOverlayIndex(OverlayIndexOf(FNodeAttributes));
}

void TShellFolderItem::SetCaption(const QString &caption)
{
    FCaption = caption;
}

void TShellFolderItem::ResetImages()
{
    FImage.Reset();
    FSelectedIndex = -1;
}

void TShellFolderItem::ResetCache()
{
    // The root list is the item's identity here: rebuild it from the parent
    // and the new relative list instead of dropping it.
    PItemIDList root = ConcatItemIDs(GetParentItemID(), FPartItemID);
    TShellDataItem::ResetCache();
    FRootItemID = root;
    FNodeAttributesKnown = false;
}
