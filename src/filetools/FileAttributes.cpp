/*
 * Maps read-only, hidden and folder bits onto Unix write permissions and leading-dot names, and
 * runs a job that applies a chosen change and time stamp to paths, optionally through whole folder
 * trees. ChangeAttributes works out the wanted bits with TAttributeChange::Apply and writes them
 * with WriteFileAttributes, which may rename the entry, so every caller continues with the path it
 * returns. Inside trees, a folder's read-only bit is held back until its contents are done.
 */
#include "filetools/FileAttributes.h"

#include "shell/ShellNamespace.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QByteArray NameOf(const QByteArray &path)
{
    return path.mid(path.lastIndexOf('/') + 1);
}

QByteArray FolderOf(const QByteArray &path)
{
    const qsizetype slash = path.lastIndexOf('/');
    // A path with no slash or only a leading one, such as "a" or "/a", yields "/".
    return slash <= 0 ? QByteArray("/") : path.left(slash);
}

// acLeave leaves the bit as it is; acSet and acClear force it on or off.
int Choose(TAttributeChoice choice, int attributes, int bit)
{
    switch (choice) {
    case acSet: return attributes | bit;
    case acClear: return attributes & ~bit;
    case acLeave: break;
    }
    return attributes;
}

} // namespace

int ReadFileAttributes(const QByteArray &path)
{
    struct stat st;
    // stat follows links; lstat is tried next so that a dangling link still reads, from the link
    // itself.
    if (::stat(path.constData(), &st) != 0 && ::lstat(path.constData(), &st) != 0) return -1;
    int a = 0;
    if (!(st.st_mode & S_IWUSR)) a |= faReadOnly;
    if (NameOf(path).startsWith('.')) a |= faHidden;
    if (S_ISDIR(st.st_mode)) a |= faDirectory;
    return a;
}

int WriteFileAttributes(const QByteArray &path, int attributes, QByteArray *newPath)
{
    if (newPath) *newPath = path;
    const int now = ReadFileAttributes(path);
    // errno still holds the value from the stat or lstat that failed inside ReadFileAttributes.
    if (now < 0) return errno;
    if ((now ^ attributes) & faReadOnly) {
        struct stat st;
        if (::stat(path.constData(), &st) != 0) return errno;
        // Setting R removes all three write bits, while clearing it restores only the owner's:
        // 0664 becomes 0444, and clearing then gives 0644.
        const mode_t mode = (attributes & faReadOnly) ? (st.st_mode & ~mode_t(0222)) : (st.st_mode | S_IWUSR);
        // Masking with 07777 keeps the permission, setuid, setgid and sticky bits and drops the
        // file type bits of st_mode.
        if (::chmod(path.constData(), mode & 07777) != 0) return errno;
    }
    if ((now ^ attributes) & faHidden) {
        const QByteArray name = NameOf(path);
        QByteArray renamed = name;
        if (attributes & faHidden) renamed.prepend('.');
        else
            while (renamed.startsWith('.')) renamed.remove(0, 1);
        if (!IsValidEntryName(renamed)) return EINVAL;
        const QByteArray folder = FolderOf(path), target = JoinPath(folder, renamed);
        // When the rename fails, its error is returned and *newPath keeps the old path; a
        // read-only change made just before stays in place.
        if (const int err = RenameAtNoReplace(AT_FDCWD, path, AT_FDCWD, target)) return err;
        if (newPath) *newPath = target;
    }
    return 0;
}

int TAttributeChange::Apply(int attributes) const
{
    attributes = Choose(readOnly, attributes, faReadOnly);
    attributes = Choose(hidden, attributes, faHidden);
    attributes = Choose(archive, attributes, faArchive);
    attributes = Choose(system, attributes, faSystem);
    // Only the low 16 bits are kept.
    return attributes & 0xFFFF;
}

std::optional<QDateTime> PackedDateTime(const QDateTime &local)
{
    if (!local.isValid()) return std::nullopt;
    const QDate date = local.date();
    if (date.year() < 1980 || date.year() > 2107) return std::nullopt;
    const QTime time = local.time();
    // Odd seconds drop by one and the fraction is lost: 10:15:37.800 becomes 10:15:36.
    return QDateTime(date, QTime(time.hour(), time.minute(), time.second() & ~1), local.timeSpec());
}

int SetLastWriteTime(const QByteArray &path, const QDateTime &time)
{
    struct stat st;
    if (::stat(path.constData(), &st) != 0) return errno;
    // Folders are refused before any change, with an error the job recognises and ignores.
    if (S_ISDIR(st.st_mode)) return EISDIR;
    // UTIME_OMIT keeps the access time; the write time gets whole seconds with zero nanoseconds,
    // and flags 0 make utimensat follow links.
    const struct timespec times[2] = {{0, UTIME_OMIT}, {time_t(time.toSecsSinceEpoch()), 0}};
    return ::utimensat(AT_FDCWD, path.constData(), times, 0) == 0 ? 0 : errno;
}

// ---- the job -------------------------------------------------------------------

TAttributeJob::TAttributeJob(const QList<QByteArray> &paths, bool changeAttributes, const TAttributeChange &change,
                             std::optional<QDateTime> time, bool subFolders, QObject *parent)
    : TFileJob(parent), FPaths(paths), FChangeAttributes(changeAttributes), FChange(change), FTime(std::move(time)),
      FSubFolders(subFolders)
{}

void TAttributeJob::Failed(const QByteArray &path, int error)
{
    MarkFailed();
    FFailures.append({path, error});
}

QByteArray TAttributeJob::ChangeAttributes(const QByteArray &path, int *pendingReadOnly)
{
    // With attribute changes switched off, the path is returned unchanged.
    if (!FChangeAttributes) return path;
    const int now = ReadFileAttributes(path);
    if (now < 0) {
        Failed(path, errno);
        return path;
    }
    int wanted = FChange.Apply(now);
    // Taking a folder's write permission away waits for its contents.
    if (pendingReadOnly && (now & faDirectory) && (wanted & faReadOnly) && !(now & faReadOnly)) {
        *pendingReadOnly = wanted;
        // The folder stays writable for now; its caller writes the saved bits once the contents
        // are done.
        wanted &= ~faReadOnly;
    }
    // Only R and H can be written, so when both already match nothing is written and no rename
    // happens.
    if ((wanted & (faReadOnly | faHidden)) == (now & (faReadOnly | faHidden))) return path;
    QByteArray after;
    // WriteFileAttributes fills after with the input path first and replaces it only after a
    // successful rename, so the caller gets a usable path either way.
    if (const int err = WriteFileAttributes(path, wanted, &after)) Failed(path, err);
    return after;
}

void TAttributeJob::ChangeTime(const QByteArray &path)
{
    if (!FTime) return;
    const int err = SetLastWriteTime(path, *FTime);
    if (err && err != EISDIR) Failed(path, err); // folders keep their times
}

void TAttributeJob::ProcessContents(const QByteArray &folder)
{
    // All names are read, and the folder is closed, before anything is changed, so renames for H
    // never happen while readdir is walking the same folder.
    QList<QPair<QByteArray, bool>> entries;
    DIR *dir = ::opendir(folder.constData());
    if (!dir) {
        Failed(folder, errno);
        return;
    }
    while (const dirent *e = ::readdir(dir)) {
        const QByteArray name(e->d_name);
        if (name == "." || name == "..") continue;
        bool isDir = e->d_type == DT_DIR;
        // Without a type in d_type, fstatat without following links decides, so a link to a folder
        // counts as a plain entry.
        if (e->d_type == DT_UNKNOWN) {
            struct stat st;
            isDir = ::fstatat(::dirfd(dir), e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
        }
        entries.append({name, isDir});
    }
    ::closedir(dir);
    // Totals grow as each folder is read, so the job's total is known only once the whole tree has
    // been read.
    AddTotals(entries.size(), 0);
    for (const auto &[name, isDir] : entries) {
        if (Cancelled()) return;
        QByteArray path = JoinPath(folder, name);
        SetCurrent(path);
        ChangeTime(path);
        int pending = -1;
        path = ChangeAttributes(path, isDir ? &pending : nullptr);
        if (isDir) ProcessContents(path); // a link to a folder is not followed
        // pending stays -1 unless ChangeAttributes held back R; the write uses the path after any
        // rename.
        if (pending >= 0)
            if (const int err = WriteFileAttributes(path, pending)) Failed(path, err);
        AddDone(1, 0);
    }
}

// A top-level folder's contents are processed before its own attributes and time, so its read-only
// bit needs no deferring; lstat keeps a top-level link to a folder from being descended into.
void TAttributeJob::Execute()
{
    AddTotals(FPaths.size(), 0);
    for (QByteArray path : FPaths) {
        if (Cancelled()) return;
        SetCurrent(path);
        struct stat st;
        if (FSubFolders && ::lstat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode)) ProcessContents(path);
        if (Cancelled()) return;
        path = ChangeAttributes(path);
        // The time is set on the path after any rename made for H.
        ChangeTime(path);
        AddDone(1, 0);
    }
}
