/*
 * Deletes a list of paths, including whole folder trees, while reporting progress and asking the
 * user about errors. Measure runs first and adds item counts to the totals; Execute then removes
 * each path, and each removed entry adds one done item. DeleteTree walks folders with an explicit
 * stack of open directory frames and deletes children before their folder. Each frame keeps an
 * "all" flag that is cleared when a child stays behind, so any folder that still holds a skipped
 * entry is left in place.
 */
#include "shell/FileJobPrivate.h"
#include "shell/FsPrimitives.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace FileJobs;

TDeleteJob::TDeleteJob(const QList<QByteArray> &paths, QObject *parent) : TFileJob(parent), FPaths(paths) {}

// Only the item count feeds the totals, because progress advances by one item for each removed
// entry.
void TDeleteJob::Measure()
{
    for (const QByteArray &p : FPaths) {
        qint64 items = 0, bytes = 0;
        MeasureTree(AT_FDCWD, p, items, bytes);
        AddTotals(items, 0);
    }
}

void TDeleteJob::Execute()
{
    for (const QByteArray &p : FPaths) {
        if (Cancelled()) break;
        DeleteTree(AT_FDCWD, p, p);
    }
}

bool TDeleteJob::RemoveEntry(int dirfd, const QByteArray &name, const QByteArray &path, bool dir)
{
    const TErrorChoice c = Retrying(path, QStringLiteral("'%1' を削除できません。"), [&] {
        // ENOENT counts as success, so an entry that has already vanished is never reported as a
        // failure.
        return ErrnoUnless(::unlinkat(dirfd, name.constData(), dir ? AT_REMOVEDIR : 0) == 0 || errno == ENOENT);
    });
    if (c != ecDone) return false;
    AddDone(1, 0);
    return true;
}

bool TDeleteJob::DeleteTree(int dirfd, const QByteArray &name, const QByteArray &path)
{
    if (Cancelled()) return false;
    SetCurrent(path);
    struct stat st;
    if (::fstatat(dirfd, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT) return true; // gone already
        AskError(path, errno, QStringLiteral("'%1' を削除できません。"));
        return false;
    }
    if (!S_ISDIR(st.st_mode)) return RemoveEntry(dirfd, name, path, false);
    // Without recursion: a tree may be deeper than a thread's stack allows.
    TDirWalk walk;
    // If the folder can't be opened for walking, it is removed directly; unlinkat with
    // AT_REMOVEDIR succeeds only when the folder is already empty.
    if (!walk.Push(OpenDir(dirfd, name), name, path)) return RemoveEntry(dirfd, name, path, true);
    QByteArray n;
    while (!walk.Empty()) {
        if (Cancelled()) return false;
        if (walk.Fd() < 0) {
            AskError(walk.Top().path, ENOENT, QStringLiteral("'%1' を削除できません。"));
            return false;
        }
        TDirWalk::TFrame &top = walk.Top();
        if (walk.Next(&n)) {
            const QByteArray p = JoinPath(top.path, n);
            SetCurrent(p);
            // AT_SYMLINK_NOFOLLOW makes a symlink to a folder get unlinked as an entry instead of
            // being descended into.
            if (::fstatat(walk.Fd(), n.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
                if (errno == ENOENT) continue;
                AskError(p, errno, QStringLiteral("'%1' を削除できません。"));
                top.all = false;
                continue;
            }
            if (S_ISDIR(st.st_mode)) {
                // The parent's fd is captured before Push, because a successful Push makes Fd()
                // refer to the child.
                const int fd = walk.Fd();
                if (walk.Push(OpenDir(fd, n), n, p)) continue;
                if (!RemoveEntry(fd, n, p, true)) top.all = false;
                continue;
            }
            if (!RemoveEntry(walk.Fd(), n, p, false)) top.all = false;
            continue;
        }
        // The folder is empty now, unless something inside stayed (a
        // skipped entry keeps its folder).
        const bool all = top.all;
        // The name and path are copied before Pop, because the top reference is no longer valid
        // after it.
        const QByteArray tname = top.name, tpath = top.path;
        walk.Pop();
        // The root was opened from the caller's dirfd, so it is removed through that dirfd rather
        // than through a frame.
        if (walk.Empty()) return all && RemoveEntry(dirfd, name, path, true);
        if (walk.Fd() < 0) continue;
        if (!all || !RemoveEntry(walk.Fd(), tname, tpath, true)) walk.Top().all = false;
    }
    return false;
}

