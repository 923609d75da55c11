#pragma once
// TItemIDList: an item ID list held by its owner. It frees its list when it
// goes, copies it when copied and hands it on when moved, so that a stored
// list cannot leak on an early return and is never freed twice. Use it for
// every list that is kept (fields, containers); the plain PItemIDList
// functions of ItemID.h stay for passing lists along.
//
// Any thread; one object is not shared between threads without a lock.

#include "shell/ItemID.h"

#include <QMetaType>

#include <utility>

// Lists travel in signals as opaque pointers (receivers copy what they keep).
Q_DECLARE_OPAQUE_POINTER(const TItemID *)

class TItemIDList
{
public:
    TItemIDList() = default;
    // A copy of the list (nothing stays null).
    explicit TItemIDList(PCItemIDList list) : FList(CopyItemID(list)) {}
    // Takes over a list that the caller owned.
    static TItemIDList Adopt(PItemIDList list)
    {
        TItemIDList owned;
        owned.FList = list;
        return owned;
    }
    ~TItemIDList() { FreeItemID(FList); }

    TItemIDList(const TItemIDList &other) : FList(CopyItemID(other.FList)) {}
    TItemIDList(TItemIDList &&other) noexcept : FList(std::exchange(other.FList, nullptr)) {}
    TItemIDList &operator=(const TItemIDList &other)
    {
        if (this != &other) Reset(CopyItemID(other.FList));
        return *this;
    }
    TItemIDList &operator=(TItemIDList &&other) noexcept
    {
        if (this != &other) Reset(std::exchange(other.FList, nullptr));
        return *this;
    }

    PCItemIDList Get() const { return FList; }
    explicit operator bool() const { return FList != nullptr; }
    bool IsNull() const { return FList == nullptr; }
    // Frees the list held and takes over `list` (owned by the caller before).
    void Reset(PItemIDList list = nullptr)
    {
        FreeItemID(FList);
        FList = list;
    }
    // Gives the list to the caller, who frees it.
    PItemIDList Release() { return std::exchange(FList, nullptr); }

    // The same item: equal bytes, or the namespace calls them the same.
    bool SameAs(PCItemIDList other) const
    {
        if (!FList || !other) return FList == other;
        return ItemIDsEqualBytes(FList, other)
               || (ItemIDLevel(FList) == ItemIDLevel(other) && CompareItemIDs(FList, other) == icSame);
    }

private:
    PItemIDList FList = nullptr;
};
