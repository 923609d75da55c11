#include "shell/ShellNamespace.h"

#include "shell/Volumes.h"
#include "util/PathText.h"

#include <QDir>
#include <QMutex>
#include <QSet>
#include <QStandardPaths>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <QtNumeric>

#include <limits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr unsigned kStatxMask = STATX_TYPE | STATX_MODE | STATX_SIZE | STATX_MTIME | STATX_ATIME | STATX_CTIME | STATX_BTIME;

// Nanoseconds hold times between the years 1677 and 2262; a time outside
// (a file dated 2400) is held at the nearest end instead of wrapping, so it
// still sorts after (or before) every other. The lowest value is left free
// for "unknown".
inline qint64 Nanoseconds(const struct statx_timestamp &t)
{
    qint64 ns;
    if (qMulOverflow(qint64(t.tv_sec), qint64(1000000000), &ns) || qAddOverflow(ns, qint64(t.tv_nsec), &ns))
        return t.tv_sec < 0 ? std::numeric_limits<qint64>::min() + 1 : std::numeric_limits<qint64>::max();
    return std::max(ns, std::numeric_limits<qint64>::min() + 1);
}

void FillFsData(const struct statx &sx, TFsData &d)
{
    d.flags |= efStat;
    d.mode = sx.stx_mode;
    d.size = qint64(sx.stx_size);
    d.mtime = Nanoseconds(sx.stx_mtime);
    d.atime = Nanoseconds(sx.stx_atime);
    if (sx.stx_mask & STATX_BTIME) {
        d.crtime = Nanoseconds(sx.stx_btime);
        d.flags |= efBirthTime;
    } else {
        d.crtime = Nanoseconds(sx.stx_ctime);
    }
}

// Stats name relative to dirfd (or an absolute path with AT_FDCWD) into d;
// tells whether the entry is a browsable folder. Returns false with errno
// when the entry itself cannot be statted.
bool StatEntry(int dirfd, const char *name, TFsData &d, bool &folder)
{
    struct statx sx;
    if (::statx(dirfd, name, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, kStatxMask, &sx) != 0) return false;
    FillFsData(sx, d);
    folder = S_ISDIR(sx.stx_mode);
    if (S_ISLNK(sx.stx_mode)) {
        d.flags |= efLink;
        struct statx target;
        if (::statx(dirfd, name, AT_NO_AUTOMOUNT, STATX_TYPE, &target) == 0)
            folder = S_ISDIR(target.stx_mode);
        else
            d.flags |= efDangling; // dangling, a loop or unreachable: a plain file
    }
    return true;
}

QByteArray JoinPath(const QByteArray &dir, const QByteArray &name)
{
    if (dir.endsWith('/')) return dir + name;
    return dir + '/' + name;
}

bool FolderWritable(const QByteArray &path)
{
    return !path.isEmpty() && ::faccessat(AT_FDCWD, path.constData(), W_OK | X_OK, AT_EACCESS) == 0;
}

// True when the folder has a subfolder (links to folders count). Gives up
// optimistically after many entries.
bool HasSubFolders(const QByteArray &path)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    DIR *dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return false;
    }
    bool found = false;
    int seen = 0;
    while (struct dirent *de = ::readdir(dir)) {
        if (de->d_name[0] == '.' && (!de->d_name[1] || (de->d_name[1] == '.' && !de->d_name[2]))) continue;
        if (++seen > 10000) { found = true; break; }
        if (de->d_type == DT_DIR) { found = true; break; }
        if (de->d_type == DT_LNK || de->d_type == DT_UNKNOWN) {
            struct statx sx;
            if (::statx(::dirfd(dir), de->d_name, AT_NO_AUTOMOUNT, STATX_TYPE, &sx) == 0 && S_ISDIR(sx.stx_mode)) {
                found = true;
                break;
            }
        }
    }
    ::closedir(dir);
    return found;
}

bool IsHiddenName(const char *name, int length)
{
    return length > 0 && name[0] == '.';
}

// Attributes of a file-system entry (ikFolder, ikFile) in a folder.
quint32 FsEntryAttributes(PCItemIDList e, const QByteArray &fullPath, bool folderWritable, bool precise, quint32 mask)
{
    TFsData d;
    if (!ReadFsData(e, d)) return 0;
    quint32 a = iaFileSystem | iaCanCopy | iaCanLink | iaHasPropSheet;
    if (folderWritable) a |= iaCanMove | iaCanRename | iaCanDelete;
    if (d.kind == ikFolder) {
        a |= iaFolder | iaDropTarget;
        if (!(mask & iaHasSubFolder) || !precise || HasSubFolders(fullPath)) a |= iaHasSubFolder;
    } else {
        a |= iaStream;
    }
    if (d.flags & efLink) a |= iaLink;
    if ((d.flags & efStat) && !(d.flags & efLink) && !(d.mode & S_IWUSR)) a |= iaReadOnly;
    const char *name;
    int length;
    if (ElementNameView(e, name, length) && IsHiddenName(name, length)) a |= iaHidden | iaGhosted;
    return a;
}

bool WantsFullPath(quint32 flags)
{
    return (flags & SHGDN_FORPARSING) && !(flags & SHGDN_INFOLDER);
}

QString FsNameOf(PCItemIDList e)
{
    const char *name;
    int length;
    return ElementNameView(e, name, length) ? DecodeFileName(name, length) : QString();
}

bool WantEntry(quint32 flags, bool folder)
{
    return folder ? (flags & SHCONTF_FOLDERS) : (flags & SHCONTF_NONFOLDERS);
}

// ---- settings ----------------------------------------------------------------

struct TSettings {
    QByteArray home;
    QByteArray desktop;   // existing XDG desktop directory, or empty
    QByteArray homeTrash;
};

TSettings ReadSettings()
{
    TSettings s;
    s.home = CleanAbsolutePath(EncodeFileName(QDir::homePath()));
    if (s.home.isEmpty()) s.home = "/";
    const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    QByteArray d = CleanAbsolutePath(EncodeFileName(desktop));
    struct stat st;
    if (!d.isEmpty() && ::stat(d.constData(), &st) == 0 && S_ISDIR(st.st_mode)) s.desktop = d;
    QByteArray data = EncodeFileName(qEnvironmentVariable("XDG_DATA_HOME"));
    if (data.isEmpty() || data[0] != '/') data = JoinPath(s.home, ".local/share");
    s.homeTrash = JoinPath(CleanAbsolutePath(data), "Trash");
    return s;
}

class TDesktopFolder;
QMutex g_desktopLock;
PShellFolder g_desktop; // guarded by g_desktopLock

// ---- file-system folder ------------------------------------------------------

PShellFolder MakeFsFolder(PCItemIDList parentAbsolute, PCItemIDList element, const QByteArray &path);

class TFsFolder : public TShellFolder
{
public:
    TFsFolder(PItemIDList absolute, QByteArray path) : FAbsolute(absolute), FPath(std::move(path))
    {
        // Below ネットワーク nothing is asked of the disk unless needed.
        FNetwork = ElementKind(absolute) == ikVirtual && ItemIDBytes(absolute)[3] == vfNetwork;
    }
    ~TFsFolder() override { FreeItemID(FAbsolute); }

    PCItemIDList AbsoluteID() const override { return FAbsolute; }
    QByteArray PathBytes() const override { return FPath; }

    PItemIDList ParseDisplayName(const QString &name) const override
    {
        const QByteArray rel = EncodeFileName(name);
        if (rel.isEmpty() || rel[0] == '/') return nullptr;
        PItemIDList out = AllocItemID(2);
        QByteArray path = FPath;
        for (const QByteArray &part : rel.split('/')) {
            if (part.isEmpty() || part == ".") continue;
            if (part == "..") { FreeItemID(out); return nullptr; }
            path = JoinPath(path, part);
            PItemIDList e = StatFsItemID(path, part);
            if (!e) { FreeItemID(out); return nullptr; }
            out = AppendItemID(out, e);
        }
        if (ItemIDCount(out) == 0) FreeItemID(out);
        return out;
    }

    bool EnumObjects(quint32 flags, const TEnumSink &onItem, const std::atomic_bool *stop) const override
    {
        return EnumFsDirectory(FPath, flags, onItem, stop);
    }

    PItemIDList SetNameOf(PCItemIDList item, const QString &newName, int *error) const override
    {
        return RenameChild(FPath, item, newName, error);
    }

    static PItemIDList RenameChild(const QByteArray &dir, PCItemIDList item, const QString &newName, int *error)
    {
        int err = EINVAL;
        PItemIDList out = nullptr;
        const quint8 kind = ElementKind(item);
        if ((kind == ikFolder || kind == ikFile) && !NextItemID(item) && !dir.isEmpty()) {
            const QByteArray oldName = ElementName(item), name = EncodeFileName(newName);
            if (IsValidEntryName(name) && IsValidEntryName(oldName)) {
                err = oldName == name ? 0 : RenameNoReplace(dir, oldName, name);
                if (err == 0) {
                    out = StatFsItemID(JoinPath(dir, name), name);
                    if (!out) err = errno ? errno : ENOENT;
                }
            }
        }
        if (error) *error = err;
        return out;
    }

protected:
    quint32 ElementAttributes(PCItemIDList e, quint32 mask) const override
    {
        const quint8 kind = ElementKind(e);
        if (kind != ikFolder && kind != ikFile) return 0;
        bool writable = false;
        if (mask & (iaCanMove | iaCanRename | iaCanDelete)) {
            qint8 w = FWritable.load(std::memory_order_relaxed);
            if (w < 0) {
                w = FolderWritable(FPath) ? 1 : 0;
                FWritable.store(w, std::memory_order_relaxed);
            }
            writable = w;
        }
        return FsEntryAttributes(e, ElementPathBytes(e), writable, !FNetwork, mask);
    }

    QString ElementDisplayName(PCItemIDList e, quint32 flags) const override
    {
        const quint8 kind = ElementKind(e);
        if (kind != ikFolder && kind != ikFile) return {};
        return WantsFullPath(flags) ? DecodeFileName(ElementPathBytes(e)) : FsNameOf(e);
    }

    PShellFolder BindToChild(PCItemIDList e) const override
    {
        if (ElementKind(e) != ikFolder) return {};
        return MakeFsFolder(FAbsolute, e, ElementPathBytes(e));
    }

private:
    PItemIDList FAbsolute;
    QByteArray FPath;
    bool FNetwork = false;
    mutable std::atomic<qint8> FWritable{-1};
};

PShellFolder MakeFsFolder(PCItemIDList parentAbsolute, PCItemIDList element, const QByteArray &path)
{
    PItemIDList first = CopyFirstItemID(element);
    PItemIDList abs = ConcatItemIDs(parentAbsolute, first);
    FreeItemID(first);
    return PShellFolder(new TFsFolder(abs, path));
}

// ---- コンピューター and ネットワーク ------------------------------------------------

PItemIDList VolumeItemID(const TVolume &v)
{
    TFsData d;
    d.kind = ikVolume;
    if (v.network) d.flags |= efNetwork;
    if (v.removable) d.flags |= efRemovable;
    d.mode = S_IFDIR;
    return MakeFsItemID(ikVolume, d, v.mountPoint);
}

TVolume VolumeOfElement(PCItemIDList e)
{
    TVolume v;
    TFsData d;
    ReadFsData(e, d);
    v.mountPoint = ElementName(e);
    v.network = d.flags & efNetwork;
    v.removable = d.flags & efRemovable;
    return v;
}

class TVolumeListFolder : public TShellFolder
{
public:
    explicit TVolumeListFolder(TVirtualFolder which) : FWhich(which), FAbsolute(MakeVirtualItemID(which)) {}
    ~TVolumeListFolder() override { FreeItemID(FAbsolute); }

    PCItemIDList AbsoluteID() const override { return FAbsolute; }
    QByteArray PathBytes() const override { return {}; }

    PItemIDList ParseDisplayName(const QString &name) const override
    {
        const QByteArray path = CleanAbsolutePath(EncodeFileName(name));
        for (const TVolume &v : Volumes()) {
            if (v.network != (FWhich == vfNetwork)) continue;
            if (v.mountPoint == path || VolumeDisplayName(v) == name) return VolumeItemID(v);
        }
        return nullptr;
    }

    bool EnumObjects(quint32 flags, const TEnumSink &onItem, const std::atomic_bool *stop) const override
    {
        if (!(flags & SHCONTF_FOLDERS)) return true;
        for (const TVolume &v : Volumes()) {
            if (stop && stop->load(std::memory_order_relaxed)) break;
            if (v.network != (FWhich == vfNetwork)) continue;
            if (PItemIDList id = VolumeItemID(v))
                if (!onItem(id)) break;
        }
        return true;
    }

protected:
    quint32 ElementAttributes(PCItemIDList e, quint32) const override
    {
        if (ElementKind(e) != ikVolume) return 0;
        TFsData d;
        ReadFsData(e, d);
        quint32 a = iaFolder | iaFileSystem | iaFileSysAncestor | iaHasSubFolder | iaDropTarget | iaCanLink | iaHasPropSheet;
        if (d.flags & efRemovable) a |= iaRemovable;
        return a;
    }

    QString ElementDisplayName(PCItemIDList e, quint32 flags) const override
    {
        if (ElementKind(e) != ikVolume) return {};
        if ((flags & SHGDN_FORPARSING) && !(flags & SHGDN_INFOLDER)) return DecodeFileName(ElementName(e));
        return VolumeDisplayName(VolumeOfElement(e));
    }

    PShellFolder BindToChild(PCItemIDList e) const override
    {
        if (ElementKind(e) != ikVolume) return {};
        return MakeFsFolder(FAbsolute, e, ElementName(e));
    }

private:
    TVirtualFolder FWhich;
    PItemIDList FAbsolute;
};

// ---- ごみ箱 ---------------------------------------------------------------------

// A real directory (not a link) of this user.
bool IsOwnDirectory(const QByteArray &path)
{
    struct stat st;
    return ::lstat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid();
}

} // namespace

QList<QByteArray> VolumeTrashDirs(const QByteArray &top)
{
    QList<QByteArray> out;
    const QByteArray uid = QByteArray::number(::getuid());
    // The shared trash is only trusted when it is a real sticky directory;
    // anyone may create in it, so the user's folder there must be the user's.
    const QByteArray shared = JoinPath(top, ".Trash");
    struct stat st;
    if (::lstat(shared.constData(), &st) == 0 && S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX)
        && IsOwnDirectory(JoinPath(shared, uid)))
        out.append(JoinPath(shared, uid));
    if (IsOwnDirectory(JoinPath(top, ".Trash-" + uid))) out.append(JoinPath(top, ".Trash-" + uid));
    return out;
}

namespace {

// One trash directory and the top directory its relative paths start from.
struct TTrashDir {
    QByteArray path;
    QByteArray top; // empty for the home trash (its paths are absolute)
};

QList<TTrashDir> TrashDirs(const QByteArray &homeTrash)
{
    QList<TTrashDir> out{{homeTrash, {}}};
    for (const TVolume &v : Volumes()) {
        if (v.network) continue; // never touch a mount that may not answer
        for (const QByteArray &dir : VolumeTrashDirs(v.mountPoint)) out.append({dir, v.mountPoint});
    }
    return out;
}

// The original path from a .trashinfo file (percent-encoded "Path=" key).
QByteArray TrashInfoPath(const QByteArray &infoFile, const QByteArray &top)
{
    const int fd = ::open(infoFile.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return {};
    char buf[8192];
    ssize_t n;
    do {
        n = ::read(fd, buf, sizeof buf);
    } while (n < 0 && errno == EINTR);
    ::close(fd);
    if (n <= 0) return {};
    const QByteArray text(buf, n);
    for (const QByteArray &raw : text.split('\n')) {
        const QByteArray line = raw.trimmed();
        if (!line.startsWith("Path=")) continue;
        QByteArray path = QByteArray::fromPercentEncoding(line.mid(5));
        if (path.isEmpty()) return {};
        if (path[0] != '/') path = JoinPath(top.isEmpty() ? QByteArray("/") : top, path);
        return path;
    }
    return {};
}

QByteArray TrashBaseName(PCItemIDList e)
{
    QByteArray files, original;
    ReadTrashElement(e, files, original);
    const QByteArray &p = original.isEmpty() ? files : original;
    return p.mid(p.lastIndexOf('/') + 1);
}

class TTrashFolder : public TShellFolder
{
public:
    explicit TTrashFolder(QByteArray homeTrash) : FHomeTrash(std::move(homeTrash)), FAbsolute(MakeVirtualItemID(vfTrash)) {}
    ~TTrashFolder() override { FreeItemID(FAbsolute); }

    PCItemIDList AbsoluteID() const override { return FAbsolute; }
    QByteArray PathBytes() const override { return {}; }
    PItemIDList ParseDisplayName(const QString &) const override { return nullptr; }

    bool EnumObjects(quint32 flags, const TEnumSink &onItem, const std::atomic_bool *stop) const override
    {
        if (!(flags & SHCONTF_NONFOLDERS)) return true;
        bool go = true;
        QSet<QByteArray> seen;
        for (const TTrashDir &t : TrashDirs(FHomeTrash)) {
            if (!go || seen.contains(t.path)) continue;
            seen.insert(t.path);
            const QByteArray filesDir = JoinPath(t.path, "files");
            const QByteArray infoDir = JoinPath(t.path, "info");
            EnumFsDirectory(filesDir, SHCONTF_FOLDERS | SHCONTF_NONFOLDERS | SHCONTF_INCLUDEHIDDEN, [&](PItemIDList id) {
                TFsData d;
                ReadFsData(id, d);
                const QByteArray name = ElementName(id);
                FreeItemID(id);
                const QByteArray original = TrashInfoPath(JoinPath(infoDir, name + ".trashinfo"), t.top);
                const QByteArray base = original.isEmpty() ? name : original.mid(original.lastIndexOf('/') + 1);
                if (!(flags & SHCONTF_INCLUDEHIDDEN) && base.startsWith('.')) return true;
                PItemIDList item = MakeFsItemID(ikTrashItem, d, JoinPath(filesDir, name) + '\0' + original);
                if (item && !onItem(item)) go = false;
                return go;
            }, stop);
        }
        return true;
    }

protected:
    quint32 ElementAttributes(PCItemIDList e, quint32) const override
    {
        TFsData d;
        if (!ReadFsData(e, d) || d.kind != ikTrashItem) return 0;
        quint32 a = iaFileSystem | iaCanCopy | iaCanMove | iaCanDelete | iaHasPropSheet;
        // A trashed folder is shown, not browsed.
        a |= S_ISDIR(d.mode) ? (iaFolder | iaBrowsable) : iaStream;
        if (d.flags & efLink) a |= iaLink;
        if ((d.flags & efStat) && !(d.flags & efLink) && !(d.mode & S_IWUSR)) a |= iaReadOnly;
        if (TrashBaseName(e).startsWith('.')) a |= iaHidden | iaGhosted;
        return a;
    }

    QString ElementDisplayName(PCItemIDList e, quint32 flags) const override
    {
        if (ElementKind(e) != ikTrashItem) return {};
        if ((flags & SHGDN_FORPARSING) && !(flags & SHGDN_INFOLDER)) return DecodeFileName(ElementPathBytes(e));
        return DecodeFileName(TrashBaseName(e));
    }

    PShellFolder BindToChild(PCItemIDList) const override { return {}; }

private:
    QByteArray FHomeTrash;
    PItemIDList FAbsolute;
};

// ---- the desktop ---------------------------------------------------------------

class TDesktopFolder : public TShellFolder
{
public:
    explicit TDesktopFolder(TSettings settings) : FSettings(std::move(settings)), FAbsolute(AllocItemID(2)) {}
    ~TDesktopFolder() override { FreeItemID(FAbsolute); }

    const TSettings &Settings() const { return FSettings; }

    PCItemIDList AbsoluteID() const override { return FAbsolute; }
    QByteArray PathBytes() const override { return FSettings.desktop.isEmpty() ? FSettings.home : FSettings.desktop; }

    PItemIDList ParseDisplayName(const QString &name) const override
    {
        if (name.isEmpty()) return nullptr;
        const QString lower = name.toLower();
        auto virtualNamed = [&](const char *scheme, const char *caption) {
            const QString s = QString::fromLatin1(scheme);
            return lower == s + QLatin1String(":") || lower == s + QLatin1String(":/") || lower == s + QLatin1String(":///") || name == QString::fromUtf8(caption);
        };
        if (virtualNamed("computer", "コンピューター")) return MakeVirtualItemID(vfComputer);
        if (virtualNamed("network", "ネットワーク")) return MakeVirtualItemID(vfNetwork);
        if (virtualNamed("trash", "ごみ箱")) return MakeVirtualItemID(vfTrash);
        if (name == QStringLiteral("デスクトップ")) return AllocItemID(2);

        QByteArray path;
        if (lower.startsWith(QStringLiteral("file://"))) {
            path = LocalPathOfFileUrl(EncodeFileName(name));
        } else {
            path = EncodeFileName(name);
            if (path == "~" || path.startsWith("~/")) path = FSettings.home + path.mid(1);
        }
        path = CleanAbsolutePath(path);
        if (path.isEmpty()) return nullptr;

        TVolume volume;
        if (!VolumeOfPath(path, volume)) return nullptr;
        PItemIDList out = VolumeAbsoluteItemID(volume);
        if (!out) return nullptr;
        QByteArray rest = path.mid(volume.mountPoint.size());
        QByteArray current = volume.mountPoint;
        for (const QByteArray &part : rest.split('/')) {
            if (part.isEmpty()) continue;
            current = JoinPath(current, part);
            PItemIDList e = StatFsItemID(current, part);
            if (!e) { FreeItemID(out); return nullptr; }
            out = AppendItemID(out, e);
        }
        return out;
    }

    bool EnumObjects(quint32 flags, const TEnumSink &onItem, const std::atomic_bool *stop) const override
    {
        if (flags & SHCONTF_FOLDERS) {
            PItemIDList home = StatFsItemID(FSettings.home, FSettings.home, ikPlace);
            if (home && !onItem(home)) return true;
            for (TVirtualFolder which : {vfComputer, vfNetwork, vfTrash})
                if (!onItem(MakeVirtualItemID(which))) return true;
        }
        if (FSettings.desktop.isEmpty() || FSettings.desktop == FSettings.home) return true;
        return EnumFsDirectory(FSettings.desktop, flags, onItem, stop);
    }

    PItemIDList SetNameOf(PCItemIDList item, const QString &newName, int *error) const override
    {
        if (FSettings.desktop.isEmpty()) {
            if (error) *error = EPERM;
            return nullptr;
        }
        return TFsFolder::RenameChild(FSettings.desktop, item, newName, error);
    }

protected:
    quint32 ElementAttributes(PCItemIDList e, quint32 mask) const override
    {
        if (ElementSize(e) < 2) // the desktop itself
            return iaFolder | iaHasSubFolder | iaFileSysAncestor | iaFileSystem | iaDropTarget | iaHasPropSheet;
        switch (ElementKind(e)) {
        case ikVirtual:
            switch (ItemIDBytes(e)[3]) {
            case vfComputer: return iaFolder | iaHasSubFolder | iaFileSysAncestor | iaHasPropSheet;
            case vfNetwork: return iaFolder | iaHasSubFolder | iaFileSysAncestor;
            case vfTrash: return iaFolder | iaDropTarget | iaHasPropSheet;
            default: return 0;
            }
        case ikPlace:
            return iaFolder | iaHasSubFolder | iaFileSysAncestor | iaFileSystem | iaDropTarget | iaCanCopy | iaCanLink
                 | iaHasPropSheet;
        case ikVolume: // a volume parsed or dropped onto the desktop level
            return iaFolder | iaHasSubFolder | iaFileSysAncestor | iaFileSystem | iaDropTarget | iaCanLink | iaHasPropSheet;
        case ikFolder:
        case ikFile: {
            bool writable = false;
            if (mask & (iaCanMove | iaCanRename | iaCanDelete)) writable = FolderWritable(FSettings.desktop);
            return FsEntryAttributes(e, ElementPathBytes(e), writable, true, mask);
        }
        default: return 0;
        }
    }

    QString ElementDisplayName(PCItemIDList e, quint32 flags) const override
    {
        const bool parsing = (flags & SHGDN_FORPARSING) && !(flags & SHGDN_INFOLDER);
        if (ElementSize(e) < 2) return parsing ? DecodeFileName(PathBytes()) : QStringLiteral("デスクトップ");
        switch (ElementKind(e)) {
        case ikVirtual:
            switch (ItemIDBytes(e)[3]) {
            case vfComputer: return parsing ? QStringLiteral("computer:///") : QStringLiteral("コンピューター");
            case vfNetwork: return parsing ? QStringLiteral("network:///") : QStringLiteral("ネットワーク");
            case vfTrash: return parsing ? QStringLiteral("trash:///") : QStringLiteral("ごみ箱");
            default: return {};
            }
        case ikPlace:
            return parsing ? DecodeFileName(ElementName(e)) : QStringLiteral("ホーム");
        case ikVolume:
            return parsing ? DecodeFileName(ElementName(e)) : VolumeDisplayName(VolumeOfElement(e));
        case ikFolder:
        case ikFile:
            return WantsFullPath(flags) ? DecodeFileName(ElementPathBytes(e)) : FsNameOf(e);
        default: return {};
        }
    }

    PShellFolder BindToChild(PCItemIDList e) const override
    {
        switch (ElementKind(e)) {
        case ikVirtual:
            switch (ItemIDBytes(e)[3]) {
            case vfComputer: return PShellFolder(new TVolumeListFolder(vfComputer));
            case vfNetwork: return PShellFolder(new TVolumeListFolder(vfNetwork));
            case vfTrash: return PShellFolder(new TTrashFolder(FSettings.homeTrash));
            default: return {};
            }
        case ikPlace:
        case ikVolume:
            return MakeFsFolder(FAbsolute, e, ElementName(e));
        case ikFolder:
            if (FSettings.desktop.isEmpty()) return {};
            return MakeFsFolder(FAbsolute, e, ElementPathBytes(e));
        default: return {};
        }
    }

private:
    TSettings FSettings;
    PItemIDList FAbsolute;
};

TSettings CurrentSettings()
{
    PShellFolder desktop = DesktopFolder();
    return static_cast<const TDesktopFolder *>(desktop.data())->Settings();
}

} // namespace

PShellFolder DesktopFolder()
{
    QMutexLocker lock(&g_desktopLock);
    if (!g_desktop) g_desktop = PShellFolder(new TDesktopFolder(ReadSettings()));
    return g_desktop;
}

void ReloadNamespaceSettings()
{
    PShellFolder fresh(new TDesktopFolder(ReadSettings()));
    QMutexLocker lock(&g_desktopLock);
    g_desktop = fresh;
}

QByteArray HomePathBytes() { return CurrentSettings().home; }
QByteArray DesktopPathBytes() { return DesktopFolder()->PathBytes(); }
QByteArray HomeTrashPathBytes() { return CurrentSettings().homeTrash; }

bool EnumFsDirectory(const QByteArray &path, quint32 flags, const TShellFolder::TEnumSink &onItem,
                     const std::atomic_bool *stop)
{
    if (path.isEmpty()) return false;
    const int fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    DIR *dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return false;
    }
    const int dfd = ::dirfd(dir);
    bool ok = true;
    for (;;) {
        if (stop && stop->load(std::memory_order_relaxed)) break;
        errno = 0;
        struct dirent *de = ::readdir(dir);
        if (!de) {
            if (errno) ok = false;
            break;
        }
        const char *name = de->d_name;
        if (name[0] == '.' && (!name[1] || (name[1] == '.' && !name[2]))) continue;
        const int length = int(std::strlen(name));
        if (IsHiddenName(name, length) && !(flags & SHCONTF_INCLUDEHIDDEN)) continue;
        TFsData d;
        bool folder = false;
        if (!StatEntry(dfd, name, d, folder)) {
            if (errno == ENOENT) continue; // removed while we listed
            // Listed from what readdir knows (a folder we may read but not search).
            d = TFsData();
            folder = de->d_type == DT_DIR;
            if (de->d_type != DT_UNKNOWN) d.mode = DTTOIF(de->d_type);
            if (de->d_type == DT_LNK) d.flags |= efLink;
        }
        if (!WantEntry(flags, folder)) continue;
        PItemIDList id = MakeFsItemID(folder ? ikFolder : ikFile, d, name, length);
        if (id && !onItem(id)) break;
    }
    ::closedir(dir);
    return ok;
}

bool StatFsEntry(int dirfd, const char *name, TFsData &data, bool &folder)
{
    return StatEntry(dirfd, name, data, folder);
}

PItemIDList StatFsItemID(const QByteArray &fullPath, const QByteArray &name, quint8 kind)
{
    TFsData d;
    bool folder = false;
    if (!StatEntry(AT_FDCWD, fullPath.constData(), d, folder)) return nullptr;
    if (!kind) kind = folder ? ikFolder : ikFile;
    errno = 0;
    return MakeFsItemID(kind, d, name);
}

bool IsValidEntryName(const QByteArray &name)
{
    return !name.isEmpty() && name != "." && name != ".." && !name.contains('/') && !name.contains('\0');
}

int RenameNoReplace(const QByteArray &dir, const QByteArray &oldName, const QByteArray &newName)
{
    if (!IsValidEntryName(oldName) || !IsValidEntryName(newName)) return EINVAL;
    const QByteArray from = JoinPath(dir, oldName), to = JoinPath(dir, newName);
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0) return 0;
    int err = errno;
    if (err == EEXIST) {
        // A case-only rename on a case-folding file system finds "itself":
        // the same inode under the other spelling is safe to rename over.
        struct stat a, b;
        if (::lstat(from.constData(), &a) == 0 && ::lstat(to.constData(), &b) == 0 && a.st_dev == b.st_dev
            && a.st_ino == b.st_ino && oldName.toLower() == newName.toLower()) {
            return ::rename(from.constData(), to.constData()) == 0 ? 0 : errno;
        }
        return EEXIST;
    }
    if (err != EINVAL && err != ENOSYS && err != ENOTSUP) return err;
    // No RENAME_NOREPLACE here: link() fails when the name is taken.
    if (::link(from.constData(), to.constData()) == 0) {
        if (::unlink(from.constData()) == 0) return 0;
        err = errno;
        ::unlink(to.constData());
        return err;
    }
    err = errno;
    if (err == EEXIST) return EEXIST;
    // Folders and file systems without hard links: check, then rename (the
    // window between the two is as small as this system allows).
    struct stat st;
    if (::lstat(to.constData(), &st) == 0) return EEXIST;
    if (errno != ENOENT) return errno;
    return ::rename(from.constData(), to.constData()) == 0 ? 0 : errno;
}

QByteArray CleanAbsolutePath(const QByteArray &path)
{
    if (path.isEmpty() || path[0] != '/') return {};
    QList<QByteArray> parts;
    for (const QByteArray &part : path.split('/')) {
        if (part.isEmpty() || part == ".") continue;
        if (part == "..") {
            if (!parts.isEmpty()) parts.removeLast();
            continue;
        }
        parts.append(part);
    }
    if (parts.isEmpty()) return "/";
    QByteArray out;
    for (const QByteArray &part : parts) out += '/' + part;
    return out;
}

QString SpecialFolderPath(int csidl)
{
    const TSettings s = CurrentSettings();
    const QByteArray config = [&] {
        QByteArray c = EncodeFileName(qEnvironmentVariable("XDG_CONFIG_HOME"));
        return (c.isEmpty() || c[0] != '/') ? JoinPath(s.home, ".config") : CleanAbsolutePath(c);
    }();
    const QByteArray data = s.homeTrash.left(s.homeTrash.lastIndexOf('/'));
    switch (csidl) {
    case csidlDesktop:
    case csidlDesktopDirectory: return DecodeFileName(s.desktop.isEmpty() ? s.home : s.desktop);
    case csidlPersonal: return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    case csidlPrograms:
    case csidlStartMenu: return DecodeFileName(JoinPath(data, "applications"));
    case csidlStartup: return DecodeFileName(JoinPath(config, "autostart"));
    case csidlWindows: return QStringLiteral("/");
    case csidlSystem: return QStringLiteral("/usr/bin");
    case csidlProgramFiles: return QStringLiteral("/usr/local/bin");
    case csidlProfile: return DecodeFileName(s.home);
    default: return {};
    }
}

PItemIDList SpecialFolderItemID(int csidl)
{
    switch (csidl) {
    case csidlDesktop: return AllocItemID(2);
    case csidlDrives: return MakeVirtualItemID(vfComputer);
    case csidlNetwork: return MakeVirtualItemID(vfNetwork);
    case csidlBitBucket: return MakeVirtualItemID(vfTrash);
    case csidlProfile: {
        const QByteArray home = CurrentSettings().home;
        return StatFsItemID(home, home, ikPlace);
    }
    default: {
        const QString path = SpecialFolderPath(csidl);
        return path.isEmpty() ? nullptr : PathToItemID(path);
    }
    }
}

PItemIDList VolumeAbsoluteItemID(const TVolume &volume)
{
    PItemIDList out = MakeVirtualItemID(volume.network ? vfNetwork : vfComputer);
    PItemIDList v = VolumeItemID(volume);
    if (!v) {
        FreeItemID(out);
        return nullptr;
    }
    return AppendItemID(out, v);
}

QByteArray TrashInfoFileOf(const QByteArray &filesPath)
{
    const qsizetype slash = filesPath.lastIndexOf('/');
    if (slash < 0) return {};
    const QByteArray dir = filesPath.left(slash), name = filesPath.mid(slash + 1);
    if (!dir.endsWith("/files") || !IsValidEntryName(name)) return {};
    return dir.left(dir.size() - 5) + "info/" + name + ".trashinfo";
}
