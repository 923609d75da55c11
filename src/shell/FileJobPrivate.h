#pragma once
// What the file-operation jobs share inside the engine: open folders,
// listing, walking a tree without recursion, and the small helpers of
// paths and descriptors. Not for use outside src/shell/*Job.cpp.

#include "shell/FileOperation.h"
#include "util/PathText.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace FileJobs {

inline QByteArray NameOf(const QByteArray &path)
{
    return path.mid(path.lastIndexOf('/') + 1);
}

inline QString Shown(const QByteArray &path)
{
    return DecodeFileName(path);
}

// A file descriptor closed when it goes out of scope.
struct TFd
{
    int fd = -1;
    TFd() = default;
    explicit TFd(int f) : fd(f) {}
    TFd(const TFd &) = delete;
    TFd &operator=(const TFd &) = delete;
    ~TFd() { reset(); }
    void reset(int f = -1)
    {
        if (fd >= 0) ::close(fd);
        fd = f;
    }
    int release()
    {
        const int f = fd;
        fd = -1;
        return f;
    }
};

inline int OpenDir(int dirfd, const QByteArray &name)
{
    return ::openat(dirfd, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

// The names in an open directory (without "." and ".."); false on a read
// error. types (when given) gets the kind the directory tells for each name
// (DT_REG, DT_DIR, ...; DT_UNKNOWN where the file system does not say).
bool ListNames(int dirfd, QList<QByteArray> &names, QList<unsigned char> *types = nullptr);

// Opens the parent of the folder open as fd and checks that it is the
// folder (device, inode) the walk left there; -1 when it is not.
inline int OpenParentChecked(int fd, dev_t dev, ino_t ino)
{
    const int up = ::openat(fd, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    struct stat st;
    if (up >= 0 && ::fstat(up, &st) == 0 && st.st_dev == dev && st.st_ino == ino) return up;
    if (up >= 0) ::close(up);
    return -1;
}

// Folders kept open along a walk; the parents of deeper folders are closed
// and opened again through ".." on the way back, so that a tree of any
// depth takes a bounded number of descriptors (and no thread stack).
constexpr size_t kOpenFrames = 48;

// The folders from the top of a walk down to where it is, each with its
// names and how far the walk got in it.
class TDirWalk
{
public:
    struct TFrame
    {
        int fd = -1;
        dev_t dev = 0;
        ino_t ino = 0;
        QList<QByteArray> names;
        qsizetype next = 0;
        QByteArray name, path; // in its parent, and in full
        bool all = true;       // every entry inside was done
    };
    TDirWalk() = default;
    TDirWalk(const TDirWalk &) = delete;
    TDirWalk &operator=(const TDirWalk &) = delete;
    ~TDirWalk()
    {
        for (TFrame &f : FStack)
            if (f.fd >= 0) ::close(f.fd);
    }
    // Goes into the folder open as fd (taken over); false when it cannot be listed.
    bool Push(int fd, const QByteArray &name = {}, const QByteArray &path = {})
    {
        if (fd < 0) return false;
        TFrame f;
        struct stat st;
        if (::fstat(fd, &st) != 0 || !ListNames(fd, f.names)) {
            ::close(fd);
            return false;
        }
        f.fd = fd;
        f.dev = st.st_dev;
        f.ino = st.st_ino;
        f.name = name;
        f.path = path;
        FStack.push_back(std::move(f));
        if (FStack.size() > kOpenFrames) {
            TFrame &far = FStack[FStack.size() - 1 - kOpenFrames];
            ::close(far.fd);
            far.fd = -1;
        }
        return true;
    }
    bool Empty() const { return FStack.empty(); }
    TFrame &Top() { return FStack.back(); }
    // The folder the walk is in; -1 when it could not be found again.
    int Fd() const { return FStack.back().fd; }
    // The next name in the current folder; false when it is done.
    bool Next(QByteArray *name)
    {
        TFrame &f = FStack.back();
        if (f.next >= f.names.size()) return false;
        *name = f.names[f.next++];
        return true;
    }
    // Leaves the current folder for its parent.
    void Pop()
    {
        TFrame &top = FStack.back();
        if (FStack.size() > 1) {
            TFrame &parent = FStack[FStack.size() - 2];
            if (parent.fd < 0 && top.fd >= 0) parent.fd = OpenParentChecked(top.fd, parent.dev, parent.ino);
        }
        if (top.fd >= 0) ::close(top.fd);
        FStack.pop_back();
    }

private:
    std::vector<TFrame> FStack;
};

// The size of the tree at dirfd/name (the entry itself included): items
// and bytes of regular files, added to the counts.
void MeasureAt(int dirfd, const QByteArray &name, TTreeSize &size, const std::atomic_bool *stop,
               const std::function<void(const TTreeSize &)> &progress);
void MeasureTree(int dirfd, const QByteArray &name, qint64 &items, qint64 &bytes);

} // namespace FileJobs
