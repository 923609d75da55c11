// The file-system primitives of the namespace and the file jobs: path
// joining, one-pass directory listing, statting entries, the never-replacing
// rename. Plain POSIX underneath; any thread.

#include "shell/FsPrimitives.h"

#include "shell/ShellNamespacePrivate.h"

#include <QtNumeric>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <limits>

using namespace ShellNs;

namespace {

constexpr unsigned kStatxMask =
    STATX_TYPE | STATX_MODE | STATX_SIZE | STATX_MTIME | STATX_ATIME | STATX_CTIME | STATX_BTIME;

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
        if (::statx(dirfd, name, AT_NO_AUTOMOUNT, STATX_TYPE, &target) == 0) folder = S_ISDIR(target.stx_mode);
        else d.flags |= efDangling; // dangling, a loop or unreachable: a plain file
    }
    return true;
}

} // namespace

QByteArray JoinPath(const QByteArray &dir, const QByteArray &name)
{
    // One allocation and two copies: copies build a path for every entry
    // they write.
    const bool slash = !dir.endsWith('/');
    QByteArray path(dir.size() + slash + name.size(), Qt::Uninitialized);
    char *out = path.data();
    std::memcpy(out, dir.constData(), size_t(dir.size()));
    if (slash) out[dir.size()] = '/';
    std::memcpy(out + dir.size() + slash, name.constData(), size_t(name.size()));
    return path;
}

QByteArray ParentOf(const QByteArray &path)
{
    const qsizetype slash = path.lastIndexOf('/');
    return slash <= 0 ? QByteArray("/") : path.left(slash);
}

int RenameAtNoReplace(int fromDir, const QByteArray &from, int toDir, const QByteArray &to)
{
    if (::renameat2(fromDir, from.constData(), toDir, to.constData(), RENAME_NOREPLACE) == 0) return 0;
    int err = errno;
    if (err != EINVAL && err != ENOSYS && err != ENOTSUP) return err;
    // No RENAME_NOREPLACE on this file system: link() refuses a taken name.
    if (::linkat(fromDir, from.constData(), toDir, to.constData(), 0) == 0) {
        if (::unlinkat(fromDir, from.constData(), 0) == 0) return 0;
        err = errno;
        ::unlinkat(toDir, to.constData(), 0);
        return err;
    }
    if (errno == EEXIST) return EEXIST;
    struct stat st;
    if (::fstatat(toDir, to.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0) return EEXIST;
    if (errno != ENOENT) return errno;
    return ::renameat(fromDir, from.constData(), toDir, to.constData()) == 0 ? 0 : errno;
}

bool EnumFsDirectory(const QByteArray &path, quint32 flags, const TShellFolder::TEnumSink &onItem,
                     const std::atomic_bool *stop)
{
    return EnumFsEntries(
        path, flags,
        [&onItem](quint8 kind, const TFsData &d, const char *name, int length) {
            PItemIDList id = MakeFsItemID(kind, d, name, length);
            return !id || onItem(id);
        },
        stop);
}

bool EnumFsEntries(const QByteArray &path, quint32 flags, const TFsEntrySink &onEntry, const std::atomic_bool *stop)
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
        if (!onEntry(folder ? ikFolder : ikFile, d, name, length)) break;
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
    const int err = RenameAtNoReplace(AT_FDCWD, from, AT_FDCWD, to);
    if (err != EEXIST) return err;
    // A case-only rename on a case-folding file system finds "itself": the
    // same inode under the other spelling is safe to rename over.
    struct stat a, b;
    if (::lstat(from.constData(), &a) == 0 && ::lstat(to.constData(), &b) == 0 && a.st_dev == b.st_dev
        && a.st_ino == b.st_ino && oldName.toLower() == newName.toLower()) {
        return ::rename(from.constData(), to.constData()) == 0 ? 0 : errno;
    }
    return EEXIST;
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
