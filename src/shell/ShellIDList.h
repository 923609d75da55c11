#pragma once
// A set of items that share one parent folder: a selection or a drag set.
// TShellIDList does not own its entries or its parent (the file list fills
// it with the lists its items hold); TShellIDList2 owns both.

#include "shell/ItemID.h"
#include "shell/ShellFolder.h"

#include <QList>

class TShellIDList
{
public:
    TShellIDList() = default;
    virtual ~TShellIDList() = default;
    TShellIDList(const TShellIDList &) = delete;
    TShellIDList &operator=(const TShellIDList &) = delete;

    virtual void Clear();
    void Add(PCItemIDList relative) { FItems.append(relative); }
    int Count() const { return int(FItems.size()); }

    // The entries (nothing when empty).
    const PCItemIDList *ItemIDs() const { return FItems.isEmpty() ? nullptr : FItems.constData(); }
    // ItemIDLevel of the parent.
    int Level() const { return ItemIDLevel(FParentID); }
    PCItemIDList ParentID() const { return FParentID; }
    virtual void SetParentID(PCItemIDList parent) { FParentID = parent; }
    // Entry at a position; nothing out of range.
    PCItemIDList ItemID(int index) const;
    // Path of an entry; empty with no entry or no parent.
    QString Path(int index) const;

    // The parent's folder: the desktop at level 0.
    PShellFolder GetShellFolder() const;
    // True when all requested bits are set for all entries (for one entry
    // with the index overload).
    bool HasShAttributesOf(quint32 request) const;
    bool HasShAttributesOf(int index, quint32 request) const;
    // The drop effects allowed for a drag (1 copy, 2 move, 4 link): the
    // capability bits all entries have; 0 without folder or entries.
    quint32 GetOKEffects() const;

protected:
    PCItemIDList FParentID = nullptr;
    QList<PCItemIDList> FItems;
};

class TShellIDList2 : public TShellIDList
{
public:
    ~TShellIDList2() override;
    // Frees every entry and the parent.
    void Clear() override;
    // Takes ownership of the entry / of the parent (the old parent is freed).
    void AddOwned(PItemIDList relative) { FItems.append(relative); }
    void SetParentID(PCItemIDList parent) override;
};
