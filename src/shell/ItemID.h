#pragma once
// Item ID lists: the identifiers of the nodes of the shell namespace.
//
// A list is a sequence of elements, each a 16-bit little-endian byte count
// that includes the count itself followed by count-2 data bytes, ended by a
// zero count (2 bytes). The empty list (terminator only) names the desktop.
// An absolute list runs from the desktop to the item; a relative list holds
// the element(s) below some folder, usually exactly one.
//
// Lists live in plain malloc memory and are owned explicitly: whoever stores
// one frees it with FreeItemID; every operation that returns a list returns a
// new copy owned by the caller. Every operation accepts a missing (null) list
// and then returns nothing, 0 or false. Lists are unaligned byte strings:
// read fields with memcpy (the accessors below do).
//
// Element layout (offsets from the start of the element, little-endian):
//
//   0  u16  cb       byte count of the element, including cb
//   2  u8   kind     TItemKind below
//   3  ...  kind-specific data
//
// ikVirtual (the desktop's special children):
//   3  u8   which    TVirtualFolder (vfComputer, vfNetwork, vfTrash)
//
// ikFolder, ikFile (a file-system entry named inside its parent folder),
// ikVolume, ikPlace (a folder named by an absolute path: a mounted volume
// under コンピューター or ネットワーク; the home folder on the desktop) and
// ikTrashItem (an entry of a trash "files" directory):
//   3  u8   flags    TFsFlag bits
//   4  u32  mode     st_mode captured at enumeration (0 without efStat)
//   8  i64  size     st_size in bytes
//  16  i64  mtime    last modification, nanoseconds since the Unix epoch
//  24  i64  atime    last access, nanoseconds since the epoch
//  32  i64  crtime   birth time when the file system reports one
//                    (efBirthTime set), otherwise the status-change time
//  40  ...  name     the name's raw bytes up to the end of the element (no
//                    terminating zero):
//                      ikFolder/ikFile: the entry's name in its folder
//                      ikVolume/ikPlace: the absolute path
//                      ikTrashItem: the absolute path of the entry in the
//                        trash's files/ directory, a zero byte, then the
//                        original absolute path from its .trashinfo file
//
// A symbolic link is stored with the lstat data of the link itself in all
// fields except that the kind is ikFolder when it points to a folder (a link
// to a folder is a browsable folder) and efLink is set.
//
// Identity ("is this the same item", CompareItemIDs) looks at the kind and
// the name bytes only, never at the captured stat data.

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <cstring>

struct TItemID; // opaque: a list is only ever handled by pointer
using PItemIDList = TItemID *;
using PCItemIDList = const TItemID *;

enum TItemKind : quint8 {
    ikVirtual = 0x01,
    ikVolume = 0x02,
    ikPlace = 0x03,
    ikFolder = 0x04,
    ikFile = 0x05,
    ikTrashItem = 0x06,
};

enum TVirtualFolder : quint8 {
    vfComputer = 1,
    vfNetwork = 2,
    vfTrash = 3,
};

enum TFsFlag : quint8 {
    efStat = 0x01,      // mode, size and times are valid
    efLink = 0x02,      // the entry is a symbolic link
    efDangling = 0x04,  // a link whose target could not be reached
    efBirthTime = 0x08, // crtime is the birth time, not the change time
    efRemovable = 0x10, // ikVolume: removable medium
    efNetwork = 0x20,   // ikVolume: network file system
};

// Byte offsets of the file-system element fields (see the table above).
constexpr int kIdKindOffset = 2;
constexpr int kIdFlagsOffset = 3;
constexpr int kIdModeOffset = 4;
constexpr int kIdSizeOffset = 8;
constexpr int kIdMTimeOffset = 16;
constexpr int kIdATimeOffset = 24;
constexpr int kIdCrTimeOffset = 32;
constexpr int kIdNameOffset = 40;
constexpr int kIdVirtualSize = 4; // cb + kind + which
constexpr int kMaxElementSize = 0xFFFF;

// ---- the list operations ---------------------------------------------------

// Frees the list and clears the reference.
void FreeItemID(PItemIDList &list);
// A new list of the given byte size, zero-filled (nothing for size < 2).
PItemIDList AllocItemID(int size);
// Total byte size including the 2-byte terminator (0 for none).
int ItemIDSize(PCItemIDList list);
// The element after the given one, or nothing when the given element is the
// terminator or the last one.
PCItemIDList NextItemID(PCItemIDList element);
PItemIDList NextItemID(PItemIDList element);
PItemIDList CopyItemID(PCItemIDList list);
// One-element list of the first element (nothing for the empty list).
PItemIDList CopyFirstItemID(PCItemIDList list);
// One-element list of the last element (nothing for the empty list).
PItemIDList CopyLastItemID(PCItemIDList list);
// All elements but the last (nothing for a list of fewer than two elements).
PItemIDList CopyParentItemID(PCItemIDList list);
// The elements of a followed by those of b; size = size(a) + size(b) - 2.
// A missing input gives a copy of the other; both missing give nothing.
PItemIDList ConcatItemIDs(PCItemIDList a, PCItemIDList b);
// As ConcatItemIDs, but frees both inputs (and clears the references).
PItemIDList AppendItemID(PItemIDList &a, PItemIDList &b);
// The number of elements of a list (0 for the empty list and for none).
int ItemIDCount(PCItemIDList list);
// Byte equality of two whole lists (both missing are equal).
bool ItemIDsEqualBytes(PCItemIDList a, PCItemIDList b);

// Lists that arrive from outside (drag data, stored bytes) are checked
// before use: every element within the given size, at least its kind byte
// and the fixed part its kind needs, and a terminator at the end.
bool IsValidItemIDBytes(const char *data, qsizetype size);
// A new list from such bytes; nothing when they are malformed.
PItemIDList ItemIDFromBytes(const char *data, qsizetype size);
// The list's bytes including the terminator (empty for none).
QByteArray ItemIDToBytes(PCItemIDList list);

// Outcomes of CompareItemIDs.
enum TItemIDCompare {
    icSame = 0,
    icAfter = 1,   // first after second
    icBefore = -1, // first before second
    icFailed = 2,  // an argument is missing or the comparison failed
};

class TShellFolder;
// Compares two lists relative to the folder (the desktop when null) with
// its CompareIDs(0, a, b) and reduces the answer to one of four outcomes.
TItemIDCompare CompareItemIDs(PCItemIDList a, PCItemIDList b, const TShellFolder *folder = nullptr);
// True when the list names the desktop.
bool IsDesktopItemID(PCItemIDList list);
// -1 for a missing list, 0 for the desktop, otherwise the number of elements.
int ItemIDLevel(PCItemIDList list);
// File-system path of an absolute list; empty when the item is not in the
// file system. The desktop's own path is the XDG desktop directory.
QString ItemIDToPath(PCItemIDList list);
// Same as bytes (exact, for system calls).
QByteArray ItemIDToPathBytes(PCItemIDList list);
// Absolute list of a path text (or a parsing name such as "trash:///")
// through the desktop folder's ParseDisplayName. False on failure (out is
// then null). Stats every component, so keep it off the interface thread
// for paths on slow mounts.
bool PathToItemID(const QString &path, PItemIDList &out);
PItemIDList PathToItemID(const QString &path);

// Special folders (values of the CSIDL constants they stand for).
enum TSpecialFolder {
    csidlDesktop = 0x0000,
    csidlPrograms = 0x0002,         // ~/.local/share/applications
    csidlPersonal = 0x0005,         // XDG documents directory
    csidlStartup = 0x0007,          // ~/.config/autostart
    csidlBitBucket = 0x000A,        // ごみ箱
    csidlStartMenu = 0x000B,        // ~/.local/share/applications
    csidlDesktopDirectory = 0x0010, // XDG desktop directory
    csidlDrives = 0x0011,           // コンピューター
    csidlNetwork = 0x0012,          // ネットワーク
    csidlWindows = 0x0024,          // /
    csidlSystem = 0x0025,           // /usr/bin
    csidlProgramFiles = 0x0026,     // /usr/local/bin
    csidlProfile = 0x0028,          // the home folder (the desktop's ホーム)
};
// Absolute list of a special folder; nothing for folders this system lacks
// (favorites, recent, send-to) or that do not exist.
PItemIDList SpecialFolderItemID(int csidl);
// File-system path of a special folder ("" for virtual ones).
QString SpecialFolderPath(int csidl);

// GetDisplayNameOf forms.
enum TShGdn : quint32 {
    SHGDN_NORMAL = 0x0000,
    SHGDN_INFOLDER = 0x0001,
    SHGDN_FOREDITING = 0x1000,
    SHGDN_FORADDRESSBAR = 0x4000,
    SHGDN_FORPARSING = 0x8000,
};
// Display name of a relative list through the folder (the desktop when null;
// the list may have several elements and is then taken relative to the
// folder). Empty on failure.
QString ItemIDDisplayName(PCItemIDList relative, quint32 flags = SHGDN_NORMAL, const TShellFolder *folder = nullptr);

// Index into the icon cache (IconCache.h) of an absolute list: the open
// icon when asked, large and small share indices. May read the file's first
// bytes to decide its type: for files call it off the interface thread (the
// items' ImageIndex does that for you). -1 when nothing was found.
int SysImageIndex(PCItemIDList absolute, bool large = false, bool open = false);

// ---- element accessors -----------------------------------------------------

inline const quint8 *ItemIDBytes(PCItemIDList list)
{
    return reinterpret_cast<const quint8 *>(list);
}
inline quint8 *ItemIDBytes(PItemIDList list)
{
    return reinterpret_cast<quint8 *>(list);
}
// Byte count of the first element (0 for the terminator or none).
inline int ElementSize(PCItemIDList element)
{
    if (!element) return 0;
    const quint8 *p = ItemIDBytes(element);
    return int(p[0]) | (int(p[1]) << 8);
}
// Kind of the first element (0 for the terminator, none or a short element).
inline quint8 ElementKind(PCItemIDList element)
{
    return ElementSize(element) > kIdKindOffset ? ItemIDBytes(element)[kIdKindOffset] : 0;
}
// The last element of a list (the terminator for the empty list; nothing for
// none); it points into the given list.
PCItemIDList LastElement(PCItemIDList list);

// Stat data carried by a file-system element (ikFolder, ikFile, ikVolume,
// ikPlace, ikTrashItem).
struct TFsData
{
    quint8 kind = 0;
    quint8 flags = 0;
    quint32 mode = 0;
    qint64 size = 0;
    qint64 mtime = 0; // ns since the epoch
    qint64 atime = 0;
    qint64 crtime = 0;
};
bool IsFsKind(quint8 kind);
// Reads the first element's stat data; false for other kinds.
bool ReadFsData(PCItemIDList element, TFsData &out);
// Overwrites the first element's stat data (flags, mode, size, times) in
// place, keeping its kind and name; false for other kinds. Lists handed out
// by pointer stay valid.
bool WriteFsData(PItemIDList element, const TFsData &data);
// The first element's name bytes (see the layout); empty for other kinds.
QByteArray ElementName(PCItemIDList element);
// A pointer and length into the element (no copy); false for other kinds.
bool ElementNameView(PCItemIDList element, const char *&name, int &length);
// True for a browsable folder element: a virtual folder, a volume, a place or
// ikFolder (which includes links to folders).
bool IsFolderElement(PCItemIDList element);
// The first element's trash data: the path in files/ and the original path.
bool ReadTrashElement(PCItemIDList element, QByteArray &filesPath, QByteArray &originalPath);

// Builders: each returns a one-element list owned by the caller (nothing when
// the element would exceed 65535 bytes).
PItemIDList MakeVirtualItemID(TVirtualFolder which);
PItemIDList MakeFsItemID(quint8 kind, const TFsData &data, const char *name, int length);
// The bytes MakeFsItemID makes for a name of that length (0 when too long),
// and the same list written into memory of that size (no allocation).
int FsItemIDSize(int nameLength);
PItemIDList WriteFsItemID(void *at, quint8 kind, const TFsData &data, const char *name, int length);
inline PItemIDList MakeFsItemID(quint8 kind, const TFsData &data, const QByteArray &name)
{
    return MakeFsItemID(kind, data, name.constData(), int(name.size()));
}
