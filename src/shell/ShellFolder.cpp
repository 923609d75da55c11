/*
 * Implements the shell-folder operations that every folder shares: binding a relative list one
 * element at a time, comparing lists for sorting, combining attributes, display names, paths, type
 * texts and icons. The type column stores an int index into a process-wide table of interned
 * texts, filled through caches keyed by raw extension bytes and by MIME name. One mutex guards all
 * these tables, and slow MIME database calls run outside it. Names without an extension reach the
 * database only when a literal glob names them. The free functions at the end sort an absolute
 * list into a TShItemIDType and map attribute bits to overlays.
 */
#include "shell/ShellFolder.h"

#include "shell/IconCache.h"
#include "util/NaturalCompare.h"
#include "util/PathText.h"

#include <QByteArrayView>
#include <QFile>
#include <QHash>
#include <QMimeDatabase>
#include <QMimeType>
#include <QSet>
#include <QStandardPaths>

#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

#include <sys/stat.h>

namespace {

// Order of the kinds before anything else is compared.
int KindRank(PCItemIDList e)
{
    // Places rank 0, virtual folders 1 to 4 by the byte at offset 3 (computer, network, trash, any
    // other), volumes 5, everything else 6. CompareElements checks this rank before any column, so
    // a volume (5) comes before a folder (6) whatever the column.
    switch (ElementKind(e)) {
    case ikPlace: return 0;
    case ikVirtual:
        switch (ItemIDBytes(e)[3]) {
        case vfComputer: return 1;
        case vfNetwork: return 2;
        case vfTrash: return 3;
        default: return 4;
        }
    case ikVolume: return 5;
    default: return 6;
    }
}

// Three-way result of -1, 0 or 1 using only operator< and operator>; used for ranks, sizes, times
// and attribute bits.
template <class T> int Sign(T a, T b)
{
    return a < b ? -1 : (a > b ? 1 : 0);
}

// memcmp over the common prefix compares unsigned bytes; on a tie the shorter array comes first,
// so "ab" against "abc" gives -1.
int CompareBytes(const QByteArray &a, const QByteArray &b)
{
    const int c = std::memcmp(a.constData(), b.constData(), size_t(qMin(a.size(), b.size())));
    if (c) return c < 0 ? -1 : 1;
    return Sign(a.size(), b.size());
}

// Type texts, interned. All guarded by g_typeLock.
struct TStringHash
{
    using is_transparent = void;
    // is_transparent, together with std::equal_to<>, lets g_typeOfExtension.find take a
    // string_view, so a lookup builds no std::string.
    size_t operator()(std::string_view v) const { return std::hash<std::string_view>()(v); }
};
// Guards all four tables. Indices are positions in g_typeTexts, which is only appended to, so an
// index once handed out keeps naming the same text for TypeNameText.
std::mutex g_typeLock;
QList<QString> g_typeTexts;
QHash<QString, int> g_typeIndex;                                                      // text -> index
std::unordered_map<std::string, int, TStringHash, std::equal_to<>> g_typeOfExtension; // raw extension bytes -> index
QHash<QString, int> g_typeOfMime;                                                     // MIME name -> index

// The caller must hold g_typeLock. Equal texts get one index, so two MIME types with the same
// comment share it, and the type column can treat equal indices as equal texts.
int InternLocked(const QString &text)
{
    const auto it = g_typeIndex.constFind(text);
    if (it != g_typeIndex.constEnd()) return *it;
    g_typeTexts.append(text);
    g_typeIndex.insert(text, int(g_typeTexts.size() - 1));
    return int(g_typeTexts.size() - 1);
}

int InternType(const QString &text)
{
    std::lock_guard lock(g_typeLock);
    return InternLocked(text);
}

// Two threads may both miss the cache and both fetch the comment. Each then interns the same text
// and gets the same index, so the second insert changes nothing that matters.
int TypeOfMime(const QMimeType &type)
{
    {
        std::lock_guard lock(g_typeLock);
        const auto it = g_typeOfMime.constFind(type.name());
        if (it != g_typeOfMime.constEnd()) return *it;
    }
    const QString comment = type.comment(); // slow: outside the lock
    std::lock_guard lock(g_typeLock);
    const int index = InternLocked(comment);
    g_typeOfMime.insert(type.name(), index);
    return index;
}

// A glob is literal when it has none of the wildcards *, ? or [.
bool IsLiteralGlob(const QString &glob)
{
    return !glob.contains(u'*') && !glob.contains(u'?') && !glob.contains(u'[');
}

// The literal globs of the MIME directories' "globs2" files (lines
// "weight:type:glob[:flags]"), which the database's caches are built from.
// False when a MIME directory has none: the database then reads its XML.
bool ReadLiteralGlobFiles(QSet<QString> &out)
{
    // If any MIME directory lacks a readable globs2 file, the result is false and the caller
    // throws away the set read so far (out.clear()).
    const QStringList dirs = QStandardPaths::locateAll(QStandardPaths::GenericDataLocation, QStringLiteral("mime"),
                                                       QStandardPaths::LocateDirectory);
    if (dirs.isEmpty()) return false;
    for (const QString &dir : dirs) {
        QFile file(dir + QLatin1String("/globs2"));
        if (!file.open(QIODevice::ReadOnly)) return false;
        const QByteArray data = file.readAll();
        // Each line is split at its first two colons and the third field is the glob, with any
        // trailing ":flags" cut off. A line starting with '#' is a comment. After the last line,
        // at passes the size and the loop ends.
        for (qsizetype at = 0; at < data.size();) {
            qsizetype end = data.indexOf('\n', at);
            if (end < 0) end = data.size();
            const QByteArrayView line = QByteArrayView(data).sliced(at, end - at);
            at = end + 1;
            if (line.isEmpty() || line.front() == '#') continue;
            const qsizetype type = line.indexOf(':');
            const qsizetype glob = type < 0 ? -1 : line.indexOf(':', type + 1);
            if (glob < 0) continue;
            QByteArrayView pattern = line.sliced(glob + 1);
            if (const qsizetype flags = pattern.indexOf(':'); flags >= 0) pattern = pattern.first(flags);
            const QString text = QString::fromUtf8(pattern);
            if (!text.isEmpty() && IsLiteralGlob(text)) out.insert(text.toLower());
        }
    }
    return true;
}

// File names that MIME glob patterns name whole ("Makefile", "README"), in
// lower case. Names without an extension are looked up only when they are
// one of these: everything else would cost a full glob match per name. Only
// a filter: a name it lets through too many is still typed by the database.
const QSet<QString> &LiteralGlobNames()
{
    // A function-local static, built once by the first caller; C++ makes that initialisation safe
    // across threads. PreloadTypeNames triggers it.
    static const QSet<QString> names = [] {
        QSet<QString> out;
        // Asking every type for its patterns parses the whole XML database
        // (a good part of a second); the glob files say the same at once.
        if (ReadLiteralGlobFiles(out)) return out;
        out.clear();
        QMimeDatabase db;
        for (const QMimeType &type : db.allMimeTypes())
            for (const QString &glob : type.globPatterns())
                if (IsLiteralGlob(glob)) out.insert(glob.toLower());
        return out;
    }();
    return names;
}

// The type of a file name by its glob patterns; "EXT ファイル" or "ファイル"
// when none matches.
int TypeOfFileName(const QString &name)
{
    // A name with no dot that no literal glob names gets the generic text without a database call.
    // Example: "notes" gets it directly, while "Makefile" lowercases to "makefile", is found in
    // the set and goes to the database. MatchExtension types by name only and never reads content.
    if (!name.contains(u'.') && !LiteralGlobNames().contains(name.toLower()))
        return InternType(QStringLiteral("ファイル"));
    QMimeDatabase db;
    const QMimeType mime = db.mimeTypeForFile(name, QMimeDatabase::MatchExtension);
    if (mime.isValid() && !mime.isDefault()) return TypeOfMime(mime);
    // When the database knows nothing, the text after the last dot is upper-cased: "a.xyz1" gives
    // "XYZ1" plus the suffix. A leading dot (".bashrc") or a trailing one ("a.") gives the generic
    // text.
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot > 0 && dot + 1 < name.size()) return InternType(name.mid(dot + 1).toUpper() + QStringLiteral(" ファイル"));
    return InternType(QStringLiteral("ファイル"));
}

// The type of a file's raw name: by its last extension through the cache.
int TypeOfNameBytes(const char *name, int length)
{
    // The scan backwards finds the last dot. No dot, a dot at position 0 or a dot at the end sends
    // the whole name down the uncached path. Otherwise the key keeps the dot and the raw bytes, so
    // ".JPG" and ".jpg" are separate entries.
    int dot = length - 1;
    while (dot > 0 && name[dot] != '.') --dot;
    if (dot <= 0 || dot + 1 >= length) return TypeOfFileName(DecodeFileName(name, length));
    const std::string_view ext(name + dot, size_t(length - dot));
    {
        std::lock_guard lock(g_typeLock);
        const auto it = g_typeOfExtension.find(ext);
        if (it != g_typeOfExtension.end()) return it->second;
    }
    // The type is worked out for "x" plus the extension, so it depends only on the last extension:
    // "a.tar.gz" is typed as "x.gz". Caching the result per extension is correct only because of
    // this.
    const int index = TypeOfFileName(QStringLiteral("x") + DecodeFileName(ext.data(), qsizetype(ext.size())));
    std::lock_guard lock(g_typeLock);
    g_typeOfExtension.emplace(std::string(ext), index);
    return index;
}

// The name a trashed entry goes by: its original name (the name in the trash
// may carry a number), else its name there.
QByteArray TrashItemName(PCItemIDList item)
{
    // Takes the last path component of the recorded original path, or of the path in the trash
    // when no original is known. With no slash, lastIndexOf gives -1 and mid(0) keeps the whole
    // name.
    QByteArray files, original;
    ReadTrashElement(item, files, original);
    const QByteArray &p = original.isEmpty() ? files : original;
    return p.mid(p.lastIndexOf('/') + 1);
}

// The MIME type of a FIFO, device or socket; nothing for regular files,
// links and folders (or when the entry could not be statted).
const char *SpecialFileMime(const TFsData &d)
{
    // Returns nothing without stat data or with a zero type. The final branch takes whatever type
    // is left after FIFO, character device and block device.
    const quint32 type = d.mode & S_IFMT;
    if (!(d.flags & efStat) || !type || type == S_IFREG || type == S_IFLNK || type == S_IFDIR) return nullptr;
    return type == S_IFIFO   ? "inode/fifo"
           : type == S_IFCHR ? "inode/chardevice"
           : type == S_IFBLK ? "inode/blockdevice"
                             : "inode/socket";
}

// The name an icon is looked up by.
QString IconLookupName(PCItemIDList item, quint8 kind)
{
    return DecodeFileName(kind == ikTrashItem ? TrashItemName(item) : ElementName(item));
}

} // namespace

QString TShellFolder::Path() const
{
    return DecodeFileName(PathBytes());
}

PShellFolder TShellFolder::BindToObject(PCItemIDList relative) const
{
    // An empty list (size under 2) gives nothing. Otherwise each further element is bound from the
    // previous child, and a failed bind at any level ends the loop with a null folder.
    if (ElementSize(relative) < 2) return {};
    PShellFolder folder = BindToChild(relative);
    for (PCItemIDList e = NextItemID(relative); e && folder; e = NextItemID(e)) folder = folder->BindToChild(e);
    return folder;
}

QList<PItemIDList> TShellFolder::EnumObjects(quint32 flags) const
{
    QList<PItemIDList> out;
    // Returning true keeps the enumeration going, so every id reaches the list.
    EnumObjects(flags, [&out](PItemIDList id) {
        out.append(id);
        return true;
    });
    return out;
}

// A null list gives 0 with ok false, and an empty list sorts before a non-empty one. If the first
// elements are equal, the shorter list comes first; otherwise the child folder for that element
// compares the rest. If the child cannot be bound, the result is 0 with ok false.
int TShellFolder::CompareIDs(int column, PCItemIDList a, PCItemIDList b, bool *ok) const
{
    if (ok) *ok = a && b;
    if (!a || !b) return 0;
    const bool ea = ElementSize(a) < 2, eb = ElementSize(b) < 2;
    if (ea || eb) return ea == eb ? 0 : (ea ? -1 : 1);
    const int r = CompareElements(column, a, b);
    if (r) return r < 0 ? -1 : 1;
    const PCItemIDList na = NextItemID(a), nb = NextItemID(b);
    if (!na || !nb) return (!na && !nb) ? 0 : (!na ? -1 : 1);
    // Same first element: the rest is compared by the child folder.
    PShellFolder child = BindToChild(a);
    if (!child) {
        if (ok) *ok = false;
        return 0;
    }
    return child->CompareIDs(column, na, nb, ok);
}

// mask is both input and output. Each item's attributes are ANDed in, so a bit survives only if
// every item has it. An item with several elements is asked of its parent folder. A null item or
// an unbindable parent returns false and leaves mask as it was.
bool TShellFolder::GetAttributesOf(int count, const PCItemIDList *items, quint32 &mask) const
{
    if (count <= 0 || !items) return false;
    quint32 all = 0xFFFFFFFFu;
    for (int i = 0; i < count; ++i) {
        PCItemIDList item = items[i];
        if (!item) return false;
        if (ElementSize(item) >= 2 && NextItemID(item)) {
            PShellFolder parent;
            PItemIDList parentList = CopyParentItemID(item);
            parent = BindToObject(parentList);
            FreeItemID(parentList);
            if (!parent) return false;
            all &= parent->ElementAttributes(LastElement(item), mask);
        } else {
            all &= ElementAttributes(item, mask);
        }
    }
    mask &= all;
    return true;
}

quint32 TShellFolder::AttributesOf(PCItemIDList item, quint32 mask) const
{
    // A failure gives 0, the same as an item with none of the bits asked for.
    return GetAttributesOf(1, &item, mask) ? mask : 0;
}

QString TShellFolder::GetDisplayNameOf(PCItemIDList relative, quint32 flags) const
{
    if (!relative) return {};
    // A single element is named by this folder; a deeper list by the folder holding its last
    // element. If that folder cannot be bound, the name is empty.
    if (ElementSize(relative) < 2 || !NextItemID(relative)) return ElementDisplayName(relative, flags);
    PItemIDList parentList = CopyParentItemID(relative);
    PShellFolder parent = BindToObject(parentList);
    FreeItemID(parentList);
    return parent ? parent->ElementDisplayName(LastElement(relative), flags) : QString();
}

PItemIDList TShellFolder::SetNameOf(PCItemIDList, const QString &, int *error) const
{
    // This folder does not rename: it sets EPERM and returns no new list.
    if (error) *error = EPERM;
    return nullptr;
}

void TShellFolder::PreloadTypeNames()
{
    // Builds the literal-glob set and runs one lookup through the MIME database, so later calls
    // find both ready.
    LiteralGlobNames();
    TypeOfFileName(QStringLiteral("x.txt"));
}

QString TShellFolder::TypeNameText(int index)
{
    std::lock_guard lock(g_typeLock);
    // An index out of range, including the -1 from TypeIndexOf, gives an empty text.
    return index >= 0 && index < g_typeTexts.size() ? g_typeTexts[index] : QString();
}

int TShellFolder::TypeIndexOf(PCItemIDList item) const
{
    const quint8 kind = ElementKind(item);
    switch (kind) {
    case ikVirtual: return InternType(QStringLiteral("システム フォルダー"));
    case ikVolume: {
        TFsData d;
        ReadFsData(item, d);
        if (d.flags & efNetwork) return InternType(QStringLiteral("ネットワーク ドライブ"));
        if (d.flags & efRemovable) return InternType(QStringLiteral("リムーバブル ディスク"));
        return InternType(QStringLiteral("ローカル ディスク"));
    }
    case ikPlace:
    case ikFolder: return InternType(QStringLiteral("ファイル フォルダー"));
    case ikFile:
    case ikTrashItem: break;
    default: return -1;
    }
    TFsData d;
    ReadFsData(item, d);
    // A trashed directory is typed as a folder. FIFOs, devices and sockets are typed by their MIME
    // type. Other files and trash entries are typed by their name bytes; a trash entry uses its
    // original name.
    if (kind == ikTrashItem && S_ISDIR(d.mode)) return InternType(QStringLiteral("ファイル フォルダー"));
    if (const char *mime = SpecialFileMime(d)) {
        QMimeDatabase db;
        return TypeOfMime(db.mimeTypeForName(QString::fromLatin1(mime)));
    }
    if (kind == ikTrashItem) {
        const QByteArray base = TrashItemName(item);
        return TypeOfNameBytes(base.constData(), int(base.size()));
    }
    const char *name;
    int length;
    ElementNameView(item, name, length);
    return TypeOfNameBytes(name, length);
}

int TShellFolder::FastIconIndexOf(PCItemIDList item, bool open) const
{
    // Only cheap lookups are made here: fixed icon names by kind, MIME for special files, the
    // unknown icon for dangling links, the cache's name lookup, and the zero-size type for empty
    // regular files. -1 tells IconIndexOf to inspect the content.
    TIconCache &cache = TIconCache::Instance();
    auto named = [&cache](const char16_t *name) { return cache.IndexOf(QString::fromUtf16(name)); };
    // A non-null list of size under 2 is the empty list, which stands for the desktop itself.
    if (item && ElementSize(item) < 2) return named(IconNames::Desktop); // the desktop itself
    const quint8 kind = ElementKind(item);
    TFsData d;
    ReadFsData(item, d);
    switch (kind) {
    case ikVirtual:
        switch (ItemIDBytes(item)[3]) {
        case vfComputer: return named(IconNames::Computer);
        case vfNetwork: return named(IconNames::Network);
        case vfTrash: return named(IconNames::Trash);
        default: return -1;
        }
    case ikVolume:
        if (d.flags & efNetwork) return named(IconNames::FolderRemote);
        return named(d.flags & efRemovable ? IconNames::DriveRemovable : IconNames::DriveHarddisk);
    case ikPlace: return named(IconNames::Home);
    case ikFolder: return named(open ? IconNames::FolderOpen : IconNames::Folder);
    case ikFile:
    case ikTrashItem: break;
    default: return -1;
    }
    if (kind == ikTrashItem && S_ISDIR(d.mode)) return named(IconNames::Folder);
    const QString name = IconLookupName(item, kind);
    if (const char *mime = SpecialFileMime(d)) {
        QMimeDatabase db;
        return cache.IndexOfMimeType(db.mimeTypeForName(QString::fromLatin1(mime)));
    }
    if (d.flags & efDangling) return named(IconNames::Unknown);
    const int index = cache.FastIndexOfFileName(name);
    if (index >= 0) return index;
    if ((d.flags & efStat) && S_ISREG(d.mode) && d.size == 0) {
        QMimeDatabase db;
        return cache.IndexOfMimeType(db.mimeTypeForName(QStringLiteral("application/x-zerosize")));
    }
    return -1;
}

int TShellFolder::IconIndexOf(PCItemIDList item, bool open) const
{
    const int fast = FastIconIndexOf(item, open);
    if (fast >= 0) return fast;
    const quint8 kind = ElementKind(item);
    // Only files and trash entries fall back to a content check, which is given the element's path
    // bytes and its lookup name.
    if (kind != ikFile && kind != ikTrashItem) return -1;
    return TIconCache::Instance().IndexOfFileContent(ElementPathBytes(item), IconLookupName(item, kind));
}

QByteArray TShellFolder::ChildPathBytes(PCItemIDList item) const
{
    if (ElementSize(item) < 2) return {};
    // A list with several elements is resolved through the folder holding its last element; a
    // single element is resolved here.
    if (NextItemID(item)) {
        PItemIDList parentList = CopyParentItemID(item);
        PShellFolder parent = BindToObject(parentList);
        FreeItemID(parentList);
        return parent ? parent->ElementPathBytes(LastElement(item)) : QByteArray();
    }
    return ElementPathBytes(item);
}

QByteArray TShellFolder::ElementPathBytes(PCItemIDList item) const
{
    if (ElementSize(item) < 2) return {};
    switch (ElementKind(item)) {
    case ikVolume:
    case ikPlace: return ElementName(item);
    case ikTrashItem: {
        QByteArray files, original;
        ReadTrashElement(item, files, original);
        return files;
    }
    case ikFolder:
    case ikFile: {
        // Folders and files join this folder's path and the name without doubling the slash at the
        // root: "/" with "etc" gives "/etc", "/home" with "a" gives "/home/a". A folder with no
        // file-system path gives an empty result.
        const QByteArray base = PathBytes();
        if (base.isEmpty()) return {};
        return base == "/" ? base + ElementName(item) : base + '/' + ElementName(item);
    }
    default: return {};
    }
}

quint32 TShellFolder::FileAttributesOf(PCItemIDList item)
{
    TFsData d;
    // Without fs data, only the directory bit can be set, from the element's kind. Read-only needs
    // stat data, a non-link and a clear owner-write bit, so a link never gets it. Hidden means the
    // name starts with '.'; for a trash entry the original name is checked.
    if (!ReadFsData(item, d)) return IsFolderElement(item) ? quint32(faDirectory) : 0u;
    quint32 bits = 0;
    if (IsFolderElement(item) || ((d.flags & efStat) && S_ISDIR(d.mode))) bits |= faDirectory;
    if ((d.flags & efStat) && !(d.flags & efLink) && !(d.mode & S_IWUSR)) bits |= faReadOnly;
    const char *name;
    int length;
    if (d.kind == ikTrashItem) {
        if (TrashItemName(item).startsWith('.')) bits |= faHidden;
    } else if ((d.kind == ikFolder || d.kind == ikFile) && ElementNameView(item, name, length) && length
               && name[0] == '.') {
        bits |= faHidden;
    }
    return bits;
}

int TShellFolder::CompareElements(int column, PCItemIDList a, PCItemIDList b) const
{
    // The tie-breakers in order: kind rank; virtual folders by byte 3; volumes with "/" first,
    // then natural, then byte order of their names; folders before files; then the column key.
    // Column 1 compares size only for files with fs data, 2 compares type texts only when the
    // indices differ, 3 compares modification times, and 4 and 6 compare attribute bits. Any other
    // column goes straight to names.
    const int ra = KindRank(a), rb = KindRank(b);
    if (ra != rb) return Sign(ra, rb);
    const quint8 kind = ElementKind(a);
    if (kind == ikVirtual && ElementKind(b) == ikVirtual) return Sign(ItemIDBytes(a)[3], ItemIDBytes(b)[3]);
    if (kind == ikVolume) {
        const QByteArray ma = ElementName(a), mb = ElementName(b);
        if ((ma == "/") != (mb == "/")) return ma == "/" ? -1 : 1;
        if (int c = NaturalCompare(DecodeFileName(ma), DecodeFileName(mb))) return c;
        return CompareBytes(ma, mb);
    }
    const bool fa = IsFolderElement(a), fb = IsFolderElement(b);
    if (fa != fb) return fa ? -1 : 1;
    TFsData da, db;
    const bool hasA = ReadFsData(a, da), hasB = ReadFsData(b, db);
    int c = 0;
    switch (column) {
    case 1:
        if (!fa && hasA && hasB) c = Sign(da.size, db.size);
        break;
    case 2: {
        const int ta = TypeIndexOf(a), tb = TypeIndexOf(b);
        if (ta != tb) c = NaturalCompare(TypeNameText(ta), TypeNameText(tb));
        break;
    }
    case 3:
        if (hasA && hasB) c = Sign(da.mtime, db.mtime);
        break;
    case 4:
    case 6: c = Sign(FileAttributesOf(a), FileAttributesOf(b)); break;
    default: break;
    }
    if (c) return c;
    // Equal keys fall back to the natural name order, using the ASCII routine when both plain
    // names are ASCII. After that come raw name bytes, then the kind.
    const char *na, *nb;
    int la, lb;
    const bool plain = (kind == ikFolder || kind == ikFile) && (ElementKind(b) == ikFolder || ElementKind(b) == ikFile);
    if (plain && ElementNameView(a, na, la) && ElementNameView(b, nb, lb) && IsAsciiName(na, la) && IsAsciiName(nb, lb))
        c = NaturalCompareAscii(na, la, nb, lb); // the common case, without decoding
    else c = NaturalCompare(ElementDisplayName(a, SHGDN_INFOLDER), ElementDisplayName(b, SHGDN_INFOLDER));
    if (c) return c < 0 ? -1 : 1;
    if ((c = CompareBytes(ElementName(a), ElementName(b)))) return c;
    return Sign(ElementKind(a), ElementKind(b));
}

PShellFolder ParentFolderOf(PCItemIDList absolute)
{
    // A list of one element or fewer has the desktop as its parent. Otherwise the parent list is
    // copied, bound from the desktop and freed.
    if (!absolute) return {};
    if (ItemIDCount(absolute) <= 1) return DesktopFolder();
    PItemIDList parentList = CopyParentItemID(absolute);
    PShellFolder parent = BindToFolder(parentList);
    FreeItemID(parentList);
    return parent;
}

PShellFolder BindToFolder(PCItemIDList absolute)
{
    // An empty list means the desktop itself.
    if (!absolute) return {};
    PShellFolder desktop = DesktopFolder();
    if (ElementSize(absolute) < 2) return desktop;
    return desktop ? desktop->BindToObject(absolute) : PShellFolder();
}

TShItemIDType ItemIDTypeOf(int level, PCItemIDList absolute, quint32 a)
{
    // Level 0 is the desktop, and level 1 virtual folders are typed by byte 3. Anything else
    // without iaFileSystem is virtual. At level 2, a file-system ancestor is a root drive. At any
    // level, a non-browsable item or a stream is a file, and the rest are folders.
    if (level < 0 || !absolute) return itUnknown;
    if (level == 0) return itDeskTop;
    if (level == 1 && ElementKind(absolute) == ikVirtual) {
        switch (ItemIDBytes(absolute)[3]) {
        case vfComputer: return itMyComputer;
        case vfNetwork: return itNetWork;
        case vfTrash: return itBitBucket;
        default: break;
        }
    }
    if (!(a & iaFileSystem)) return itVirtual;
    if (level == 2) {
        if (a & iaFileSysAncestor) return itRootDrive;
        if (!IsBrowsableFolder(a)) return itFile;
        if (a & iaStream) return itFile;
        return itFolder;
    }
    if (!IsBrowsableFolder(a) || (a & iaStream)) return itFile;
    return itFolder;
}

TShItemIDType ItemIDType(PCItemIDList absolute)
{
    const int level = ItemIDLevel(absolute);
    if (level < 0) return itUnknown;
    if (level == 0) return DesktopFolder() ? itDeskTop : itUnknown;
    PShellFolder parent = ParentFolderOf(absolute);
    if (!parent) return itUnknown;
    // The parent is asked only for the bits that ItemIDTypeOf reads.
    const quint32 a = parent->AttributesOf(LastElement(absolute),
                                           iaFileSystem | iaFileSysAncestor | iaFolder | iaBrowsable | iaStream);
    return ItemIDTypeOf(level, absolute, a);
}

int OverlayIndexOf(quint32 attributes)
{
    // Share wins over link when both bits are set. The mask is (index + 1) << 8: 256 for index 0
    // and 512 for index 1.
    if (attributes & iaShare) return 0;
    if (attributes & iaLink) return 1;
    return -1;
}

int OverlayMaskOf(quint32 attributes)
{
    if (attributes & iaShare) return 256;
    if (attributes & iaLink) return 512;
    return 0;
}
