#include "shell/ShellFolderItem.h"

TShellFolderItem::TShellFolderItem(void *owner, PItemIDList part, PItemIDList root)
    : TShellDataItem(part), FOwner(owner)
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
        if (level == 1) FParentItemID = AllocItemID(2);
        else if (level > 1) FParentItemID = CopyParentItemID(FRootItemID);
    }
    return FParentItemID;
}

void TShellFolderItem::ResetCache()
{
    // The root list is the item's identity here: rebuild it from the parent
    // and the new relative list instead of dropping it.
    PItemIDList root = ConcatItemIDs(GetParentItemID(), FPartItemID);
    TShellDataItem::ResetCache();
    FRootItemID = root;
}
