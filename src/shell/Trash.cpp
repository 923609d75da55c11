#include "shell/Trash.h"

#include "shell/FileOperation.h"
#include "shell/ShellNamespace.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The device of a path, or of its nearest existing parent.
dev_t DeviceOf(QByteArray path)
{
    struct stat st;
    while (::lstat(path.constData(), &st) != 0) {
        if (path == "/") return 0;
        path = ParentOf(path);
    }
    return st.st_dev;
}

// The mount point of a path: the highest parent on the same device.
QByteArray TopDirOf(const QByteArray &path, dev_t device)
{
    QByteArray top = path;
    while (top != "/") {
        const QByteArray up = ParentOf(top);
        struct stat st;
        if (::lstat(up.constData(), &st) != 0 || st.st_dev != device) break;
        top = up;
    }
    return top;
}

// A directory of ours, created 0700 when missing; never a link.
bool EnsurePrivateDir(const QByteArray &path)
{
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST) return false;
    struct stat st;
    return ::lstat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid();
}

bool EnsureTrashDir(const QByteArray &trash, bool createParents)
{
    if (createParents) {
        // The home trash's parents ($XDG_DATA_HOME) may not exist yet.
        QByteArray partial;
        for (const QByteArray &part : ParentOf(trash).split('/')) {
            if (part.isEmpty()) continue;
            partial += '/' + part;
            ::mkdir(partial.constData(), 0700);
        }
    }
    return EnsurePrivateDir(trash) && EnsurePrivateDir(JoinPath(trash, "files"))
           && EnsurePrivateDir(JoinPath(trash, "info"));
}

// Percent-encodes a path for the Path key: everything but unreserved bytes and "/".
QByteArray EncodeInfoPath(const QByteArray &path)
{
    return path.toPercentEncoding("/");
}

QByteArray InfoFileOf(const QByteArray &trash, const QByteArray &name)
{
    return JoinPath(JoinPath(trash, "info"), name + ".trashinfo");
}

// The trash directory for path and the top its relative paths start from
// (empty for the home trash, whose paths are absolute).
QByteArray TrashFor(const QByteArray &path, QByteArray *top)
{
    struct stat st;
    if (::lstat(path.constData(), &st) != 0) return {};
    const QByteArray home = HomeTrashPathBytes();
    if (DeviceOf(home) == st.st_dev) {
        if (top) top->clear();
        return EnsureTrashDir(home, true) ? home : QByteArray();
    }
    const QByteArray topDir = TopDirOf(path, st.st_dev);
    const QByteArray uid = QByteArray::number(::getuid());
    // The shared trash gets the user's folder when it is a real sticky
    // directory; otherwise the user's own trash at the top is made. Which
    // of them may be used is the namespace's check.
    const QByteArray shared = JoinPath(topDir, ".Trash");
    struct stat sh;
    if (::lstat(shared.constData(), &sh) == 0 && S_ISDIR(sh.st_mode) && (sh.st_mode & S_ISVTX))
        ::mkdir(JoinPath(shared, uid).constData(), 0700);
    QList<QByteArray> dirs = VolumeTrashDirs(topDir);
    if (dirs.isEmpty()) {
        ::mkdir(JoinPath(topDir, ".Trash-" + uid).constData(), 0700);
        dirs = VolumeTrashDirs(topDir);
    }
    for (const QByteArray &dir : dirs) {
        if (!EnsureTrashDir(dir, false)) continue;
        if (top) *top = topDir;
        return dir;
    }
    return {};
}

bool WriteAll(int fd, const QByteArray &data)
{
    qsizetype done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.constData() + done, size_t(data.size() - done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += n;
    }
    return true;
}

} // namespace

QByteArray TrashDirectoryFor(const QByteArray &path)
{
    return TrashFor(path, nullptr);
}

int TrashPath(const QByteArray &path, QByteArray *trashedPath)
{
    if (path.isEmpty() || path[0] != '/') return EINVAL;
    struct stat st;
    if (::lstat(path.constData(), &st) != 0) return errno;
    QByteArray top;
    const QByteArray trash = TrashFor(path, &top);
    if (trash.isEmpty()) return EXDEV;
    QByteArray relative = path;
    if (!top.isEmpty() && top != "/") relative = path.mid(top.size() + 1);
    else if (top == "/") relative = path.mid(1);
    const QByteArray base = path.mid(path.lastIndexOf('/') + 1);
    const QByteArray info = "[Trash Info]\nPath=" + EncodeInfoPath(relative) + "\nDeletionDate="
                            + QDateTime::currentDateTime().toString(Qt::ISODate).left(19).toLatin1() + '\n';
    for (int n = 1; n < 10000; ++n) {
        QByteArray name = base;
        if (n > 1) {
            // Keep the name short enough for its .trashinfo companion.
            const QByteArray suffix = '.' + QByteArray::number(n);
            name = CutAtCharacter(base, 255 - 10 - suffix.size()) + suffix;
        } else if (base.size() > 255 - 10) {
            name = CutAtCharacter(base, 255 - 10);
        }
        const QByteArray infoFile = InfoFileOf(trash, name);
        const int fd = ::open(infoFile.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            return errno;
        }
        const bool written = WriteAll(fd, info);
        ::close(fd);
        if (!written) {
            const int err = errno ? errno : EIO;
            ::unlink(infoFile.constData());
            return err;
        }
        const QByteArray files = JoinPath(trash, "files");
        const QByteArray target = JoinPath(files, name);
        if (const int err = RenameAtNoReplace(AT_FDCWD, path, AT_FDCWD, target)) {
            ::unlink(infoFile.constData());
            if (err == EEXIST) continue; // a files/ entry without its info: leave it alone
            return err;
        }
        if (trashedPath) *trashedPath = target;
        return 0;
    }
    return EEXIST;
}

bool ReadTrashInfo(const QByteArray &filesPath, QByteArray *originalPath, QDateTime *deletionDate)
{
    const QByteArray infoFile = TrashInfoFileOf(filesPath);
    if (infoFile.isEmpty()) return false;
    const int fd = ::open(infoFile.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    char buf[16384];
    ssize_t n;
    do {
        n = ::read(fd, buf, sizeof buf);
    } while (n < 0 && errno == EINTR);
    ::close(fd);
    if (n <= 0) return false;
    QByteArray path;
    QDateTime when;
    for (const QByteArray &raw : QByteArray(buf, n).split('\n')) {
        const QByteArray line = raw.trimmed();
        if (line.startsWith("Path=")) path = QByteArray::fromPercentEncoding(line.mid(5));
        else if (line.startsWith("DeletionDate="))
            when = QDateTime::fromString(QString::fromLatin1(line.mid(13)), Qt::ISODate);
    }
    if (path.isEmpty() || path.contains('\0')) return false;
    // "." and ".." would lead a restore out of the volume the trash is on.
    for (const QByteArray &part : path.split('/'))
        if (part == "." || part == "..") return false;
    if (path[0] != '/') {
        // Relative to the top of the volume that holds this trash:
        // .../top/.Trash-uid/files/x or .../top/.Trash/uid/files/x.
        QByteArray trash = ParentOf(ParentOf(filesPath));
        QByteArray top = ParentOf(trash);
        if (trash.mid(trash.lastIndexOf('/') + 1) == QByteArray::number(::getuid()) && top.endsWith("/.Trash"))
            top = ParentOf(top);
        path = JoinPath(top, path);
    }
    const QByteArray clean = CleanAbsolutePath(path);
    if (clean.isEmpty()) return false;
    if (originalPath) *originalPath = clean;
    if (deletionDate) *deletionDate = when;
    return true;
}

int RestoreTrashed(const QByteArray &filesPath, QByteArray *restoredTo)
{
    QByteArray original;
    if (!ReadTrashInfo(filesPath, &original)) return ENOENT;
    struct stat st;
    if (::lstat(filesPath.constData(), &st) != 0) return errno;
    const QByteArray parent = ParentOf(original);
    // The entry can only go back on its own file system (a rename): that is
    // checked before any missing folder is made again.
    if (DeviceOf(parent) != st.st_dev) return EXDEV;
    // The original folder may have gone meanwhile; build it again.
    QByteArray partial;
    for (const QByteArray &part : parent.split('/')) {
        if (part.isEmpty()) continue;
        partial += '/' + part;
        if (::mkdir(partial.constData(), 0777) != 0 && errno != EEXIST) return errno;
    }
    if (const int err = RenameAtNoReplace(AT_FDCWD, filesPath, AT_FDCWD, original)) return err;
    ::unlink(TrashInfoFileOf(filesPath).constData());
    if (restoredTo) *restoredTo = original;
    return 0;
}
