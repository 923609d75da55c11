#pragma once
// Base of every shell item the tree, the file list and the address box hold.
// Thin on purpose: it keeps the item's lists, asks its containing folder
// each question once and caches the answer. A folder of 100,000 entries
// holds 100,000 of these, so it owns no OS handle, no mutex and no eager
// text: 80 bytes on 64-bit, vtable included.
//
// Threads: an item belongs to the thread that made it (the interface
// thread), except its icon slots, which a background lookup fills. An item
// may be destroyed while its lookup still runs: the lookup then drops its
// answer (see TIconSlot).

#include "shell/ItemID.h"
#include "shell/ShellFolder.h"

#include <atomic>

// One lazily looked-up icon index: -1 until known. Get runs the fast lookup
// (name and kind) and otherwise starts one background lookup (content) and
// waits for it at most 30 ms. A later Get returns what the lookup found
// without starting another one, also when it found nothing. The waiting uses
// one process-wide mutex and condition, never a per-item object.
class TIconSlot
{
public:
    TIconSlot() = default;
    ~TIconSlot();
    TIconSlot(const TIconSlot &) = delete;
    TIconSlot &operator=(const TIconSlot &) = delete;

    // folder and item (relative, one element) are used by the lookup; the
    // background job takes its own copies.
    int Get(const PShellFolder &folder, PCItemIDList item, bool open = false);
    // The index as it stands (-1 until known); never starts a lookup.
    int Peek() const { return FIndex.load(std::memory_order_acquire); }
    // Forgets the index (after a rename); a running lookup's answer is
    // dropped.
    void Reset();
    // True once a background lookup has finished for this slot.
    bool Signalled() const { return FState.load(std::memory_order_acquire) == sDone; }

    // How long Get waits for a background lookup. Tests may lengthen it.
    static int WaitMilliseconds();
    static void SetWaitMilliseconds(int ms);

private:
    enum : quint8 { sIdle = 0, sRunning = 1, sDone = 2 };
    friend struct TIconLookupJob;
    std::atomic<qint32> FIndex{-1};
    std::atomic<quint8> FState{sIdle};
};

class TShellDataItem
{
public:
    // Takes ownership of part (the item's relative list). folder, when
    // given, is the containing folder (shared, not copied).
    explicit TShellDataItem(PItemIDList part, PShellFolder folder = {});
    virtual ~TShellDataItem();
    TShellDataItem(const TShellDataItem &) = delete;
    TShellDataItem &operator=(const TShellDataItem &) = delete;

    // The cached small icon index; may start a background lookup (above).
    virtual int GetImageIndex();
    virtual int GetIndex() const;
    virtual int GetLevel() const;
    // Absolute list of the containing folder (owned by the item or its
    // owner); the desktop's list for level-1 items; nothing for the desktop.
    virtual PCItemIDList GetParentItemID() const;
    virtual PCItemIDList GetRootItemID() const;
    // Index of the open icon (folders), cached.
    virtual int GetSelectedIndex();
    // True when the item has the lists it needs.
    virtual bool IsValid() const;

    int ImageIndex() { return GetImageIndex(); }
    int Index() const { return GetIndex(); }
    int Level() const { return GetLevel(); }
    PCItemIDList ParentItemID() const { return GetParentItemID(); }
    PCItemIDList PartItemID() const { return FPartItemID; }
    PCItemIDList RootItemID() const { return GetRootItemID(); }
    int SelectedIndex() { return GetSelectedIndex(); }

    // The in-folder display name, asked once.
    QString Caption();
    // File-system path ("" when the item has none).
    QString Path() const;
    QByteArray PathBytes() const;
    // The containing folder, bound on first need.
    PShellFolder GetShellFolder() const;
    // True when every requested attribute bit is set.
    bool HasShAttributesOf(quint32 request) const;
    quint32 Attributes(quint32 mask) const;
    TShItemIDType ItemIDType() const;
    // Overlays (no overlay handler here: share, then link).
    int OverlayIndex() const;
    int OverlayMask() const;
    // True when the item is the desktop itself (level 0).
    bool IsDesktop() const { return GetLevel() == 0; }

    // Replaces the relative list (after a rename) and forgets every cached
    // answer. Takes ownership of part.
    void ReplacePartItemID(PItemIDList part);
    // Renames the item through its folder, never replacing an existing
    // entry; on success the caches are cleared.
    bool Rename(const QString &newName, int *error = nullptr);

protected:
    // Forgets the caption, icon indices and the lazily made lists.
    virtual void ResetCache();
    // The list used to ask the folder: the root list for the desktop item.
    PCItemIDList QueryItemID() const;

    mutable PShellFolder FShellFolder;
    PItemIDList FPartItemID = nullptr;
    mutable PItemIDList FRootItemID = nullptr;
    mutable PItemIDList FParentItemID = nullptr;
    TIconSlot FImage;
    qint32 FSelectedIndex = -1;
    // The relative list lives in storage the item does not own (the file
    // list's item store): it is not freed with the item. A new list given by
    // ReplacePartItemID is owned again.
    bool FPartInStore = false;
    // FShellFolder holds no reference of its own: the storage the item
    // lives in (the file list's item store) holds one for all its items.
    bool FFolderBorrowed = false;
    QString FCaption;
};
