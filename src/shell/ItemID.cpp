/*
 * Builds, copies, splits, validates and inspects item-id lists. Each list is a packed run of
 * elements, and each element starts with a little-endian 16-bit byte count that includes the count
 * itself; a zero count ends the list. Lists are allocated with calloc or malloc and released with
 * FreeItemID, and copies rely on calloc's zero bytes for the terminator. File-system elements
 * carry kind, flags, mode, size and three times at fixed offsets, followed by the name bytes up to
 * the element's end. Path and name queries go through the desktop folder or the list's parent
 * folder.
 */
#include "shell/ItemID.h"

#include "shell/ShellFolder.h"
#include "util/PathText.h"

#include <QtEndian>

#include <cstdlib>

namespace {

// Counts are read and written byte by byte in little-endian order, so neither alignment nor host
// byte order matters.
inline quint16 ReadU16(const quint8 *p)
{
    return quint16(p[0] | (p[1] << 8));
}
inline void WriteU16(quint8 *p, quint16 v)
{
    p[0] = quint8(v);
    p[1] = quint8(v >> 8);
}

// memcpy avoids unaligned access, since fields sit at arbitrary offsets inside the packed bytes.
template <class T> T ReadField(const quint8 *p)
{
    T v;
    std::memcpy(&v, p, sizeof v);
    return qFromLittleEndian(v);
}
template <class T> void WriteField(quint8 *p, T v)
{
    v = qToLittleEndian(v);
    std::memcpy(p, &v, sizeof v);
}

// Byte count of all elements (without the terminator).
int ElementsSize(PCItemIDList list)
{
    if (!list) return 0;
    const quint8 *p = ItemIDBytes(list);
    int total = 0;
    for (;;) {
        const quint16 cb = ReadU16(p + total);
        if (cb == 0) return total;
        if (cb < 2) return total; // a malformed count ends the list rather than looping
        total += cb;
    }
}

} // namespace

// Nulls the caller's pointer, so the list cannot be freed a second time through that pointer.
void FreeItemID(PItemIDList &list)
{
    std::free(list);
    list = nullptr;
}

PItemIDList AllocItemID(int size)
{
    // Below two bytes not even a terminator fits. calloc zeroes the block, so a fresh list already
    // reads as empty.
    if (size < 2) return nullptr;
    return static_cast<PItemIDList>(std::calloc(1, size_t(size)));
}

int ItemIDSize(PCItemIDList list)
{
    // The size includes the two terminator bytes; a null list has size 0, not 2.
    return list ? ElementsSize(list) + 2 : 0;
}

PCItemIDList NextItemID(PCItemIDList element)
{
    const int cb = ElementSize(element);
    if (cb < 2) return nullptr;
    PCItemIDList next = reinterpret_cast<PCItemIDList>(ItemIDBytes(element) + cb);
    // A next element with a zero count is the terminator, so the last element has no next.
    return ElementSize(next) >= 2 ? next : nullptr;
}

PItemIDList NextItemID(PItemIDList element)
{
    return const_cast<PItemIDList>(NextItemID(static_cast<PCItemIDList>(element)));
}

PItemIDList CopyItemID(PCItemIDList list)
{
    if (!list) return nullptr;
    const int size = ItemIDSize(list);
    PItemIDList copy = AllocItemID(size);
    // Only the elements are copied; the terminator is the zero left by calloc.
    if (copy) std::memcpy(copy, list, size_t(size - 2));
    return copy;
}

PItemIDList CopyFirstItemID(PCItemIDList list)
{
    const int cb = ElementSize(list);
    if (cb < 2) return nullptr;
    PItemIDList copy = AllocItemID(cb + 2);
    // Copies one element and leaves a zeroed terminator after it.
    if (copy) std::memcpy(copy, list, size_t(cb));
    return copy;
}

PCItemIDList LastElement(PCItemIDList list)
{
    if (!list) return nullptr;
    PCItemIDList last = list;
    while (PCItemIDList next = NextItemID(last)) last = next;
    return last;
}

PItemIDList CopyLastItemID(PCItemIDList list)
{
    return CopyFirstItemID(LastElement(list));
}

PItemIDList CopyParentItemID(PCItemIDList list)
{
    // A list of fewer than two elements has no parent list here.
    if (ItemIDCount(list) < 2) return nullptr;
    // This is the byte offset of the last element, which is everything before it; for three
    // 10-byte elements, keep is 20.
    const int keep = int(ItemIDBytes(LastElement(list)) - ItemIDBytes(list));
    PItemIDList copy = AllocItemID(keep + 2);
    if (copy) std::memcpy(copy, list, size_t(keep));
    return copy;
}

PItemIDList ConcatItemIDs(PCItemIDList a, PCItemIDList b)
{
    // With one side null the other side is copied, so two nulls give null.
    if (!a) return CopyItemID(b);
    if (!b) return CopyItemID(a);
    const int sa = ElementsSize(a), sb = ElementsSize(b);
    PItemIDList out = AllocItemID(sa + sb + 2);
    if (!out) return nullptr;
    std::memcpy(out, a, size_t(sa));
    std::memcpy(ItemIDBytes(out) + sa, b, size_t(sb));
    return out;
}

// Consumes both inputs: both are freed and nulled even when the concatenation fails.
PItemIDList AppendItemID(PItemIDList &a, PItemIDList &b)
{
    PItemIDList out = ConcatItemIDs(a, b);
    FreeItemID(a);
    FreeItemID(b);
    return out;
}

int ItemIDCount(PCItemIDList list)
{
    // An empty list counts as zero.
    if (ElementSize(list) < 2) return 0;
    int n = 1;
    for (PCItemIDList e = list; (e = NextItemID(e));) ++n;
    return n;
}

bool ItemIDsEqualBytes(PCItemIDList a, PCItemIDList b)
{
    // Two nulls are equal, while a null and a non-null are not.
    if (!a || !b) return a == b;
    const int sa = ElementsSize(a);
    // Only the element bytes are compared; the terminators need no check because the sizes already
    // match.
    return sa == ElementsSize(b) && std::memcmp(a, b, size_t(sa)) == 0;
}

namespace {

// An entry's name must name something inside its folder: not empty, not
// "." or "..", no "/" and no NUL (which would cut the path short).
bool IsSafeEntryName(QByteArrayView name)
{
    return !name.isEmpty() && name != "." && name != ".." && !name.contains('/') && !name.contains('\0');
}

// An absolute path without NUL and without "." or ".." components.
bool IsSafeAbsolutePath(QByteArrayView path)
{
    if (!path.startsWith('/') || path.contains('\0')) return false;
    qsizetype from = 1;
    // Each component between slashes is checked. Empty components, as in "//" or a trailing slash,
    // pass, while "/a/../b" fails at "..".
    while (from <= path.size()) {
        qsizetype slash = path.indexOf('/', from);
        if (slash < 0) slash = path.size();
        const QByteArrayView part = path.sliced(from, slash - from);
        if (part == "." || part == "..") return false;
        from = slash + 1;
    }
    return true;
}

bool IsSafeElementName(quint8 kind, QByteArrayView name)
{
    switch (kind) {
    case ikFolder:
    case ikFile: return IsSafeEntryName(name);
    case ikVolume:
    case ikPlace: return IsSafeAbsolutePath(name);
    case ikTrashItem: {
        // The path in the trash, then a NUL and the original path when known.
        const qsizetype nul = name.indexOf('\0');
        if (nul < 0) return IsSafeAbsolutePath(name);
        // The original path after the NUL is not checked as a path, only for a second NUL.
        return IsSafeAbsolutePath(name.first(nul)) && !name.sliced(nul + 1).contains('\0');
    }
    default: return true;
    }
}

} // namespace

bool IsValidItemIDBytes(const char *data, qsizetype size)
{
    if (!data || size < 2) return false;
    const auto *p = reinterpret_cast<const quint8 *>(data);
    qsizetype at = 0;
    for (;;) {
        if (size - at < 2) return false;
        const int cb = ReadU16(p + at);
        // A zero count must take up the last two bytes. {0, 0} alone is the valid empty list, and
        // trailing bytes after a terminator are rejected.
        if (cb == 0) return at + 2 == size;
        if (cb < 3 || cb > size - at - 2) return false; // the terminator must still fit
        const quint8 kind = p[at + kIdKindOffset];
        // A virtual element must hold at least its fixed part, and a file-system element its whole
        // header, before its name is checked.
        if (kind == ikVirtual && cb < kIdVirtualSize) return false;
        if (IsFsKind(kind)
            && (cb < kIdNameOffset
                || !IsSafeElementName(kind, QByteArrayView(data + at + kIdNameOffset, cb - kIdNameOffset))))
            return false;
        at += cb;
    }
}

PItemIDList ItemIDFromBytes(const char *data, qsizetype size)
{
    if (!IsValidItemIDBytes(data, size)) return nullptr;
    PItemIDList out = AllocItemID(int(size));
    if (out) std::memcpy(out, data, size_t(size));
    return out;
}

QByteArray ItemIDToBytes(PCItemIDList list)
{
    if (!list) return {};
    // The bytes include the terminator, matching what ItemIDFromBytes accepts.
    return QByteArray(reinterpret_cast<const char *>(list), ItemIDSize(list));
}

TItemIDCompare CompareItemIDs(PCItemIDList a, PCItemIDList b, const TShellFolder *folder)
{
    if (!a || !b) return icFailed;
    PShellFolder desktop;
    // Without a folder the desktop is used, and desktop keeps it alive for the call.
    if (!folder) {
        desktop = DesktopFolder();
        folder = desktop.data();
        if (!folder) return icFailed;
    }
    bool ok = false;
    const int r = folder->CompareIDs(0, a, b, &ok);
    if (!ok) return icFailed;
    // Only the low 16 bits of the folder's result are read, as a signed number: 0x0001FFFF reads
    // as -1, which gives icBefore.
    const qint16 low = qint16(quint16(r));
    return low == 0 ? icSame : low > 0 ? icAfter : icBefore;
}

bool IsDesktopItemID(PCItemIDList list)
{
    if (!list) return false;
    static const quint8 kEmpty[2] = {0, 0};
    // The two zero bytes are the empty list, which names the desktop.
    return CompareItemIDs(list, reinterpret_cast<PCItemIDList>(kEmpty)) == icSame;
}

int ItemIDLevel(PCItemIDList list)
{
    if (!list) return -1;
    return ItemIDCount(list);
}

QString ItemIDToPath(PCItemIDList list)
{
    return DecodeFileName(ItemIDToPathBytes(list));
}

QByteArray ItemIDToPathBytes(PCItemIDList list)
{
    if (!list) return {};
    PShellFolder desktop = DesktopFolder();
    if (!desktop) return {};
    // The empty list is the desktop itself, so the desktop's own path is returned.
    if (ElementSize(list) < 2) return desktop->PathBytes();
    PShellFolder parent = ParentFolderOf(list);
    if (!parent) return {};
    return parent->ChildPathBytes(LastElement(list));
}

bool PathToItemID(const QString &path, PItemIDList &out)
{
    out = nullptr;
    PShellFolder desktop = DesktopFolder();
    if (!desktop) return false;
    out = desktop->ParseDisplayName(path);
    return out != nullptr;
}

PItemIDList PathToItemID(const QString &path)
{
    PItemIDList out = nullptr;
    PathToItemID(path, out);
    return out;
}

QString ItemIDDisplayName(PCItemIDList relative, quint32 flags, const TShellFolder *folder)
{
    if (!relative) return {};
    PShellFolder desktop;
    if (!folder) {
        desktop = DesktopFolder();
        folder = desktop.data();
        if (!folder) return {};
    }
    return folder->GetDisplayNameOf(relative, flags);
}

int SysImageIndex(PCItemIDList absolute, bool large, bool open)
{
    Q_UNUSED(large); // one index serves both sizes
    if (!absolute) return -1;
    PShellFolder parent = ParentFolderOf(absolute);
    if (!parent) return -1;
    return parent->IconIndexOf(LastElement(absolute), open);
}

// ---- elements --------------------------------------------------------------

bool IsFsKind(quint8 kind)
{
    // File-system kinds form the contiguous range from ikVolume to ikTrashItem.
    return kind >= ikVolume && kind <= ikTrashItem;
}

bool ReadFsData(PCItemIDList element, TFsData &out)
{
    const int cb = ElementSize(element);
    // An element too short for its header, or of another kind, is left unread.
    if (cb < kIdNameOffset) return false;
    const quint8 *p = ItemIDBytes(element);
    if (!IsFsKind(p[kIdKindOffset])) return false;
    out.kind = p[kIdKindOffset];
    out.flags = p[kIdFlagsOffset];
    out.mode = ReadField<quint32>(p + kIdModeOffset);
    out.size = ReadField<qint64>(p + kIdSizeOffset);
    out.mtime = ReadField<qint64>(p + kIdMTimeOffset);
    out.atime = ReadField<qint64>(p + kIdATimeOffset);
    out.crtime = ReadField<qint64>(p + kIdCrTimeOffset);
    return true;
}

bool WriteFsData(PItemIDList element, const TFsData &data)
{
    const int cb = ElementSize(element);
    if (cb < kIdNameOffset) return false;
    quint8 *p = ItemIDBytes(element);
    if (!IsFsKind(p[kIdKindOffset])) return false;
    p[kIdFlagsOffset] = data.flags;
    WriteField<quint32>(p + kIdModeOffset, data.mode);
    WriteField<qint64>(p + kIdSizeOffset, data.size);
    WriteField<qint64>(p + kIdMTimeOffset, data.mtime);
    WriteField<qint64>(p + kIdATimeOffset, data.atime);
    WriteField<qint64>(p + kIdCrTimeOffset, data.crtime);
    return true;
}

bool ElementNameView(PCItemIDList element, const char *&name, int &length)
{
    const int cb = ElementSize(element);
    if (cb < kIdNameOffset || !IsFsKind(ItemIDBytes(element)[kIdKindOffset])) return false;
    name = reinterpret_cast<const char *>(ItemIDBytes(element)) + kIdNameOffset;
    // The name runs to the end of the element and is not NUL-terminated.
    length = cb - kIdNameOffset;
    return true;
}

QByteArray ElementName(PCItemIDList element)
{
    const char *name;
    int length;
    if (!ElementNameView(element, name, length)) return {};
    return QByteArray(name, length);
}

bool IsFolderElement(PCItemIDList element)
{
    switch (ElementKind(element)) {
    case ikVirtual:
    case ikVolume:
    case ikPlace:
    case ikFolder: return true;
    default: return false;
    }
}

bool ReadTrashElement(PCItemIDList element, QByteArray &filesPath, QByteArray &originalPath)
{
    if (ElementKind(element) != ikTrashItem) return false;
    const QByteArray all = ElementName(element);
    const qsizetype zero = all.indexOf('\0');
    // Without a NUL, the whole name is the trash path and the original path is unknown.
    if (zero < 0) {
        filesPath = all;
        originalPath.clear();
    } else {
        filesPath = all.left(zero);
        originalPath = all.mid(zero + 1);
    }
    return true;
}

PItemIDList MakeVirtualItemID(TVirtualFolder which)
{
    // AllocItemID zeroes the block, so the remaining bytes and the terminator need no writing.
    PItemIDList id = AllocItemID(kIdVirtualSize + 2);
    quint8 *p = ItemIDBytes(id);
    WriteU16(p, kIdVirtualSize);
    p[kIdKindOffset] = ikVirtual;
    // The byte after the kind names the virtual folder, and TFsFolder reads it there to spot the
    // network place.
    p[3] = which;
    return id;
}

int FsItemIDSize(int nameLength)
{
    const int cb = kIdNameOffset + nameLength;
    // Returns 0 for a negative length or an element over kMaxElementSize. Otherwise it covers
    // header, name and the 2-byte terminator, so length 5 gives kIdNameOffset + 7.
    return nameLength < 0 || cb > kMaxElementSize ? 0 : cb + 2;
}

PItemIDList WriteFsItemID(void *at, quint8 kind, const TFsData &data, const char *name, int length)
{
    const int cb = kIdNameOffset + length;
    auto id = static_cast<PItemIDList>(at);
    quint8 *p = ItemIDBytes(id);
    // The count and kind are written first because WriteFsData checks both before it fills the
    // fields.
    WriteU16(p, quint16(cb));
    p[kIdKindOffset] = kind;
    WriteFsData(id, data);
    if (length) std::memcpy(p + kIdNameOffset, name, size_t(length));
    // The terminator is written explicitly because the caller's memory, such as a malloc block, is
    // not zeroed.
    WriteU16(p + cb, 0);
    return id;
}

PItemIDList MakeFsItemID(quint8 kind, const TFsData &data, const char *name, int length)
{
    const int size = FsItemIDSize(length);
    if (!size) return nullptr;
    void *at = std::malloc(size_t(size));
    return at ? WriteFsItemID(at, kind, data, name, length) : nullptr;
}
