#pragma once
// Small helpers for tests on real folders: write and read files by bytes,
// and a snapshot of a tree (kind, mode, modification time, contents or link
// target of every entry) to compare a copy with its source.

#include <QByteArray>
#include <QMap>

#include <ostream>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Readable failure output for byte strings.
inline void PrintTo(const QByteArray &bytes, std::ostream *os)
{
    *os << '"' << bytes.left(80).toStdString() << (bytes.size() > 80 ? "...\"" : "\"");
}

inline bool WriteBytes(const QByteArray &path, const QByteArray &data, mode_t mode = 0644)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
    if (fd < 0) return false;
    const bool ok = ::write(fd, data.constData(), size_t(data.size())) == data.size();
    ::close(fd);
    return ok;
}

inline QByteArray ReadBytes(const QByteArray &path)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return {};
    QByteArray out;
    char buf[65536];
    ssize_t n;
    while ((n = ::read(fd, buf, sizeof buf)) > 0) out.append(buf, n);
    ::close(fd);
    return out;
}

inline bool Exists(const QByteArray &path)
{
    struct stat st;
    return ::lstat(path.constData(), &st) == 0;
}

// Sets the modification time (seconds and nanoseconds) of an entry itself.
inline void SetMTime(const QByteArray &path, time_t sec, long nsec = 0)
{
    const struct timespec t[2] = {{sec, nsec}, {sec, nsec}};
    ::utimensat(AT_FDCWD, path.constData(), t, AT_SYMLINK_NOFOLLOW);
}

// relative path -> description of the entry; the root itself is "".
inline void SnapshotInto(const QByteArray &root, const QByteArray &rel, QMap<QByteArray, QByteArray> &out)
{
    const QByteArray path = rel.isEmpty() ? root : root + '/' + rel;
    struct stat st;
    if (::lstat(path.constData(), &st) != 0) return;
    QByteArray d = QByteArray::number(st.st_mode, 8) + ' ' + QByteArray::number(qint64(st.st_mtim.tv_sec)) + '.'
                   + QByteArray::number(qint64(st.st_mtim.tv_nsec)) + ' ';
    if (S_ISREG(st.st_mode)) {
        d += ReadBytes(path);
    } else if (S_ISLNK(st.st_mode)) {
        char buf[4096];
        const ssize_t n = ::readlink(path.constData(), buf, sizeof buf);
        d += "-> " + QByteArray(buf, n > 0 ? n : 0);
    }
    out.insert(rel, d);
    if (!S_ISDIR(st.st_mode)) return;
    DIR *dir = ::opendir(path.constData());
    if (!dir) return;
    while (dirent *e = ::readdir(dir)) {
        const QByteArray n(e->d_name);
        if (n == "." || n == "..") continue;
        SnapshotInto(root, rel.isEmpty() ? n : rel + '/' + n, out);
    }
    ::closedir(dir);
}

inline QMap<QByteArray, QByteArray> Snapshot(const QByteArray &root)
{
    QMap<QByteArray, QByteArray> out;
    SnapshotInto(root, {}, out);
    return out;
}

// Names in a folder that the engine uses for files in progress.
inline QList<QByteArray> TempLeftovers(const QByteArray &dir)
{
    QList<QByteArray> out;
    DIR *d = ::opendir(dir.constData());
    if (!d) return out;
    while (dirent *e = ::readdir(d)) {
        const QByteArray n(e->d_name);
        if (n.startsWith(".brellin-") && n.endsWith(".part")) out.append(n);
    }
    ::closedir(d);
    return out;
}

// True while this process writes a file into dir that has no final name
// yet: an unnamed file (open, shown as deleted) or a temporary one.
inline bool WritingInto(const QByteArray &dir)
{
    if (!TempLeftovers(dir).isEmpty()) return true;
    DIR *d = ::opendir("/proc/self/fd");
    if (!d) return false;
    bool found = false;
    while (dirent *e = ::readdir(d)) {
        char target[4096];
        const ssize_t n = ::readlinkat(::dirfd(d), e->d_name, target, sizeof target);
        const QByteArray t(target, n > 0 ? n : 0);
        if (t.startsWith(dir + '/') && t.endsWith(" (deleted)")) found = true;
    }
    ::closedir(d);
    return found;
}
