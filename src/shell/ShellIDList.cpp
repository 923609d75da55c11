/*
 * Implements the shared-parent item set. Entries are fetched by index with a range check, and the
 * parent's folder is bound again from the parent list on every query. Attribute queries ask that
 * folder for the AND over the entries. TShellIDList2 also frees the entries and the parent in
 * Clear, and frees the old parent when a new one is set.
 */
#include "shell/ShellIDList.h"

#include "util/PathText.h"

void TShellIDList::Clear()
{
    FItems.clear();
    FParentID = nullptr;
}

PCItemIDList TShellIDList::ItemID(int index) const
{
    return index >= 0 && index < FItems.size() ? FItems[index] : nullptr;
}

QString TShellIDList::Path(int index) const
{
    PCItemIDList item = ItemID(index);
    // Without a parent list no folder can resolve the entry, so the path is empty.
    if (!item || !FParentID) return {};
    PShellFolder folder = GetShellFolder();
    return folder ? DecodeFileName(folder->ChildPathBytes(item)) : QString();
}

PShellFolder TShellIDList::GetShellFolder() const
{
    if (!FParentID) return {};
    return BindToFolder(FParentID);
}

bool TShellIDList::HasShAttributesOf(quint32 request) const
{
    PShellFolder folder = GetShellFolder();
    if (!folder || FItems.isEmpty() || !request) return false;
    quint32 mask = request;
    // GetAttributesOf clears any bit that some entry lacks, so every requested bit must survive.
    // For example, if request is iaCanRename | iaCanDelete and one entry cannot be deleted, the
    // result is false.
    return folder->GetAttributesOf(int(FItems.size()), FItems.constData(), mask) && (mask & request) == request;
}

bool TShellIDList::HasShAttributesOf(int index, quint32 request) const
{
    PCItemIDList item = ItemID(index);
    PShellFolder folder = GetShellFolder();
    if (!folder || !item || !request) return false;
    quint32 mask = request;
    return folder->GetAttributesOf(1, &item, mask) && (mask & request) == request;
}

quint32 TShellIDList::GetOKEffects() const
{
    PShellFolder folder = GetShellFolder();
    if (!folder || FItems.isEmpty()) return 0;
    quint32 mask = iaCapabilityMask;
    if (!folder->GetAttributesOf(int(FItems.size()), FItems.constData(), mask)) return 0;
    // Only these three capability bits become drop effects; their values 1, 2 and 4 are the copy,
    // move and link effects.
    return mask & (iaCanCopy | iaCanMove | iaCanLink);
}

TShellIDList2::~TShellIDList2()
{
    TShellIDList2::Clear();
}

void TShellIDList2::Clear()
{
    for (PCItemIDList item : std::as_const(FItems)) {
        // The base class stores const pointers, but this class owns them, so the cast is needed to
        // free them.
        PItemIDList owned = const_cast<PItemIDList>(item);
        FreeItemID(owned);
    }
    FItems.clear();
    PItemIDList parent = const_cast<PItemIDList>(FParentID);
    FreeItemID(parent);
    FParentID = nullptr;
}

void TShellIDList2::SetParentID(PCItemIDList parent)
{
    // Setting the same pointer again must not free it, or FParentID would be left dangling.
    if (parent == FParentID) return;
    PItemIDList old = const_cast<PItemIDList>(FParentID);
    FreeItemID(old);
    FParentID = parent;
}
