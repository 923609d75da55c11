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

struct TFileListSorter
{
    // Makes the item's name key in keys when it is a plain entry without one.
    static void EnsureKey(TShellFileItem *item, std::string &keys);
    // Sorts the items and renumbers them (FIndex).
    static void Sort(std::vector<TShellFileItem *> &items, std::string &keys, const PShellFolder &folder,
                     const TSortParams &p);
};
