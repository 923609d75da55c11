#include "shell/FileJobPrivate.h"

#include "shell/ShellNamespace.h"

#include <QThread>
#include <QThreadPool>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <memory>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <thread>
#include <unistd.h>

using namespace FileJobs;

// An open folder shared by the walk and the copies running in it. The last
// one to let go applies the folder's own owner, mode and times, after every
// entry is in.
struct TDirRef
{
    int fd = -1;
    std::atomic_bool applyMeta{false}; // the walk may withdraw it while copies hold the folder
    bool made = false; // made by this job (what is written into it is not a top entry of undo)
    bool top = false;  // the folder the job's items go into
    struct stat meta
    {};
    explicit TDirRef(int f) : fd(f) {}
    TDirRef(const TDirRef &) = delete;
    TDirRef &operator=(const TDirRef &) = delete;
    ~TDirRef();
};
using PDir = std::shared_ptr<TDirRef>;

namespace {

std::atomic<quint64> g_tempCounter{0};

// Process facts asked once: the temporary names carry the process id, and
// owner and mode changes are left out where creation already got them right.
struct TProcessFacts
{
    QByteArray pid = QByteArray::number(::getpid());
    uid_t uid = ::geteuid();
    gid_t gid = ::getegid();
    mode_t umask = ReadUmask();
    static mode_t ReadUmask()
    {
        const int fd = ::open("/proc/self/status", O_RDONLY | O_CLOEXEC);
        if (fd < 0) return 07777; // unknown: always set the mode
        char buf[4096];
        const ssize_t n = ::read(fd, buf, sizeof buf - 1);
        ::close(fd);
        const QByteArray text(buf, n > 0 ? n : 0);
        const qsizetype at = text.indexOf("\nUmask:");
        if (at < 0) return 07777;
        bool ok = false;
        const mode_t m = mode_t(text.mid(at + 7, text.indexOf('\n', at + 1) - at - 7).trimmed().toUInt(&ok, 8));
        return ok ? m : 07777;
    }
};
const TProcessFacts &Facts()
{
    static const TProcessFacts facts;
    return facts;
}

QByteArray NewTempName()
{
    return ".brellin-" + Facts().pid + '-' + QByteArray::number(++g_tempCounter) + ".part";
}

// New folders stay private until their contents are in.
constexpr mode_t kNewDirMode = 0700;

bool OwnedAsWe(const struct stat &st)
{
    return st.st_uid == Facts().uid && st.st_gid == Facts().gid;
}

// The mode a new file gets at creation from st (the umask applies).
mode_t CreationMode(const struct stat &st)
{
    return st.st_mode & 0777;
}

// The owner and mode of st on an entry created with the mode createdWith
// (owner only where allowed; the mode after the owner, since chown clears
// set-id bits; no call when creation already gave the right mode).
void ApplyOwnerAndMode(int fd, const struct stat &st, mode_t createdWith)
{
    const bool chown = !OwnedAsWe(st);
    if (chown && ::fchown(fd, st.st_uid, st.st_gid) != 0) (void)::fchown(fd, uid_t(-1), st.st_gid);
    mode_t wanted = st.st_mode & 07777;
    if (wanted & (S_ISUID | S_ISGID)) {
        // Set-id bits only stay with the owner and group they were given
        // for (another user's copy of a set-uid program must not run as
        // that user; a folder with the set-group bit hands its group on).
        struct stat now;
        if (::fstat(fd, &now) != 0 || now.st_uid != st.st_uid) wanted &= ~mode_t(S_ISUID);
        if (::fstat(fd, &now) != 0 || now.st_gid != st.st_gid) wanted &= ~mode_t(S_ISGID);
    }
    if (chown || wanted != (createdWith & ~Facts().umask)) ::fchmod(fd, wanted);
}

// Narrows mode so that without the access list acl (the value of
// system.posix_acl_access) nobody gets more than the list gave: the group
// class gets what the owning group had under the mask, others what the
// least of the named entries and others had.
} // namespace

mode_t NarrowModeForAcl(const QByteArray &acl, mode_t mode)
{
    if (acl.size() < 4) return mode & ~mode_t(077);
    mode_t group = 7, other = 7, mask = 7, named = 7;
    bool hasNamed = false;
    for (qsizetype at = 4; at + 8 <= acl.size(); at += 8) {
        const auto *e = reinterpret_cast<const uchar *>(acl.constData() + at);
        const unsigned tag = e[0] | (e[1] << 8), perm = (e[2] | (e[3] << 8)) & 7;
        switch (tag) {
        case 0x04: group = perm; break;  // the owning group
        case 0x10: mask = perm; break;   // the mask
        case 0x20: other = perm; break;  // others
        case 0x02: // a named user
        case 0x08: // a named group
            named &= perm;
            hasNamed = true;
            break;
        default: break;
        }
    }
    // Named users and groups fall to the others' bits without the list.
    const mode_t g = group & mask, o = other & (hasNamed ? named & mask : 7);
    return (mode & ~mode_t(077)) | ((mode & 070) & (g << 3)) | ((mode & 07) & o);
}

namespace {

// Copies the extended attributes of a copy (those of the user, and the
// access lists) from sfd to tfd. Returns the mode to give the copy:
// narrowed where an access list could not be set, so that access never
// widens.
mode_t CopyAttributes(int sfd, int tfd, mode_t mode)
{
    thread_local std::unique_ptr<char[]> names(new char[65536]);
    const ssize_t n = ::flistxattr(sfd, names.get(), 65536);
    if (n <= 0) return mode;
    QByteArray value;
    for (const char *name = names.get(); name < names.get() + n; name += std::strlen(name) + 1) {
        const bool acl = std::strncmp(name, "system.posix_acl_", 17) == 0;
        if (!acl && std::strncmp(name, "user.", 5) != 0) continue;
        const ssize_t size = ::fgetxattr(sfd, name, nullptr, 0);
        if (size < 0) continue;
        value.resize(size);
        const ssize_t got = ::fgetxattr(sfd, name, value.data(), size_t(value.size()));
        if (got < 0) continue;
        value.resize(got);
        if (::fsetxattr(tfd, name, value.constData(), size_t(value.size()), 0) == 0) continue;
        if (std::strcmp(name, "system.posix_acl_access") == 0) mode = NarrowModeForAcl(value, mode);
    }
    return mode;
}

void ApplyTimes(int fd, const struct stat &st)
{
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    ::futimens(fd, times);
}

// The same at a name (symbolic links and special files: no fd to hold).
void ApplyAt(int dirfd, const QByteArray &name, const struct stat &st, bool mode)
{
    if (!OwnedAsWe(st)) (void)::fchownat(dirfd, name.constData(), st.st_uid, st.st_gid, AT_SYMLINK_NOFOLLOW);
    if (mode) ::fchmodat(dirfd, name.constData(), st.st_mode & 07777, 0);
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    ::utimensat(dirfd, name.constData(), times, AT_SYMLINK_NOFOLLOW);
}

} // namespace

TDirRef::~TDirRef()
{
    if (fd < 0) return;
    if (applyMeta) {
        ApplyOwnerAndMode(fd, meta, kNewDirMode);
        ApplyTimes(fd, meta);
    }
    ::close(fd);
}

namespace {

bool ProcessRuns(qint64 pid)
{
    if (pid <= 0 || pid > 0x3fffffff) return false;
    return ::kill(pid_t(pid), 0) == 0 || errno == EPERM;
}

// True when the folder dir, or one of the folders above it, is the folder
// st describes (by device and inode, so that a bind mount or a link of
// the folder is seen too). A folder above that cannot be looked at counts
// as inside.
bool IsSameOrInside(const struct stat &st, const QByteArray &dir)
{
    TFd fd(::open(dir.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (fd.fd < 0) return false;
    struct stat at;
    for (;;) {
        if (::fstat(fd.fd, &at) != 0) return true;
        if (at.st_dev == st.st_dev && at.st_ino == st.st_ino) return true;
        TFd up(::openat(fd.fd, "..", O_PATH | O_DIRECTORY | O_CLOEXEC));
        struct stat ust;
        if (up.fd < 0 || ::fstat(up.fd, &ust) != 0) return true;
        if (ust.st_dev == at.st_dev && ust.st_ino == at.st_ino) return false; // the root
        fd.reset(up.release());
    }
}

QString KindText(bool dir)
{
    return dir ? QStringLiteral("フォルダ") : QStringLiteral("ファイル");
}

} // namespace

// ---- copy and move -------------------------------------------------------------

TCopyJob::TCopyJob(const QList<QByteArray> &sources, const QByteArray &targetDir, bool move, QObject *parent)
    : TFileJob(parent), FMove(move), FUndoKind(move ? TUndoKind::ukMove : TUndoKind::ukCopy)
{
    for (const QByteArray &s : sources) {
        const QByteArray clean = s.size() > 1 && s.endsWith('/') ? s.chopped(1) : s;
        FPairs.append({clean, JoinPath(targetDir, NameOf(clean))});
    }
}

TCopyJob::TCopyJob(const QList<TPair> &pairs, bool move, QObject *parent)
    : TFileJob(parent), FPairs(pairs), FMove(move), FUndoKind(move ? TUndoKind::ukMove : TUndoKind::ukCopy)
{}

bool TCopyJob::Count(const std::atomic_bool &stop)
{
    for (const TPair &p : FPairs) {
        if (stop.load(std::memory_order_relaxed)) return false;
        struct stat s, d;
        if (FMove && ::lstat(p.source.constData(), &s) == 0 && ::stat(ParentOf(p.target).constData(), &d) == 0
            && s.st_dev == d.st_dev) {
            AddTotals(1, 0); // a rename
            continue;
        }
        // Added folder by folder, so that the totals grow while counting.
        TTreeSize size, added;
        const auto add = [&](const TTreeSize &now) {
            AddTotals(now.files + now.folders - added.files - added.folders, now.bytes - added.bytes);
            added = now;
        };
        MeasureTreeSize(p.source, size, &stop, add);
        add(size);
    }
    return !stop.load(std::memory_order_relaxed);
}

TCopyJob::~TCopyJob() = default;

void TCopyJob::Execute()
{
    // A copy's totals are counted beside it, and only once someone asks
    // for the progress: with many small files the counting is a good part
    // of the work, and only the progress display needs it (which comes up
    // late and shows the totals as still being counted meanwhile). A move
    // counts first, since it takes its sources away as it goes.
    // An undone merge: the source folders it removed come back first.
    for (qsizetype i = FFoldersFirst.size() - 1; i >= 0; --i) {
        const QByteArray &dir = FFoldersFirst[i].first;
        if (::mkdir(dir.constData(), kNewDirMode) == 0) ::chmod(dir.constData(), mode_t(FFoldersFirst[i].second));
    }
    std::atomic_bool stopCounting{false}, counted{false};
    std::thread counter;
    if (FMove) {
        Count(FCancelFlag());
        counted = true;
    } else {
        SetCounting(true);
        counter = std::thread([this, &stopCounting, &counted] {
            WaitForProgressAsked();
            if (!stopCounting.load()) counted = Count(stopCounting);
            SetCounting(false);
        });
    }
    // Files are copied on a few threads while this one walks the folders:
    // with many small files the disk's per-file work overlaps.
    FPool = std::make_unique<QThreadPool>();
    FPool->setMaxThreadCount(qBound(2, QThread::idealThreadCount(), 4));
    for (const TPair &p : FPairs) {
        if (Cancelled()) break;
        if (TopLevel(p) == ocCancelled) break;
    }
    FTopSource.reset();
    FTopTarget.reset();
    WaitForCopies();
    if (!FMove) {
        // Undo takes away only what the copy made: each entry as it is now.
        for (const TPair &t : FTops) {
            FUndo.pairs.append({t.source, t.target});
            FUndo.stamps.append(UndoStampOf(t.target));
        }
    }
    // Totals not counted by now are no longer worth counting: the work
    // done is the whole.
    stopCounting = true;
    ReleaseProgressWaiters();
    if (counter.joinable()) counter.join();
    if (!counted) TotalsFromDone();
    SetCounting(false);
    FUndo.kind = FUndoKind;
}

TCopyJob::TOutcome TCopyJob::TopLevel(const TPair &pair)
{
    const QByteArray &spath = pair.source;
    QByteArray dpath = pair.target;
    SetCurrent(spath);
    if (HasDotElements(spath) || HasDotElements(dpath) || NameOf(spath).isEmpty()) {
        // "x/.." would name the parent and "x/." the folder under another name.
        AddDone(1, 0);
        return OutcomeOf(Refuse(spath, QStringLiteral("'%1' は正しいパスではありません。")));
    }
    struct stat st;
    if (const TErrorChoice c = Retrying(spath, QStringLiteral("'%1' を読み取れません。"),
                                        [&] { return ErrnoUnless(::lstat(spath.constData(), &st) == 0); });
        c != ecDone)
        return OutcomeOf(c);
    if (S_ISDIR(st.st_mode) && IsSameOrInside(st, ParentOf(dpath))) {
        const QString what =
            FMove ? QStringLiteral(
                "フォルダ '%1' を移動できません。移動先のフォルダは、移動元のフォルダ自身かそのサブフォルダです。")
                  : QStringLiteral(
                      "フォルダ '%1' "
                      "をコピーできません。コピー先のフォルダは、コピー元のフォルダ自身かそのサブフォルダです。");
        return OutcomeOf(Refuse(spath, what, ParentOf(dpath), NameOf(spath)));
    }
    if (FMove) return MoveEntry(spath, dpath, true);

    // The items' folders stay open from one item to the next (a paste of
    // many files has them all in one folder), and the copies of one item
    // run on while the next is looked at.
    const QByteArray sparent = ParentOf(spath), dparent = ParentOf(dpath);
    if (!FTopSource || FTopSourcePath != sparent) {
        FTopSource.reset();
        PDir dir = std::make_shared<TDirRef>(-1);
        if (const TErrorChoice c = Retrying(sparent, QStringLiteral("フォルダ '%1' を開けません。"),
                                            [&] { return ErrnoUnless((dir->fd = OpenDir(AT_FDCWD, sparent)) >= 0); });
            c != ecDone)
            return OutcomeOf(c);
        FTopSource = std::move(dir);
        FTopSourcePath = sparent;
    }
    if (!FTopTarget || FTopTargetPath != dparent) {
        FTopTarget.reset();
        PDir dir = std::make_shared<TDirRef>(-1);
        if (const TErrorChoice c = Retrying(dparent, QStringLiteral("コピー先のフォルダ '%1' を開けません。"),
                                            [&] { return ErrnoUnless((dir->fd = OpenDir(AT_FDCWD, dparent)) >= 0); });
            c != ecDone)
            return OutcomeOf(c);
        dir->top = true;
        FTopTarget = std::move(dir);
        FTopTargetPath = dparent;
        CleanLeftoversOnce(FTopTarget->fd, dparent);
    }
    QByteArray dname = NameOf(dpath);
    struct stat dst;
    if (::fstatat(FTopTarget->fd, dname.constData(), &dst, AT_SYMLINK_NOFOLLOW) == 0 && dst.st_dev == st.st_dev
        && dst.st_ino == st.st_ino) {
        // Copied onto itself (pasted into its own folder): a copy beside it.
        dname = KeepBothName(FTopTarget->fd, dname);
        dpath = JoinPath(dparent, dname);
    }
    return CopyEntry(FTopSource, NameOf(spath), spath, FTopTarget, dname, dpath, false, false);
}

void TCopyJob::Forget(const QByteArray &dpath)
{
    std::lock_guard lock(FListLock);
    for (qsizetype i = FCreated.size() - 1; i >= 0; --i)
        if (FCreated[i].path == dpath) {
            FCreated.removeAt(i);
            break;
        }
    for (qsizetype i = FTops.size() - 1; i >= 0; --i)
        if (FTops[i].target == dpath) {
            FTops.removeAt(i);
            break;
        }
}

void TCopyJob::Created(const QByteArray &spath, const QByteArray &dpath, const TDirRef &into, bool dir)
{
    std::lock_guard lock(FListLock);
    FCreated.append({dpath, dir});
    if (FMove) {
        if (!dir) FCopiedLeaves.append({spath, false});
        return;
    }
    // What undo takes away: the top-most entries the copy made.
    if (!into.made) FTops.append({spath, dpath});
    if (into.top) AddResult(dpath);
}

TCopyJob::TConflict TCopyJob::ResolveConflict(const QByteArray &spath, const struct stat &sst, const QByteArray &dpath,
                                              const struct stat &dst, QByteArray *newTarget)
{
    const bool sdir = S_ISDIR(sst.st_mode), ddir = S_ISDIR(dst.st_mode);
    TFileAnswer a;
    // Pool threads ask too: the answer "for all" is read and set under the question lock.
    std::unique_lock serial(FAskLock);
    if (FHasConflictAll) {
        a = FConflictAll;
    } else {
        TFileQuestion q;
        q.kind = TFileQuestionKind::fqConflict;
        q.source = spath;
        q.target = dpath;
        q.sourceIsDir = sdir;
        q.targetIsDir = ddir;
        q.sourceSize = S_ISREG(sst.st_mode) ? sst.st_size : -1;
        q.targetSize = S_ISREG(dst.st_mode) ? dst.st_size : -1;
        q.sourceTime = QDateTime::fromSecsSinceEpoch(sst.st_mtim.tv_sec);
        q.targetTime = QDateTime::fromSecsSinceEpoch(dst.st_mtim.tv_sec);
        q.message = QStringLiteral("この場所には既に '%1' という名前の%2があります。")
                        .arg(Shown(NameOf(dpath)), KindText(ddir));
        a = AskLocked(q);
        switch (a) {
        case TFileAnswer::faOverwriteAll: a = TFileAnswer::faOverwrite; break;
        case TFileAnswer::faSkipAll: a = TFileAnswer::faSkip; break;
        case TFileAnswer::faKeepBothAll: a = TFileAnswer::faKeepBoth; break;
        default: goto decided;
        }
        FHasConflictAll = true;
        FConflictAll = a;
    }
decided:
    serial.unlock();
    switch (a) {
    case TFileAnswer::faOverwrite:
        if (sdir && ddir) return cfMerge;
        if (sdir || ddir) {
            // A folder and a file never replace each other.
            const TErrorChoice c =
                AskError(dpath, ddir ? EISDIR : ENOTDIR, QStringLiteral("'%1' は種類が異なるため置き換えられません。"));
            return c == ecCancel ? cfCancel : cfSkip;
        }
        return cfReplace;
    case TFileAnswer::faKeepBoth: {
        TFd dir(OpenDir(AT_FDCWD, ParentOf(dpath)));
        if (dir.fd < 0) return cfSkip;
        *newTarget = JoinPath(ParentOf(dpath), KeepBothName(dir.fd, NameOf(dpath)));
        return cfNewName;
    }
    case TFileAnswer::faCancel: return cfCancel;
    default: return cfSkip;
    }
}

namespace {
// Set on the pool's threads: they copy files and never walk folders.
thread_local bool t_onPool = false;
}

TCopyJob::TOutcome TCopyJob::CopyChanged(const PDir &sdir, const QByteArray &sname, const QByteArray &spath,
                                         const PDir &ddir, const QByteArray &dname, const QByteArray &dpath,
                                         bool replace)
{
    // The folder listed a file that is something else now. A link or a
    // special file is copied as it is now; a folder is walked by the
    // walking thread only, so here it is an error for this item.
    struct stat st;
    if (::fstatat(sdir->fd, sname.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISDIR(st.st_mode)) {
        if (!S_ISREG(st.st_mode)) return CopySpecial(sdir, sname, spath, st, ddir, dname, dpath, replace);
    }
    AddDone(1, 0);
    return OutcomeOf(Refuse(spath, QStringLiteral("'%1' はコピー中に変更されたため、コピーできません。")));
}

TCopyJob::TOutcome TCopyJob::CopyEntry(const PDir &sdir, const QByteArray &sname, const QByteArray &spath,
                                       const PDir &ddir, const QByteArray &dnameIn, const QByteArray &dpathIn,
                                       bool replace, bool merge, bool fresh, unsigned char listedType,
                                       TDescend *descend)
{
    if (Cancelled()) return ocCancelled;
    if (fresh && listedType == DT_REG) {
        // Nothing to look at first: the copy reads the file's details from
        // the file it opens.
        SetCurrent(spath);
        Submit({sdir, ddir, sname, spath, dnameIn, dpathIn, replace});
        return ocDone;
    }
    QByteArray dname = dnameIn, dpath = dpathIn;
    struct stat st;
    if (const TErrorChoice c =
            Retrying(spath, QStringLiteral("'%1' を読み取れません。"),
                     [&] { return ErrnoUnless(::fstatat(sdir->fd, sname.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0); });
        c != ecDone)
        return OutcomeOf(c);
    SetCurrent(spath);
    if (!replace && !merge && !fresh) {
        struct stat dst;
        if (::fstatat(ddir->fd, dname.constData(), &dst, AT_SYMLINK_NOFOLLOW) == 0) {
            QByteArray other;
            switch (ResolveConflict(spath, st, dpath, dst, &other)) {
            case cfReplace: replace = true; break;
            case cfMerge: merge = true; break;
            case cfNewName:
                dpath = other;
                dname = NameOf(other);
                break;
            case cfCancel: return ocCancelled;
            case cfSkip: {
                qint64 items = 0, bytes = 0;
                MeasureTree(sdir->fd, sname, items, bytes);
                AddDone(items, bytes);
                return ocSkipped;
            }
            }
        }
    }
    if (S_ISDIR(st.st_mode)) {
        if (t_onPool) return CopyChanged(sdir, sname, spath, ddir, dname, dpath, replace);
        if (descend) {
            *descend = {st, dname, dpath, merge};
            return ocDescend;
        }
        return CopyDirectory(sdir, sname, spath, st, ddir, dname, dpath, merge);
    }
    if (S_ISREG(st.st_mode)) {
        Submit({sdir, ddir, sname, spath, dname, dpath, replace});
        return ocDone;
    }
    return CopySpecial(sdir, sname, spath, st, ddir, dname, dpath, replace);
}

namespace {

constexpr size_t kChunk = 16u << 20; // per kernel copy call: cancel stays quick
constexpr size_t kBuffer = 1u << 20; // read/write fallback

// Copies the data regions of a file with holes and leaves the holes out
// (the copy takes no more room than the source). 0, ECANCELED, an errno
// value, or ENOTSUP when the file system cannot tell where the data is
// (then nothing was written).
int CopySparse(int sfd, int tfd, qint64 size, const std::atomic_bool &cancel, const std::function<void(qint64)> &done)
{
    thread_local std::unique_ptr<char[]> buffer(new char[kBuffer]);
    off_t pos = 0;
    while (pos < size) {
        if (cancel.load(std::memory_order_relaxed)) return ECANCELED;
        off_t data = ::lseek(sfd, pos, SEEK_DATA);
        if (data < 0) {
            if (errno == ENXIO) data = size; // only a hole up to the end
            else return pos == 0 ? ENOTSUP : errno;
        }
        off_t hole = data < size ? ::lseek(sfd, data, SEEK_HOLE) : size;
        if (hole < 0) return pos == 0 ? ENOTSUP : errno;
        hole = std::min<off_t>(hole, size);
        if (data > pos) done(data - pos); // a hole: nothing to write
        for (off_t at = data; at < hole;) {
            if (cancel.load(std::memory_order_relaxed)) return ECANCELED;
            const size_t want = size_t(std::min<off_t>(hole - at, off_t(kBuffer)));
            const ssize_t n = ::pread(sfd, buffer.get(), want, at);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) return errno;
            if (n == 0) return EIO; // shrank under the copy
            for (ssize_t off = 0; off < n;) {
                const ssize_t w = ::pwrite(tfd, buffer.get() + off, size_t(n - off), at + off);
                if (w < 0 && errno == EINTR) continue;
                if (w <= 0) return w < 0 ? errno : EIO;
                off += w;
            }
            at += n;
            done(n);
        }
        pos = hole;
    }
    return ::ftruncate(tfd, size) == 0 ? 0 : errno;
}

// Copies the data of sfd into tfd. 0, ECANCELED or an errno value.
int CopyData(int sfd, int tfd, qint64 size, bool sparse, const std::atomic_bool &cancel,
             const std::function<void(qint64)> &done, bool &tryClone)
{
    if (tryClone && size > 0) {
        if (::ioctl(tfd, FICLONE, sfd) == 0) {
            done(size);
            return 0;
        }
        // Not a reflinking file system (or across devices): stop asking.
        if (errno == EOPNOTSUPP || errno == ENOTTY || errno == EXDEV || errno == EINVAL || errno == ENOSYS)
            tryClone = false;
    }
    if (size > (1 << 20)) ::posix_fadvise(sfd, 0, 0, POSIX_FADV_SEQUENTIAL);
    if (sparse) {
        const int r = CopySparse(sfd, tfd, size, cancel, done);
        if (r != ENOTSUP) return r;
    }
    qint64 copied = 0;
    bool kernel = true;
    while (kernel) {
        if (cancel.load(std::memory_order_relaxed)) return ECANCELED;
        const ssize_t n = ::copy_file_range(sfd, nullptr, tfd, nullptr, kChunk, 0);
        if (n > 0) {
            copied += n;
            done(n);
            continue;
        }
        if (n == 0) {
            // End of file; files that claim no size (proc and the like) are read instead.
            if (copied > 0 || size > 0) return 0;
            kernel = false;
            break;
        }
        if (errno == EINTR) continue;
        if (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP || errno == EBADF
            || errno == EPERM || errno == ETXTBSY) {
            kernel = false;
            break;
        }
        return errno;
    }
    thread_local std::unique_ptr<char[]> buffer(new char[kBuffer]);
    for (;;) {
        if (cancel.load(std::memory_order_relaxed)) return ECANCELED;
        const ssize_t n = ::read(sfd, buffer.get(), kBuffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        if (n == 0) return 0;
        ssize_t off = 0;
        while (off < n) {
            const ssize_t w = ::write(tfd, buffer.get() + off, size_t(n - off));
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) return w < 0 ? errno : EIO;
            off += w;
        }
        done(n);
    }
}

// Gives the unnamed file open as fd the name in dirfd; never replaces
// (EEXIST). 0, an errno value, or ENOTSUP when unnamed files cannot be
// named in this process (no privilege to link by descriptor and no /proc).
int LinkUnnamed(int fd, int dirfd, const QByteArray &name)
{
    // How linking works here, found out once: 0 by the descriptor, 1
    // through /proc, 2 not at all.
    static std::atomic_int way{0};
    const auto gone = [dirfd] {
        struct stat st;
        return ::fstat(dirfd, &st) == 0 && st.st_nlink == 0;
    };
    if (way.load(std::memory_order_relaxed) == 0) {
        if (::linkat(fd, "", dirfd, name.constData(), AT_EMPTY_PATH) == 0) return 0;
        if ((errno != ENOENT && errno != EPERM) || gone()) return errno;
        way = 1;
    }
    if (way.load(std::memory_order_relaxed) == 1) {
        char proc[40];
        std::snprintf(proc, sizeof proc, "/proc/self/fd/%d", fd);
        if (::linkat(AT_FDCWD, proc, dirfd, name.constData(), AT_SYMLINK_FOLLOW) == 0) return 0;
        if (errno != ENOENT || gone()) return errno;
        way = 2;
    }
    return ENOTSUP;
}

} // namespace

TCopyJob::TOutcome TCopyJob::CopyRegular(const PDir &sdir, const QByteArray &sname, const QByteArray &spath,
                                         const PDir &ddir, const QByteArray &dname, const QByteArray &dpath,
                                         bool replace)
{
    static thread_local bool tryClone = true;
    for (;;) {
        if (Cancelled()) return ocCancelled;
        int err = 0;
        QString what;
        struct stat st;
        // Not blocking: a FIFO put where the file was must not hold the copy.
        TFd sfd(::openat(sdir->fd, sname.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
        if (sfd.fd < 0 && errno == ELOOP) {
            // A symbolic link now, where the folder listed a file.
            return CopyChanged(sdir, sname, spath, ddir, dname, dpath, replace);
        }
        if (sfd.fd < 0 || ::fstat(sfd.fd, &st) != 0) {
            err = errno;
            what = QStringLiteral("'%1' を開けません。");
            if (::fstatat(sdir->fd, sname.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0) st.st_size = 0;
        } else if (!S_ISREG(st.st_mode)) {
            sfd.reset();
            return CopyChanged(sdir, sname, spath, ddir, dname, dpath, replace);
        }
        // An overwrite goes under a temporary name that then replaces the
        // old file in one step; anything else is written as an unnamed
        // file where the file system has them.
        if (!err && st.st_nlink > 1 && !replace) {
            // Another name of a file this job has copied: linked again,
            // like the source.
            QByteArray first;
            {
                std::lock_guard lock(FListLock);
                first = FLinked.value({st.st_dev, st.st_ino});
            }
            if (!first.isEmpty()
                && ::linkat(AT_FDCWD, first.constData(), ddir->fd, dname.constData(), 0) == 0) {
                Created(spath, dpath, *ddir, false);
                AddDone(1, st.st_size);
                return ocDone;
            }
        }
        const bool unnamed = !replace && FUnnamedFiles.load(std::memory_order_relaxed);
        QByteArray temp;
        TFd tfd;
        if (!err && unnamed) {
            tfd.reset(::openat(ddir->fd, ".", O_WRONLY | O_TMPFILE | O_CLOEXEC, CreationMode(st)));
            if (tfd.fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
                FUnnamedFiles = false;
                continue;
            }
        } else if (!err) {
            temp = NewTempName();
            tfd.reset(::openat(ddir->fd, temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, CreationMode(st)));
        }
        if (!err && tfd.fd < 0) {
            err = errno;
            what = QStringLiteral("'%1' を作成できません。");
        }
        qint64 written = 0;
        if (!err) {
            // Holes are kept where they make a difference (a quarter of the
            // file at least).
            const bool sparse = st.st_size > (1 << 20) && qint64(st.st_blocks) * 512 < st.st_size - st.st_size / 4;
            err = CopyData(
                sfd.fd, tfd.fd, st.st_size, sparse, FCancelFlag(),
                [&](qint64 n) {
                    written += n;
                    AddDone(0, n);
                },
                tryClone);
            if (err) what = QStringLiteral("'%1' をコピーできません。");
        }
        if (!err) {
            struct stat meta = st;
            meta.st_mode = (st.st_mode & ~mode_t(07777)) | CopyAttributes(sfd.fd, tfd.fd, st.st_mode & 07777);
            ApplyOwnerAndMode(tfd.fd, meta, CreationMode(st));
            ApplyTimes(tfd.fd, st);
            if (unnamed) {
                err = LinkUnnamed(tfd.fd, ddir->fd, dname);
                if (err == ENOTSUP) {
                    // Unnamed files cannot be given a name here: write it again under a temporary one.
                    FUnnamedFiles = false;
                    AddDone(0, -written);
                    continue;
                }
                if (!err && ::close(tfd.release()) != 0) {
                    err = errno;
                    ::unlinkat(ddir->fd, dname.constData(), 0);
                    what = QStringLiteral("'%1' を書き込めません。");
                }
            } else if (::close(tfd.release()) != 0) {
                err = errno;
                what = QStringLiteral("'%1' を書き込めません。");
            } else if (replace) {
                if (::renameat(ddir->fd, temp.constData(), ddir->fd, dname.constData()) != 0) err = errno;
            } else {
                err = RenameAtNoReplace(ddir->fd, temp, ddir->fd, dname);
            }
            if (err == EEXIST && !replace) {
                // Taken meanwhile by someone else: ask again.
                tfd.reset();
                if (!temp.isEmpty()) ::unlinkat(ddir->fd, temp.constData(), 0);
                AddDone(0, -written);
                return CopyEntry(sdir, sname, spath, ddir, dname, dpath, false, false);
            }
            if (err && what.isEmpty()) what = QStringLiteral("'%1' を置けません。");
        }
        if (!err) {
            if (st.st_nlink > 1) {
                std::lock_guard lock(FListLock);
                if (!FLinked.contains({st.st_dev, st.st_ino})) FLinked.insert({st.st_dev, st.st_ino}, dpath);
            }
            Created(spath, dpath, *ddir, false);
            AddDone(1, 0);
            return ocDone;
        }
        tfd.reset();
        if (!temp.isEmpty()) ::unlinkat(ddir->fd, temp.constData(), 0);
        AddDone(0, -written);
        if (err == ECANCELED) return ocCancelled;
        const TErrorChoice c = AskError(err == ENOENT && what.startsWith(u"'%1' を開") ? spath : dpath, err, what);
        if (c == ecSkip) {
            AddDone(1, st.st_size);
            return ocSkipped;
        }
        if (c == ecCancel) return ocCancelled;
    }
}

TCopyJob::TOutcome TCopyJob::CopySpecial(const PDir &sdirRef, const QByteArray &sname, const QByteArray &spath,
                                         const struct stat &st, const PDir &ddirRef, const QByteArray &dname,
                                         const QByteArray &dpath, bool replace)
{
    const int sdir = sdirRef->fd, ddir = ddirRef->fd;
    for (;;) {
        if (Cancelled()) return ocCancelled;
        const QByteArray temp = NewTempName();
        int err = 0;
        if (S_ISLNK(st.st_mode)) {
            QByteArray target(qMax<qsizetype>(st.st_size, 0) + 1, '\0');
            const ssize_t n = ::readlinkat(sdir, sname.constData(), target.data(), size_t(target.size()));
            if (n < 0) err = errno;
            else if (::symlinkat(target.left(n).constData(), ddir, temp.constData()) != 0) err = errno;
            if (!err) ApplyAt(ddir, temp, st, false);
        } else {
            const int r = S_ISFIFO(st.st_mode) ? ::mkfifoat(ddir, temp.constData(), st.st_mode & 07777)
                                               : ::mknodat(ddir, temp.constData(), st.st_mode, st.st_rdev);
            if (r != 0) err = errno;
            else ApplyAt(ddir, temp, st, true);
        }
        if (!err) {
            err = replace ? (::renameat(ddir, temp.constData(), ddir, dname.constData()) == 0 ? 0 : errno)
                          : RenameAtNoReplace(ddir, temp, ddir, dname);
            if (err) ::unlinkat(ddir, temp.constData(), 0);
        }
        if (!err) {
            Created(spath, dpath, *ddirRef, false);
            AddDone(1, 0);
            return ocDone;
        }
        const TErrorChoice c = AskError(spath, err, QStringLiteral("'%1' をコピーできません。"));
        if (c == ecSkip) {
            AddDone(1, 0);
            return ocSkipped;
        }
        if (c == ecCancel) return ocCancelled;
    }
}

// One folder of the walk: its source and target open (or closed, deep in
// a tree), its names and how far the walk got.
struct TCopyJob::TFrame
{
    PDir source, target;
    dev_t sdev = 0, ddev = 0;
    ino_t sino = 0, dino = 0;
    QByteArray spath, dpath;
    QList<QByteArray> names;
    QList<unsigned char> types;
    qsizetype next = 0;
    bool merge = false;
    bool reopened = false;
    struct stat meta
    {};
    TOutcome result = ocDone;
};

TCopyJob::TOutcome TCopyJob::EnterDirectory(const PDir &sdir, const QByteArray &sname, const QByteArray &spath,
                                            const struct stat &st, const PDir &ddir, const QByteArray &dname,
                                            const QByteArray &dpath, bool merge, TFrame &frame)
{
    if (FMadeDirs.contains({st.st_dev, st.st_ino})) {
        // A folder this job made, reached again (a mount of the target inside the source).
        AddDone(1, 0);
        return OutcomeOf(Refuse(spath, QStringLiteral("フォルダ '%1' をコピーできません。コピー先のフォルダは、コピー元のフォルダ自身か"
                                            "そのサブフォルダです。")));
    }
    PDir target = std::make_shared<TDirRef>(-1);
    if (Cancelled()) return ocCancelled;
    if (const TErrorChoice c = Retrying(dpath, QStringLiteral("フォルダ '%1' を作成できません。"),
                                        [&] {
                                            if (!merge && ::mkdirat(ddir->fd, dname.constData(), kNewDirMode) != 0)
                                                return errno;
                                            return ErrnoUnless((target->fd = OpenDir(ddir->fd, dname)) >= 0);
                                        });
        c != ecDone)
        return OutcomeOf(c);
    struct stat tst;
    if (::fstat(target->fd, &tst) != 0) tst = {};
    if (!merge) {
        FMadeDirs.insert({tst.st_dev, tst.st_ino});
        target->made = true;
        Created(spath, dpath, *ddir, true);
    } else {
        CleanLeftoversOnce(target->fd, dpath);
        if (ddir->top && !FMove) AddResult(dpath);
    }

    PDir source = std::make_shared<TDirRef>(-1);
    if (const TErrorChoice c = Retrying(spath, QStringLiteral("フォルダ '%1' を読み取れません。"),
                                        [&] {
                                            if (source->fd >= 0) ::close(source->fd);
                                            source->fd = OpenDir(sdir->fd, sname);
                                            frame.names.clear();
                                            frame.types.clear();
                                            return ErrnoUnless(source->fd >= 0
                                                               && ListNames(source->fd, frame.names, &frame.types));
                                        });
        c != ecDone) {
        // A folder made for a source that cannot be read goes again.
        if (!merge) {
            target.reset();
            if (::unlinkat(ddir->fd, dname.constData(), AT_REMOVEDIR) == 0) Forget(dpath);
        }
        return OutcomeOf(c);
    }
    // The folder's own mode and times go on last (when the last copy in it
    // lets go), so that the entries written do not change them; a merge
    // gives the folder the source's mode and times too.
    target->meta = st;
    if (!merge) {
        target->meta.st_mode =
            (st.st_mode & ~mode_t(07777)) | CopyAttributes(source->fd, target->fd, st.st_mode & 07777);
    }
    target->applyMeta = true;
    frame.meta = target->meta;
    frame.source = std::move(source);
    frame.target = std::move(target);
    frame.sdev = st.st_dev;
    frame.sino = st.st_ino;
    frame.ddev = tst.st_dev;
    frame.dino = tst.st_ino;
    frame.spath = spath;
    frame.dpath = dpath;
    frame.merge = merge;
    return ocDone;
}

TCopyJob::TOutcome TCopyJob::CopyDirectory(const PDir &sdir, const QByteArray &sname, const QByteArray &spath,
                                           const struct stat &st, const PDir &ddir, const QByteArray &dname,
                                           const QByteArray &dpath, bool merge)
{
    // The tree is walked with a stack of its own (a tree may be far deeper
    // than a thread's stack allows), keeping at most kOpenFrames folders
    // open.
    std::vector<TFrame> stack;
    {
        TFrame first;
        const TOutcome o = EnterDirectory(sdir, sname, spath, st, ddir, dname, dpath, merge, first);
        if (o != ocDone) return o;
        stack.push_back(std::move(first));
    }
    for (;;) {
        TFrame &top = stack.back();
        if (top.next < top.names.size()) {
            // In a folder made just now nothing can be in the way (and
            // should something appear meanwhile, the final link or rename
            // still refuses it).
            const qsizetype i = top.next++;
            const QByteArray &name = top.names[i];
            TDescend down;
            const QByteArray childSource = JoinPath(top.spath, name), childTarget = JoinPath(top.dpath, name);
            TOutcome o = CopyEntry(top.source, name, childSource, top.target, name, childTarget, false, false,
                                   !top.merge, top.types[i], &down);
            if (o == ocDescend) {
                TFrame child;
                o = EnterDirectory(top.source, name, childSource, down.st, top.target, down.dname, down.dpath,
                                   down.merge, child);
                if (o == ocDone) {
                    stack.push_back(std::move(child));
                    if (stack.size() > kOpenFrames) {
                        // Deep: the folder kOpenFrames up lets go of its descriptors.
                        TFrame &far = stack[stack.size() - 1 - kOpenFrames];
                        if (far.target) far.target->applyMeta = false;
                        far.source.reset();
                        far.target.reset();
                    }
                    continue;
                }
            }
            if (o == ocCancelled) return ocCancelled;
            if (o == ocSkipped) top.result = ocSkipped;
            continue;
        }
        // The folder is walked.
        FlushCopies();
        if (top.reopened) {
            // Copies still writing through its earlier descriptor must end
            // before the folder's times go on.
            WaitForCopies();
        }
        if (FMove) {
            std::lock_guard lock(FListLock);
            FCopiedLeaves.append({top.spath, true});
        }
        AddDone(1, 0);
        const TOutcome result = top.result;
        if (stack.size() == 1) return result;
        TFrame &parent = stack[stack.size() - 2];
        if (!parent.source) {
            const int s = OpenParentChecked(top.source->fd, parent.sdev, parent.sino);
            const int d = OpenParentChecked(top.target->fd, parent.ddev, parent.dino);
            if (s < 0 || d < 0) {
                if (s >= 0) ::close(s);
                if (d >= 0) ::close(d);
                stack.pop_back();
                return OutcomeOf(Refuse(parent.spath, QStringLiteral("フォルダ '%1' はコピー中に移動されたため、コピーを続けられません。")));
            }
            parent.source = std::make_shared<TDirRef>(s);
            parent.target = std::make_shared<TDirRef>(d);
            parent.target->meta = parent.meta;
            parent.target->applyMeta = true;
            parent.target->made = !parent.merge;
            parent.reopened = true;
        }
        stack.pop_back();
        if (result == ocSkipped) stack.back().result = ocSkipped;
    }
}

void TCopyJob::Submit(TCopyTask task)
{
    if (t_onPool || !FPool) {
        RunTask(task);
        return;
    }
    // Handed over in batches: one wake-up of a pool thread per batch.
    FBatch.push_back(std::move(task));
    if (FBatch.size() >= 16) FlushCopies();
}

void TCopyJob::RunTask(TCopyTask &task)
{
    if (!Cancelled()) CopyRegular(task.sdir, task.sname, task.spath, task.ddir, task.dname, task.dpath, task.replace);
    // Lets go of the folders now: the last applies their times.
    task.sdir.reset();
    task.ddir.reset();
}

void TCopyJob::FlushCopies()
{
    // The batch belongs to the walking thread; a pool thread that waited
    // for a slot here would hold its own slot while waiting.
    if (t_onPool || FBatch.empty()) return;
    FSlots.acquire();
    FPool->start([this, batch = std::move(FBatch)]() mutable {
        t_onPool = true;
        for (TCopyTask &task : batch) RunTask(task);
        t_onPool = false;
        FSlots.release();
    });
    FBatch.clear();
}

void TCopyJob::WaitForCopies()
{
    if (!FPool) return;
    FlushCopies();
    FPool->waitForDone();
}

TCopyJob::TOutcome TCopyJob::MoveEntry(const QByteArray &spath, const QByteArray &dpathIn, bool topLevel)
{
    QByteArray dpath = dpathIn;
    struct stat st;
    if (const TErrorChoice c = Retrying(spath, QStringLiteral("'%1' を読み取れません。"),
                                        [&] { return ErrnoUnless(::lstat(spath.constData(), &st) == 0); });
        c != ecDone)
        return OutcomeOf(c);
    SetCurrent(spath);
    bool replace = false;
    for (;;) {
        if (Cancelled()) return ocCancelled;
        int err = replace ? (::rename(spath.constData(), dpath.constData()) == 0 ? 0 : errno)
                          : RenameAtNoReplace(AT_FDCWD, spath, AT_FDCWD, dpath);
        if (!err) {
            FUndo.pairs.append({spath, dpath});
            if (topLevel) AddResult(dpath);
            AddDone(1, 0);
            return ocDone;
        }
        if (err == EEXIST) {
            struct stat dst;
            if (::lstat(dpath.constData(), &dst) != 0) continue;
            if (dst.st_dev == st.st_dev && dst.st_ino == st.st_ino) return ocDone; // already there
            QByteArray other;
            switch (ResolveConflict(spath, st, dpath, dst, &other)) {
            case cfReplace: replace = true; continue;
            case cfNewName: dpath = other; continue;
            case cfCancel: return ocCancelled;
            case cfSkip: AddDone(1, 0); return ocSkipped;
            case cfMerge: {
                QList<QByteArray> names;
                TFd dir(OpenDir(AT_FDCWD, spath));
                if (dir.fd < 0 || !ListNames(dir.fd, names)) {
                    const TErrorChoice c = AskError(spath, errno, QStringLiteral("フォルダ '%1' を読み取れません。"));
                    if (c == ecRetry) continue;
                    return c == ecSkip ? ocSkipped : ocCancelled;
                }
                TOutcome result = ocDone;
                for (const QByteArray &name : names) {
                    const TOutcome o = MoveEntry(JoinPath(spath, name), JoinPath(dpath, name), false);
                    if (o == ocCancelled) return ocCancelled;
                    if (o == ocSkipped) result = ocSkipped;
                }
                // The folder stays when something inside was skipped; undo
                // makes it again when it went.
                if (::rmdir(spath.constData()) == 0) FUndo.removedFolders.append({spath, quint32(st.st_mode & 07777)});
                if (topLevel) AddResult(dpath);
                return result;
            }
            }
        }
        if (err == EXDEV) break;
        const TErrorChoice c = AskError(spath, err, QStringLiteral("'%1' を移動できません。"));
        if (c == ecSkip) return ocSkipped;
        if (c == ecCancel) return ocCancelled;
    }

    // Across file systems: copy the whole item, then take the source away.
    PDir sdir = std::make_shared<TDirRef>(OpenDir(AT_FDCWD, ParentOf(spath)));
    PDir ddir = std::make_shared<TDirRef>(OpenDir(AT_FDCWD, ParentOf(dpath)));
    if (sdir->fd < 0 || ddir->fd < 0) {
        const TErrorChoice c = AskError(sdir->fd < 0 ? ParentOf(spath) : ParentOf(dpath), errno,
                                        QStringLiteral("フォルダ '%1' を開けません。"));
        return c == ecCancel ? ocCancelled : ocSkipped;
    }
    CleanLeftoversOnce(ddir->fd, ParentOf(dpath));
    const qsizetype created = FCreated.size(), leaves = FCopiedLeaves.size();
    TOutcome o = CopyEntry(sdir, NameOf(spath), spath, ddir, NameOf(dpath), dpath, replace, false);
    sdir.reset();
    ddir.reset();
    WaitForCopies();
    if (Cancelled()) o = ocCancelled;
    if (o == ocCancelled) {
        // The source stays whole; what was written for it goes.
        RemoveCreated(created);
        FCopiedLeaves.resize(leaves);
        return ocCancelled;
    }
    DeleteMovedSources(leaves);
    // Only what was moved is recorded: a skipped item moved nothing (the
    // entry at its target is somebody else's).
    if (FCreated.size() > created) {
        const QByteArray final = FCreated[created].path;
        FUndo.pairs.append({spath, final});
        if (topLevel) AddResult(final);
    }
    return o;
}

void TCopyJob::RemoveCreated(qsizetype from)
{
    for (qsizetype i = FCreated.size() - 1; i >= from; --i) {
        const TCreated &c = FCreated[i];
        ::unlinkat(AT_FDCWD, c.path.constData(), c.dir ? AT_REMOVEDIR : 0);
    }
    FCreated.resize(from);
}

void TCopyJob::DeleteMovedSources(qsizetype from)
{
    // Files first, then the folders, inner before outer (the walk recorded
    // them in that order); a folder that still holds a skipped entry stays.
    QList<TCreated> order;
    for (qsizetype i = from; i < FCopiedLeaves.size(); ++i)
        if (!FCopiedLeaves[i].dir) order.append(FCopiedLeaves[i]);
    for (qsizetype i = from; i < FCopiedLeaves.size(); ++i)
        if (FCopiedLeaves[i].dir) order.append(FCopiedLeaves[i]);
    for (const TCreated &c : order) {
        Retrying(c.path, QStringLiteral("移動元の '%1' を削除できません。"), [&] {
            if (::unlinkat(AT_FDCWD, c.path.constData(), c.dir ? AT_REMOVEDIR : 0) == 0) return 0;
            if (errno == ENOENT || (c.dir && (errno == ENOTEMPTY || errno == EEXIST))) return 0;
            return errno;
        });
    }
    FCopiedLeaves.resize(from);
}

void TCopyJob::CleanLeftoversOnce(int dirfd, const QByteArray &dirPath)
{
    if (FCleaned.contains(dirPath)) return;
    FCleaned.append(dirPath);
    QList<QByteArray> names;
    if (!ListNames(dirfd, names)) return;
    for (const QByteArray &name : names) {
        if (!IsFileJobTempName(name)) continue;
        const qint64 pid = name.mid(9, name.indexOf('-', 9) - 9).toLongLong();
        if (pid == ::getpid() || ProcessRuns(pid)) continue; // still being written
        ::unlinkat(dirfd, name.constData(), 0);
    }
}

