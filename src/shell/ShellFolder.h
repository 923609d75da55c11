#pragma once
// The program's shell folder interface: one node of the namespace that can
// list, name, compare, describe and rename its children, and bind to its
// child folders. The namespace (ShellNamespace.cpp) is:
//
//   desktop (empty list)
//     ホーム            ikPlace, the home folder
//     コンピューター      ikVirtual vfComputer: one ikVolume per local volume
//     ネットワーク        ikVirtual vfNetwork: one ikVolume per network mount
//     ごみ箱            ikVirtual vfTrash: ikTrashItem per trashed entry
//     (entries of the XDG desktop directory, ikFolder/ikFile)
//
// and below every volume, place and folder the ikFolder/ikFile entries of
// the file system. Parsing names of the virtual folders are "computer:///",
// "network:///" and "trash:///"; everything else parses from its absolute
// path, which is reached through the volume with the longest mount-point
// prefix (so "/home/me/x" is コンピューター > / > home > me > x).
//
// Threads: folder objects are immutable after creation apart from internal
// caches that are guarded; every method may be called from any thread,
// concurrently. Methods that touch the disk (EnumObjects, ParseDisplayName,
// SetNameOf, content-based icon lookups) block the caller for as long as the
// file system takes: keep slow folders off the interface thread.
//
// CompareIDs(column, a, b) order, the same in every folder:
//   1. the rank of the kind: ホーム, コンピューター, ネットワーク, ごみ箱, then
//      volumes, then everything else;
//   2. browsable folders (IsFolderElement) before everything else, in every
//      column;
//   3. the column's key: 0 name; 1 size (folders by name only); 2 type name;
//      3 modification time; 4 and 6 the attribute bits of FileAttributesOf;
//      any other column counts as 0. Sizes and times compare as numbers,
//      type names with NaturalCompare;
//   4. ties of the key: the display name (SHGDN_INFOLDER) with
//      NaturalCompare (case ignored, "file2" before "file10");
//   5. ties of that: the name bytes (so only the same name compares equal).
//   Volumes compare by mount point ("/" first), virtual folders by rank.
// The result is -1, 0 or 1 (it fits the signed low 16 bits of the
// platform's convention). Keys that a sort may precompute: IsFolderElement,
// TFsData (ItemID.h), TypeNameOf, FileAttributesOf and the in-folder name.

#include "shell/ItemID.h"

#include <QExplicitlySharedDataPointer>
#include <QList>
#include <QSharedData>
#include <QString>

#include <atomic>
#include <functional>

// The shell attribute flags the program asks about (SFGAO values).
enum TShItemAttribute : quint32 {
    iaCanCopy = 0x1,
    iaCanMove = 0x2,
    iaCanLink = 0x4,
    iaCanRename = 0x10,
    iaCanDelete = 0x20,
    iaHasPropSheet = 0x40,
    iaDropTarget = 0x100,
    iaCapabilityMask = 0x177,
    iaLink = 0x10000,
    iaShare = 0x20000,
    iaReadOnly = 0x40000,
    iaGhosted = 0x8000,
    iaHidden = 0x80000,
    iaDisplayAttrMask = 0xFC000,
    iaFileSysAncestor = 0x10000000,
    iaFolder = 0x20000000,
    iaFileSystem = 0x40000000,
    iaHasSubFolder = 0x80000000,
    iaContentsMask = 0x80000000,
    iaValiDate = 0x1000000,
    iaRemovable = 0x2000000,
    iaCompressed = 0x4000000,
    iaBrowsable = 0x8000000,
    iaNoMenuMerated = 0x100000,
    iaNewContent = 0x200000,
    iaStream = 0x400000,
};

// Kinds of items (ordinals fixed).
enum TShItemIDType {
    itDeskTop = 0,
    itMyComputer,
    itRootDrive,
    itFolder,
    itFile,
    itInterNet,
    itBitBucket,
    itNetWork,
    itVirtual,
    itUnknown,
};

// A set of TShItemIDType (bit = 1 << ordinal).
class TShVirtuaItems
{
public:
    constexpr TShVirtuaItems() = default;
    constexpr TShVirtuaItems(std::initializer_list<TShItemIDType> kinds)
    {
        for (TShItemIDType k : kinds) FBits |= 1u << k;
    }
    constexpr bool Contains(TShItemIDType k) const { return FBits & (1u << k); }
    constexpr void Include(TShItemIDType k) { FBits |= 1u << k; }
    constexpr void Exclude(TShItemIDType k) { FBits &= ~(1u << k); }
    constexpr quint32 Bits() const { return FBits; }
    static constexpr TShVirtuaItems FromBits(quint32 bits)
    {
        TShVirtuaItems s;
        s.FBits = bits;
        return s;
    }
    constexpr bool operator==(const TShVirtuaItems &) const = default;

private:
    quint32 FBits = 0;
};

// EnumObjects flags (SHCONTF values).
enum TShContF : quint32 {
    SHCONTF_FOLDERS = 0x20,
    SHCONTF_NONFOLDERS = 0x40,
    SHCONTF_INCLUDEHIDDEN = 0x80,
};

// File attribute bits of the file list's attribute column: R (the owner may
// not write), H (the name starts with "."), D (a directory or a link to one).
enum TFileAttribute : quint32 {
    faReadOnly = 0x1,
    faHidden = 0x2,
    faDirectory = 0x10,
};

class TShellFolder;
using PShellFolder = QExplicitlySharedDataPointer<TShellFolder>;

class TShellFolder : public QSharedData
{
public:
    virtual ~TShellFolder() = default;

    // The folder's absolute list (owned by the folder; valid while it lives).
    virtual PCItemIDList AbsoluteID() const = 0;
    // The folder's file-system path as bytes; empty for virtual folders.
    virtual QByteArray PathBytes() const = 0;
    QString Path() const;

    // Turns a display or parsing name into a list relative to this folder.
    // The desktop accepts absolute paths, "file://" URLs and the virtual
    // folders' parsing names; file-system folders accept a relative path.
    // Returns nothing on failure.
    virtual PItemIDList ParseDisplayName(const QString &name) const = 0;

    // The child folder named by a relative list (one or more elements);
    // nothing when it is not a browsable folder.
    virtual PShellFolder BindToObject(PCItemIDList relative) const;

    // Lists the children matching the SHCONTF flags. onItem receives each
    // new one-element list and owns it; it returns false to stop. stop, when
    // given, is polled between entries. Returns false when the folder cannot
    // be read (what was listed before an error is kept).
    using TEnumSink = std::function<bool(PItemIDList)>;
    virtual bool EnumObjects(quint32 flags, const TEnumSink &onItem, const std::atomic_bool *stop = nullptr) const = 0;
    // True when every child is a plain entry (ikFolder, ikFile) of the
    // directory PathBytes, listed by EnumFsEntries (ShellNamespace.h) with
    // the same flags: callers that store elements themselves may list them
    // that way.
    virtual bool ListsPlainEntries() const { return false; }
    // Convenience: all children in one list (caller frees every entry).
    QList<PItemIDList> EnumObjects(quint32 flags) const;

    // Order of two relative lists by a column (rules above). ok, when given,
    // turns false when an argument is missing; the result is then 0.
    int CompareIDs(int column, PCItemIDList a, PCItemIDList b, bool *ok = nullptr) const;

    // The AND of the attributes of the items, limited to mask. False when an
    // item is missing or not a child of this folder kind.
    virtual bool GetAttributesOf(int count, const PCItemIDList *items, quint32 &mask) const;
    quint32 AttributesOf(PCItemIDList item, quint32 mask) const;

    // Display name of a relative list (TShGdn flags); multi-element lists
    // are answered by the folder that holds the last element.
    QString GetDisplayNameOf(PCItemIDList relative, quint32 flags) const;

    // Renames the item (one element) to newName, never replacing an
    // existing entry. On success returns the new relative list (owned by the
    // caller); nothing on failure, with errno-like code in *error when given
    // (EEXIST when the name is taken).
    virtual PItemIDList SetNameOf(PCItemIDList item, const QString &newName, int *error = nullptr) const;

    // Type text of a child: "ファイル フォルダー" for folders; for files the
    // MIME comment decided by the name's last extension (answered once per
    // extension), by the whole name when it has none. Type texts are kept
    // once in a process-wide table: TypeIndexOf gives the text's index (-1
    // when the item has no type), TypeNameText the text of an index. Equal
    // texts have equal indices.
    QString TypeNameOf(PCItemIDList item) const { return TypeNameText(TypeIndexOf(item)); }
    virtual int TypeIndexOf(PCItemIDList item) const;
    static QString TypeNameText(int index);
    // Loads what type lookups need from the MIME database (it takes a good
    // fraction of a second once per process); call it on a worker early.
    static void PreloadTypeNames();

    // Icon index (IconCache.h) of a child when the name and kind decide it;
    // -1 when the content has to be looked at (IconIndexOf does that).
    virtual int FastIconIndexOf(PCItemIDList item, bool open = false) const;
    // Full lookup, may read the first bytes of the file. -1 if none found.
    virtual int IconIndexOf(PCItemIDList item, bool open = false) const;

    // Absolute path bytes of a child, one or more elements deep (empty when
    // it has none).
    QByteArray ChildPathBytes(PCItemIDList item) const;

    // The TFileAttribute bits of a child.
    static quint32 FileAttributesOf(PCItemIDList item);

protected:
    // One element: attributes (at least the bits of mask; others may be
    // left out when costly) and display name.
    virtual quint32 ElementAttributes(PCItemIDList element, quint32 mask) const = 0;
    virtual QString ElementDisplayName(PCItemIDList element, quint32 flags) const = 0;
    // Path bytes of the first element only (whatever follows it).
    virtual QByteArray ElementPathBytes(PCItemIDList element) const;
    // A child folder for one element; nothing when not browsable.
    virtual PShellFolder BindToChild(PCItemIDList element) const = 0;
    // Compares two single elements (the rules above).
    virtual int CompareElements(int column, PCItemIDList a, PCItemIDList b) const;
};

// The namespace root. Cheap; the same object every time.
PShellFolder DesktopFolder();
// The folder holding the absolute list's last element (the desktop for level
// 0 and 1). Nothing when it cannot be bound.
PShellFolder ParentFolderOf(PCItemIDList absolute);
// The folder an absolute list names; nothing when it is not a browsable
// folder.
PShellFolder BindToFolder(PCItemIDList absolute);

// Classification of an absolute list (level rules of the item model).
TShItemIDType ItemIDType(PCItemIDList absolute);
// Same with the attributes and folder already at hand.
TShItemIDType ItemIDTypeOf(int level, PCItemIDList absolute, quint32 attributes);
// The browsable-folder test: iaFolder and not iaBrowsable.
inline bool IsBrowsableFolder(quint32 attributes)
{
    return (attributes & iaFolder) && !(attributes & iaBrowsable);
}

// Overlays without an overlay handler: index 0 share, 1 link, else -1; the
// list's state mask 256 share, 512 link, else 0.
int OverlayIndexOf(quint32 attributes);
int OverlayMaskOf(quint32 attributes);
