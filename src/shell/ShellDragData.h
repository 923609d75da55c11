#pragma once
// The data of a drag or of the clipboard for a set of items of one folder,
// in the forms other programs and this one read:
//   text/uri-list                       file URLs of the items that have paths
//   application/x-brellin-shell-idlist-array
//                                       the item ID lists (layout below)
//   x-special/gnome-copied-files,       the cut-or-copy mark that GNOME and
//   application/x-kde-cutselection      KDE file managers paste by
//
// The ID list array block: a 32-bit count n, then n + 1 32-bit byte offsets
// from the start of the block, then the lists they point at. The list at
// offset 0 is the parent folder's absolute list, those at offsets 1..n the
// items' relative lists. Numbers are little-endian.
//
// URLs are built from the path bytes (percent-encoded), so names that are not
// UTF-8 survive the way through another program and back.

#include "shell/ItemID.h"

#include <QByteArray>
#include <QList>

class QMimeData;
class TShellIDList;

inline constexpr char kShellIDListArrayMime[] = "application/x-brellin-shell-idlist-array";
inline constexpr char kUriListMime[] = "text/uri-list";
inline constexpr char kGnomeCopiedFilesMime[] = "x-special/gnome-copied-files";
inline constexpr char kKdeCutSelectionMime[] = "application/x-kde-cutselection";

// The ID list array block of a parent and its items.
QByteArray MakeShellIDListArray(PCItemIDList parent, const PCItemIDList *items, int count);

// Reads such a block. Every count, offset and list is checked against the
// block; false (and nothing returned) when anything is out of place. On
// success *parent and *items are new lists the caller owns; each item is the
// first element of the list found at its offset.
bool ParseShellIDListArray(const QByteArray &block, PItemIDList *parent, QList<PItemIDList> *items);

// The local paths of a text/uri-list (LocalPathOfFileUrl of each line);
// comment lines and other URLs are passed over. FileUrlOfPath (PathText.h)
// makes the lines.
QList<QByteArray> PathsOfUriList(const QByteArray &uriList);

// All forms for the items of a selection; cut marks them to be moved on
// paste. The caller owns the result. Items without a path appear only in
// the ID list array.
QMimeData *MakeDragData(const TShellIDList &list, bool cut = false);
