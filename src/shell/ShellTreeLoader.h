#pragma once
// The disk side of the folder tree: listing the sub-folders of a node the way
// the tree shows them (filtered by kind, sorted in the folder's order, each
// item's caption and node attributes asked once), and re-reading the node
// attributes of a node that is not expanded. Runs on a worker thread; the
// tree merges the results on the user-interface thread.
//
// Threads: ListTreeFolder may run on any thread; a listing belongs to one
// thread at a time and is handed over whole.

#include "shell/ShellFolderItem.h"

#include <atomic>
#include <memory>
#include <vector>

struct TTreeListOptions
{
    bool IncludeHidden = true;
    TShVirtuaItems Virtuals{itBitBucket, itNetWork};
};

// One node's request and its answer.
struct TTreeListing
{
    explicit TTreeListing(quint64 node, PCItemIDList absolute, bool enumerate);
    ~TTreeListing();
    TTreeListing(const TTreeListing &) = delete;
    TTreeListing &operator=(const TTreeListing &) = delete;

    // Request.
    quint64 Node;         // the tree's key of the node
    PItemIDList Absolute; // owned copy of the node's root list
    bool Enumerate;       // false: only a fresh item of the node itself

    // Answer.
    bool Ok = false;     // the folder could be bound and read
    PShellFolder Folder; // the node's folder (the desktop for the root)
    // The kept children in the folder's order, prefetched; owned until the
    // tree takes them (set the entry to nullptr).
    std::vector<TShellFolderItem *> Items;
    // Enumerate false: the node's own entry listed afresh (nothing for the
    // desktop or when it is gone); owned until taken.
    TShellFolderItem *Fresh = nullptr;
};
using PTreeListing = std::unique_ptr<TTreeListing>;

// Fills the answer of a listing. stop is polled between entries.
void ListTreeFolder(TTreeListing &listing, const TTreeListOptions &options, const std::atomic_bool &stop);

// Whether a child of the given kind, found below a node of the given level
// and kind, is left out of the tree (the desktop shows ごみ箱 and
// ネットワーク only when asked for and never other virtual items; コンピューター
// shows virtual items only when asked for; ネットワーク lists nothing unless
// asked for; folders that are files, such as archives, never show).
bool TreeSkipsChild(int nodeLevel, TShItemIDType nodeType, TShItemIDType childType, quint32 childAttributes,
                    TShVirtuaItems virtuals);
