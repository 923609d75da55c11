#pragma once
// The file list's sort engine: the order of TShellFileList's columns with
// keys made once per item.
//
// The order is the folder's CompareIDs with the column as lParam (shell
// column 6 for hcAttr under the new rule), its signed low 16 bits, times the
// column's direction; under the old rule the date column first puts
// browsable folders after (ascending) the files. For plain file-system
// entries the sort does not call CompareIDs: it compares keys made once per
// item that give exactly the order CompareIDs gives (folders first, the
// column's key, the name's natural order, ties by the name's bytes). Every
// other pair (the desktop's and the volume lists' special items) asks the
// folder.
//
// Threads: any thread, one list at a time (the fill sorts on its worker,
// the model on the user-interface thread).

#include "shell/ShellFileList.h"

#include <string>
#include <vector>

struct TSortParams
{
    int direction = 1;
    int lParam = 0;    // the column asked of the folder
    bool bias = false; // the old rule's date-column folder bias
};

TSortParams MakeSortParams(THeaderCaption column, int direction, bool oldSort, TShItemIDType folderType);
bool SameParams(const TSortParams &a, const TSortParams &b);

// A sort record: 32 bytes, so that the partitions stream through the cache.
// The item pointer carries the flags in its low bits (items are 8-aligned).
struct TSortRec
{
    enum : quintptr { kPlain = 1, kFolder = 2, kBrowsable = 4, kFlagMask = 7 };
    qint64 key;      // the column's key (plain entries)
    quint64 head[2]; // the name key's first 16 bytes, big-endian, zero-padded
    quintptr tagged; // TShellFileItem * | flags

    TShellFileItem *Item() const { return reinterpret_cast<TShellFileItem *>(tagged & ~quintptr(kFlagMask)); }
    quintptr Flags() const { return tagged & kFlagMask; }
};
static_assert(sizeof(TSortRec) == 32);

struct TFileListSorter
{
    // Makes the item's name key in keys when it is a plain entry without one.
    static void EnsureKey(TShellFileItem *item, std::string &keys);
    // Appends the name key of name bytes.
    static void AppendKey(const char *name, int length, std::string &keys);
    // The order the sort gives, asked of the folder (CompareIDs with the
    // column, the old rule's date bias, the direction): <0, 0 or >0.
    static int Compare(const TShellFolder *folder, const TSortParams &p, const TShellFileItem *a,
                       const TShellFileItem *b);
    // Makes the name key of a plain entry from its name bytes.
    static void SetKey(TShellFileItem *item, const char *name, int length, std::string &keys);
    // Sorts the items and renumbers them (FIndex).
    static void Sort(std::vector<TShellFileItem *> &items, std::string &keys, const PShellFolder &folder,
                     const TSortParams &p);

    // Records made while a folder is listed, so that its sort needs no
    // second pass over the items: possible for plain entries in every
    // column but the type, and not under the old rule's date bias.
    static bool CanPrepare(const TSortParams &p) { return !p.bias && p.lParam != hcType; }
    // The record of a plain entry whose name key was just made (false when
    // it has none: such a list is sorted by Sort).
    static bool Prepare(std::vector<TSortRec> &recs, TShellFileItem *item, quint8 kind, const TFsData &d,
                        const std::string &keys, const TSortParams &p);
    // Sorts prepared records and writes their items in order into items;
    // the caller renumbers them.
    static void SortPrepared(std::vector<TSortRec> &recs, std::vector<TShellFileItem *> &items, const std::string &keys,
                             const TSortParams &p);

private:
    static void SortPlain(std::vector<TSortRec> &recs, const char *keyBase, int direction);
};
