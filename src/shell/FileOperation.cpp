/*
 * Runs the shell's file jobs (copy, move, delete, trash, restore and symbolic link) and keeps the
 * single process-wide undo record. Each job goes through RunBody, either on its own QThread via
 * Start or on the caller's thread via Run: Measure, then Execute, then the undo record, then the
 * finished signal. Error and conflict questions go through Ask, which either calls a handler or
 * emits questionAsked and blocks until Answer or Cancel. A copy walks folders on the job thread
 * and hands regular files in batches to a small thread pool; folder descriptors are shared through
 * PDir, so whichever holder lets go last applies the folder's owner, mode and times. A move
 * renames where it can, and across file systems it copies and then deletes the sources.
 */
#include "shell/FileOperation.h"

#include "shell/ShellNamespace.h"
#include "shell/Trash.h"
#include "util/PathText.h"

#include <QMetaMethod>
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
#include <thread>
#include <unistd.h>

namespace {

// Everything after the last slash, or the whole path when there is none (lastIndexOf gives -1, so
// mid(0)); "/a/b" gives "b", while "/a/" would give an empty name, which is why TCopyJob's
// constructor drops a trailing slash first.
QByteArray NameOf(const QByteArray &path)
{
    return path.mid(path.lastIndexOf('/') + 1);
}

// The path as it is shown to the user inside question messages, through DecodeFileName.
QString Shown(const QByteArray &path)
{
    return DecodeFileName(path);
}

// A file descriptor closed when it goes out of scope.
struct TFd
{
    // -1 means nothing is held; reset closes the descriptor it had before taking the new one.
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
    // Hands ownership back, so the destructor no longer closes it; used where the result of an
    // explicit close must be checked.
    int release()
    {
        const int f = fd;
        fd = -1;
        return f;
    }
};

} // namespace

// An open folder shared by the walk and the copies running in it. The last
// one to let go applies the folder's own owner, mode and times, after every
// entry is in.
struct TDirRef
{
    // Starts at -1 and is filled in by the opener, which lets a retry loop reopen into the same
    // shared object; the destructor closes it.
    int fd = -1;
    // Set only for folders the copy made itself, never for merged or parent folders; meta then
    // holds the source folder's stat.
    bool applyMeta = false;
    struct stat meta
    {};
    explicit TDirRef(int f) : fd(f) {}
    TDirRef(const TDirRef &) = delete;
    TDirRef &operator=(const TDirRef &) = delete;
    ~TDirRef();
};
using PDir = std::shared_ptr<TDirRef>;

namespace {

// O_NOFOLLOW makes a symbolic link at name fail with ELOOP instead of being entered, so a walk
// cannot leave the tree through a link; O_DIRECTORY makes a non-folder fail.
int OpenDir(int dirfd, const QByteArray &name)
{
    return ::openat(dirfd, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

// The names in an open directory (without "." and ".."); false on a read
// error. types (when given) gets the kind the directory tells for each name
// (DT_REG, DT_DIR, ...; DT_UNKNOWN where the file system does not say).
bool ListNames(int dirfd, QList<QByteArray> &names, QList<unsigned char> *types = nullptr)
{
    // Opens "." again so that the DIR stream owns its own descriptor: closedir then closes only
    // that copy, and the caller's dirfd stays open and usable afterwards.
    const int fd = ::openat(dirfd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    DIR *d = ::fdopendir(fd);
    if (!d) {
        ::close(fd);
        return false;
    }
    // readdir returns null both at the end and on an error; clearing errno first lets a non-zero
    // value afterwards tell the two apart.
    errno = 0;
    while (dirent *e = ::readdir(d)) {
        const char *n = e->d_name;
        if (n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0))) continue;
        names.append(QByteArray(n));
        if (types) types->append(e->d_type);
    }
    const bool ok = errno == 0;
    ::closedir(d);
    return ok;
}

// Counts without following links: any non-folder counts as one file and only regular files add
// bytes. A folder counts itself and reports progress before its contents. Entries that cannot be
// stat'ed, and folders that cannot be opened or listed, are left out silently. For example, a
// folder holding two 10-byte files and a link gives folders 1, files 3, bytes 20. The stop flag is
// checked at every entry.
void MeasureAt(int dirfd, const QByteArray &name, TTreeSize &size, const std::atomic_bool *stop,
               const std::function<void(const TTreeSize &)> &progress)
{
    if (stop && stop->load(std::memory_order_relaxed)) return;
    struct stat st;
    if (::fstatat(dirfd, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0) return;
    if (!S_ISDIR(st.st_mode)) {
        ++size.files;
        if (S_ISREG(st.st_mode)) size.bytes += st.st_size;
        return;
    }
    ++size.folders;
    if (progress) progress(size);
    TFd fd(OpenDir(dirfd, name));
    QList<QByteArray> names;
    if (fd.fd < 0 || !ListNames(fd.fd, names)) return;
    for (const QByteArray &n : names) MeasureAt(fd.fd, n, size, stop, progress);
}

// Adds files plus folders to items and the byte sum to bytes without stopping or progress; the
// copy uses it to credit a skipped item as done.
void MeasureTree(int dirfd, const QByteArray &name, qint64 &items, qint64 &bytes)
{
    TTreeSize size;
    MeasureAt(dirfd, name, size, nullptr, {});
    items += size.files + size.folders;
    bytes += size.bytes;
}

// Shared by every job and pool thread; the atomic increment gives each temporary name in the
// process its own number.
std::atomic<quint64> g_tempCounter{0};

// Process facts asked once: the temporary names carry the process id, and
// owner and mode changes are left out where creation already got them right.
struct TProcessFacts
{
    // Computed once, on the first call to Facts.
    QByteArray pid = QByteArray::number(::getpid());
    uid_t uid = ::geteuid();
    gid_t gid = ::getegid();
    mode_t umask = ReadUmask();
    // umask can only be read through the umask call by setting it, which would change it for the
    // other threads for a moment, so it is parsed from /proc instead.
    static mode_t ReadUmask()
    {
        const int fd = ::open("/proc/self/status", O_RDONLY | O_CLOEXEC);
        // With 07777 as the umask, createdWith & ~umask is 0 in ApplyOwnerAndMode, so any non-zero
        // wanted mode differs and fchmod always runs.
        if (fd < 0) return 07777; // unknown: always set the mode
        char buf[4096];
        const ssize_t n = ::read(fd, buf, sizeof buf - 1);
        ::close(fd);
        const QByteArray text(buf, n > 0 ? n : 0);
        const qsizetype at = text.indexOf("\nUmask:");
        if (at < 0) return 07777;
        bool ok = false;
        // at + 7 skips the seven characters of "\nUmask:"; the rest of that line, for example
        // "\t0022", is trimmed and read as octal, giving 022.
        const mode_t m = mode_t(text.mid(at + 7, text.indexOf('\n', at + 1) - at - 7).trimmed().toUInt(&ok, 8));
        return ok ? m : 07777;
    }
};
const TProcessFacts &Facts()
{
    // A function-local static is built once, on the first call, and C++ makes that initialisation
    // thread-safe.
    static const TProcessFacts facts;
    return facts;
}

QByteArray NewTempName()
{
    // The name is the fixed prefix, then pid-counter, then ".part"; for pid 4242 and the third
    // name this gives the prefix followed by "4242-3.part". IsFileJobTempName accepts exactly this
    // form, and CleanLeftoversOnce reads the pid back out of it.
    return ".brellin-" + Facts().pid + '-' + QByteArray::number(++g_tempCounter) + ".part";
}

// New folders stay private until their contents are in.
constexpr mode_t kNewDirMode = 0700;

// When the source's owner and group equal the process's effective ids, a newly created entry
// already has them, so chown is skipped.
bool OwnedAsWe(const struct stat &st)
{
    return st.st_uid == Facts().uid && st.st_gid == Facts().gid;
}

// The mode a new file gets at creation from st (the umask applies).
mode_t CreationMode(const struct stat &st)
{
    // Only the permission bits; set-id and sticky bits cannot be given at creation and are added
    // later by ApplyOwnerAndMode.
    return st.st_mode & 0777;
}

// The owner and mode of st on an entry created with the mode createdWith
// (owner only where allowed; the mode after the owner, since chown clears
// set-id bits; no call when creation already gave the right mode).
void ApplyOwnerAndMode(int fd, const struct stat &st, mode_t createdWith)
{
    // When the full chown is not allowed, uid -1 keeps the owner and sets only the group, which
    // can still succeed for a group the process belongs to.
    const bool chown = !OwnedAsWe(st);
    if (chown && ::fchown(fd, st.st_uid, st.st_gid) != 0) (void)::fchown(fd, uid_t(-1), st.st_gid);
    const mode_t wanted = st.st_mode & 07777;
    // Example: source 0644 with umask 022 is created 0644 & ~022 = 0644, which already matches, so
    // no call; source 0666 is created 0644, so fchmod sets 0666. After any chown the mode is
    // always set again.
    if (chown || wanted != (createdWith & ~Facts().umask)) ::fchmod(fd, wanted);
}

// Only the access and modification times can be set, to the nanosecond; the status-change time is
// the kernel's.
void ApplyTimes(int fd, const struct stat &st)
{
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    ::futimens(fd, times);
}

// The same at a name (symbolic links and special files: no fd to hold).
void ApplyAt(int dirfd, const QByteArray &name, const struct stat &st, bool mode)
{
    // Changes a link itself rather than its target; mode is false for symbolic links, whose own
    // mode cannot be changed.
    if (!OwnedAsWe(st)) (void)::fchownat(dirfd, name.constData(), st.st_uid, st.st_gid, AT_SYMLINK_NOFOLLOW);
    if (mode) ::fchmodat(dirfd, name.constData(), st.st_mode & 07777, 0);
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    ::utimensat(dirfd, name.constData(), times, AT_SYMLINK_NOFOLLOW);
}

} // namespace

// Runs when the last PDir reference goes, whether that is held by the walk or by a pool task, so
// no entry written afterwards can change the folder's times. Example: a folder created 0700 under
// umask 022 stays 0700, which differs from a wanted 0755, so chmod runs.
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
    // kill with a pid of 0 or below addresses process groups, so such values, and values above the
    // accepted bound, count as not running.
    if (pid <= 0 || pid > 0x3fffffff) return false;
    // Signal 0 only checks whether the process exists; EPERM means it exists but belongs to
    // someone else.
    return ::kill(pid_t(pid), 0) == 0 || errno == EPERM;
}

// Both are directories and b lies inside a (or is a).
bool IsSameOrInside(const QByteArray &a, const QByteArray &b)
{
    char ra[PATH_MAX], rb[PATH_MAX];
    if (!::realpath(a.constData(), ra) || !::realpath(b.constData(), rb)) return false;
    const QByteArray x(ra), y(rb);
    return y == x || y.startsWith(x == "/" ? x : x + '/');
}

QString KindText(bool dir)
{
    // The word for a folder or a file in the conflict message, chosen by the target's kind.
    return dir ? QStringLiteral("フォルダ") : QStringLiteral("ファイル");
}

} // namespace

// ---- shared primitives ----------------------------------------------------

void MeasureTreeSize(const QByteArray &path, TTreeSize &size, const std::atomic_bool *stop,
                     const std::function<void(const TTreeSize &)> &progress)
{
    // Relative paths resolve against the current directory through AT_FDCWD.
    MeasureAt(AT_FDCWD, path, size, stop, progress);
}

// Returns the first free name with " (n)" before the extension, starting at n = 2, so "report.txt"
// becomes "report (2).txt", then "report (3).txt". Folders are not split at a dot, and dot > 0
// keeps a name like ".config" whole. The stem is cut so that stem plus suffix stays within 255
// bytes. A candidate is taken only when fstatat fails with ENOENT; any other result moves on to
// the next number.
QByteArray KeepBothName(int dirfd, const QByteArray &name)
{
    struct stat st;
    bool splitExt = true;
    if (::fstatat(dirfd, name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode)) splitExt = false;
    const qsizetype dot = splitExt ? name.lastIndexOf('.') : -1;
    const QByteArray stem = dot > 0 ? name.left(dot) : name;
    const QByteArray ext = dot > 0 ? name.mid(dot) : QByteArray();
    for (int n = 2;; ++n) {
        const QByteArray suffix = " (" + QByteArray::number(n) + ')' + ext;
        const QByteArray candidate = stem.left(qMax<qsizetype>(1, 255 - suffix.size())) + suffix;
        if (::fstatat(dirfd, candidate.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT) return candidate;
    }
}

bool IsFileJobTempName(const QByteArray &name)
{
    if (!name.startsWith(".brellin-") || !name.endsWith(".part")) return false;
    // 9 and 5 are the lengths of the fixed prefix and of ".part"; what lies between must split
    // into exactly two numbers, for example "4242" and "3".
    const QList<QByteArray> parts = name.mid(9, name.size() - 9 - 5).split('-');
    if (parts.size() != 2) return false;
    bool a = false, b = false;
    parts[0].toLongLong(&a);
    parts[1].toULongLong(&b);
    return a && b;
}

// Gives user messages for common errno values and falls back to strerror in the local 8-bit
// encoding. EXDEV gets the trash message because TTrashJob treats EXDEV from TrashPath as "no
// trash on this device".
QString FileErrorText(int error)
{
    switch (error) {
    case EACCES:
    case EPERM: return QStringLiteral("アクセスが拒否されました。");
    case ENOSPC:
    case EDQUOT: return QStringLiteral("ディスクの空き領域が不足しています。");
    case ENAMETOOLONG: return QStringLiteral("ファイル名が長すぎます。");
    case ENOENT: return QStringLiteral("ファイルまたはフォルダが見つかりません。");
    case EROFS: return QStringLiteral("書き込みが禁止されたファイル システムです。");
    case EEXIST: return QStringLiteral("同じ名前の項目が既にあります。");
    case ENOTEMPTY: return QStringLiteral("フォルダが空ではありません。");
    case EBUSY: return QStringLiteral("ファイルは使用中です。");
    case EIO: return QStringLiteral("入出力エラーが発生しました。");
    case EXDEV: return QStringLiteral("この場所にはごみ箱がありません。");
    default: return QString::fromLocal8Bit(::strerror(error));
    }
}

// ---- the job base --------------------------------------------------------------

TFileJob::TFileJob(QObject *parent) : QObject(parent)
{
    // Runs once per process, the first time any job is constructed; the registration lets
    // TFileQuestion and TFileAnswer travel through queued signal connections between threads.
    static const int registered = [] {
        qRegisterMetaType<TFileQuestion>();
        qRegisterMetaType<TFileAnswer>();
        return 0;
    }();
    Q_UNUSED(registered);
}

TFileJob::~TFileJob()
{
    // Cancel also wakes an Ask that is blocked waiting for an answer, so the wait cannot hang; the
    // thread must finish before the object it runs on goes away.
    if (FThread) {
        Cancel();
        FThread->wait();
        delete FThread;
    }
}

void TFileJob::Start()
{
    // Starts only once: a second call, or a job already run through Run, does nothing.
    if (FThread || FState.load() != TFileJobState::jsIdle) return;
    FThread = QThread::create([this] { RunBody(); });
    FThread->setObjectName(QStringLiteral("FileJob"));
    FThread->start();
}

bool TFileJob::Run()
{
    // Runs synchronously on the caller's thread, so questions are answered there too; false when
    // the job has already left the idle state.
    if (FState.load() != TFileJobState::jsIdle) return false;
    RunBody();
    return FSucceeded;
}

bool TFileJob::Wait(unsigned long ms)
{
    // true at once for a job never started on a thread; ULONG_MAX waits forever, and any other
    // value is true only if the thread ends within ms milliseconds.
    return !FThread || FThread->wait(ms == ULONG_MAX ? QDeadlineTimer(QDeadlineTimer::Forever) : QDeadlineTimer(ms));
}

void TFileJob::RunBody()
{
    // Set first, so that Start and Run refuse to start the job a second time.
    FState = TFileJobState::jsRunning;
    if (!Cancelled()) Measure();
    if (!Cancelled()) Execute();
    if (Cancelled()) FSucceeded = false;
    // A cancelled job still records what it did so that the partial work can be undone; restore,
    // link and undo jobs turn FRecordUndo off.
    if (FRecordUndo && FUndo.kind != TUndoKind::ukNone && !FUndo.pairs.isEmpty()) RecordUndo(FUndo);
    FState = Cancelled() ? TFileJobState::jsCancelled : TFileJobState::jsFinished;
    // Emitted on whichever thread ran the body.
    Q_EMIT finished(FSucceeded);
}

void TFileJob::Cancel()
{
    // The flag is set before the lock is taken, so the wait predicate in AskLocked sees it;
    // holding the lock while notifying keeps the wake-up from falling between that predicate's
    // check and the wait.
    FCancel = true;
    std::lock_guard lock(FLock);
    FAnswerReady.notify_all();
}

void TFileJob::Answer(TFileAnswer answer)
{
    // Taken under FLock, which is what the waiter in AskLocked sleeps on; AskLocked clears
    // FAnswered before each question, so an answer left over from an earlier question is not
    // reused.
    std::lock_guard lock(FLock);
    FAnswer = answer;
    FAnswered = true;
    FAnswerReady.notify_all();
}

TFileProgress TFileJob::Progress() const
{
    TFileProgress p;
    // Each counter is read atomically but on its own, so the fields need not match one instant.
    p.itemsDone = FItemsDone.load();
    p.itemsTotal = FItemsTotal.load();
    p.bytesDone = FBytesDone.load();
    p.bytesTotal = FBytesTotal.load();
    p.counting = FCounting.load();
    // Asking for progress is what lets a copy's waiting counter thread start counting (see
    // TCopyJob::Execute).
    ReleaseProgressWaiters();
    std::lock_guard lock(FLock);
    p.current = FCurrent;
    return p;
}

QList<QByteArray> TFileJob::Results() const
{
    std::lock_guard lock(FLock);
    return FResults;
}

void TFileJob::SetCurrent(const QByteArray &path)
{
    std::lock_guard lock(FLock);
    FCurrent = path;
}

void TFileJob::AddResult(const QByteArray &path)
{
    std::lock_guard lock(FLock);
    FResults.append(path);
}

TFileAnswer TFileJob::Ask(TFileQuestion q)
{
    // FAskLock puts the questions of the walk and of the pool threads in a queue, one at a time;
    // AskError holds the same lock and calls AskLocked directly instead of calling Ask.
    std::lock_guard serial(FAskLock);
    return AskLocked(q);
}

TFileAnswer TFileJob::AskLocked(const TFileQuestion &q)
{
    // The answer comes one of three ways: FHandler is called on the job's own thread; otherwise,
    // when questionAsked is connected, the signal is emitted and this thread blocks; with neither,
    // the answer is faSkip. A faCancel from any of them cancels the whole job.
    if (Cancelled()) return TFileAnswer::faCancel;
    TFileAnswer a = TFileAnswer::faSkip;
    FState = TFileJobState::jsWaiting;
    if (FHandler) {
        a = FHandler(q);
    } else if (isSignalConnected(QMetaMethod::fromSignal(&TFileJob::questionAsked))) {
        {
            std::lock_guard lock(FLock);
            // Cleared before emitting, so that an answer given directly inside the emit, through a
            // direct connection, is still seen by the wait below.
            FAnswered = false;
        }
        Q_EMIT questionAsked(q);
        std::unique_lock lock(FLock);
        // The predicate covers spurious wake-ups; a cancel with no answer turns into faCancel.
        FAnswerReady.wait(lock, [this] { return FAnswered || FCancel.load(); });
        a = FAnswered ? FAnswer : TFileAnswer::faCancel;
    }
    FState = TFileJobState::jsRunning;
    if (a == TFileAnswer::faCancel) Cancel();
    return a;
}

TFileJob::TErrorChoice TFileJob::AskError(const QByteArray &path, int error, const QString &what)
{
    std::lock_guard serial(FAskLock);
    if (Cancelled()) return ecCancel;
    if (FSkipAllErrors) {
        MarkFailed();
        return ecSkip;
    }
    TFileQuestion q;
    q.kind = TFileQuestionKind::fqError;
    q.source = path;
    q.error = error;
    // %1 becomes the shown path, and the errno text is added only for a non-zero error;
    // TRestoreJob passes 0 where its message already says why.
    q.message = what.arg(Shown(path)) + (error ? QStringLiteral("\n\n") + FileErrorText(error) : QString());
    switch (AskLocked(q)) {
    case TFileAnswer::faRetry: return ecRetry;
    // Skip-all holds for the rest of the job, so later errors are skipped without asking; every
    // skip or cancel marks the job failed, while a retry does not.
    case TFileAnswer::faSkipAll: FSkipAllErrors = true; [[fallthrough]];
    case TFileAnswer::faSkip: MarkFailed(); return ecSkip;
    default: MarkFailed(); return ecCancel;
    }
}

// ---- copy and move -------------------------------------------------------------

TCopyJob::TCopyJob(const QList<QByteArray> &sources, const QByteArray &targetDir, bool move, QObject *parent)
    : TFileJob(parent), FMove(move), FUndoKind(move ? TUndoKind::ukMove : TUndoKind::ukCopy)
{
    for (const QByteArray &s : sources) {
        // "/a/b/" with target "/t" becomes the pair "/a/b" → "/t/b"; a lone "/" is kept as it is.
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
        // A move to the same device as the target's parent is one rename however big the item is,
        // so it counts as one item with no bytes.
        if (FMove && ::lstat(p.source.constData(), &s) == 0 && ::stat(ParentOf(p.target).constData(), &d) == 0
            && s.st_dev == d.st_dev) {
            AddTotals(1, 0); // a rename
            continue;
        }
        // Added folder by folder, so that the totals grow while counting.
        TTreeSize size, added;
        // Adds only the growth since the last report, so the totals rise during counting without
        // counting anything twice. Example: after {files 0, folders 1, bytes 0} a report of {3, 2,
        // 50} adds 4 items and 50 bytes.
        const auto add = [&](const TTreeSize &now) {
            AddTotals(now.files + now.folders - added.files - added.folders, now.bytes - added.bytes);
            added = now;
        };
        MeasureTreeSize(p.source, size, &stop, add);
        // The final call adds whatever was counted after the last folder's report.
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
    std::atomic_bool stopCounting{false}, counted{false};
    std::thread counter;
    if (FMove) {
        // A move counts on the job thread, using the cancel flag as its stop flag.
        Count(FCancelFlag());
        counted = true;
    } else {
        SetCounting(true);
        counter = std::thread([this, &stopCounting, &counted] {
            // Sleeps until Progress is first called, or until the release below once the copying
            // is over.
            WaitForProgressAsked();
            // counted stays false when the copying ends first and stops the count.
            if (!stopCounting.load()) counted = Count(stopCounting);
            SetCounting(false);
        });
    }
    // Files are copied on a few threads while this one walks the folders:
    // with many small files the disk's per-file work overlaps.
    FPool = std::make_unique<QThreadPool>();
    // Between 2 and 4 pool threads, whatever the machine's core count.
    FPool->setMaxThreadCount(qBound(2, QThread::idealThreadCount(), 4));
    for (const TPair &p : FPairs) {
        if (Cancelled()) break;
        // Only a cancel ends the loop; a skipped item goes on to the next one.
        if (TopLevel(p) == ocCancelled) break;
    }
    // Totals not counted by now are no longer worth counting: the work
    // done is the whole.
    stopCounting = true;
    // Wakes the counter in case nobody asked for progress, so that join cannot block forever.
    ReleaseProgressWaiters();
    if (counter.joinable()) counter.join();
    if (!counted) TotalsFromDone();
    SetCounting(false);
    // Set after every pair of this job is in; RunBody then records FUndo.
    FUndo.kind = FUndoKind;
}

// Handles one top-level item: stat the source with retry, refuse a folder copied into itself, hand
// moves to MoveEntry, then open both parent folders, remove stale temporary files, copy, wait for
// the pool and work out the undo entries.
TCopyJob::TOutcome TCopyJob::TopLevel(const TPair &pair)
{
    const QByteArray &spath = pair.source;
    QByteArray dpath = pair.target;
    SetCurrent(spath);
    struct stat st;
    for (;;) {
        if (::lstat(spath.constData(), &st) == 0) break;
        const TErrorChoice c = AskError(spath, errno, QStringLiteral("'%1' を読み取れません。"));
        if (c == ecSkip) return ocSkipped;
        if (c == ecCancel) return ocCancelled;
    }
    // Copying "/a" to "/a/b/a" resolves the target parent "/a/b" inside "/a", so the copy is
    // refused.
    if (S_ISDIR(st.st_mode) && IsSameOrInside(spath, ParentOf(dpath))) {
        TFileQuestion q;
        q.kind = TFileQuestionKind::fqError;
        q.source = spath;
        q.target = ParentOf(dpath);
        q.canRetry = false;
        q.message =
            (FMove ? QStringLiteral(
                 "フォルダ '%1' を移動できません。移動先のフォルダは、移動元のフォルダ自身かそのサブフォルダです。")
                   : QStringLiteral(
                       "フォルダ '%1' "
                       "をコピーできません。コピー先のフォルダは、コピー元のフォルダ自身かそのサブフォルダです。"))
                .arg(Shown(NameOf(spath)));
        MarkFailed();
        // Asked with Ask rather than AskError, so a skip-all answer given earlier does not hide
        // this question.
        return Ask(q) == TFileAnswer::faCancel ? ocCancelled : ocSkipped;
    }
    if (FMove) return MoveEntry(spath, dpath, true);

    // Parent folders are created without applyMeta, so their own metadata is left alone.
    PDir sdir = std::make_shared<TDirRef>(-1), ddir = std::make_shared<TDirRef>(-1);
    for (;;) {
        sdir->fd = OpenDir(AT_FDCWD, ParentOf(spath));
        if (sdir->fd >= 0) break;
        const TErrorChoice c = AskError(ParentOf(spath), errno, QStringLiteral("フォルダ '%1' を開けません。"));
        if (c != ecRetry) return c == ecSkip ? ocSkipped : ocCancelled;
    }
    for (;;) {
        ddir->fd = OpenDir(AT_FDCWD, ParentOf(dpath));
        if (ddir->fd >= 0) break;
        const TErrorChoice c =
            AskError(ParentOf(dpath), errno, QStringLiteral("コピー先のフォルダ '%1' を開けません。"));
        if (c != ecRetry) return c == ecSkip ? ocSkipped : ocCancelled;
    }
    // Done at most once per folder path in this job.
    CleanLeftoversOnce(ddir->fd, ParentOf(dpath));
    QByteArray dname = NameOf(dpath);
    struct stat dst;
    // The same device and inode means the target name already is the source itself, as when
    // pasting into its own folder; a new name is chosen instead of asking about a conflict.
    if (::fstatat(ddir->fd, dname.constData(), &dst, AT_SYMLINK_NOFOLLOW) == 0 && dst.st_dev == st.st_dev
        && dst.st_ino == st.st_ino) {
        // Copied onto itself (pasted into its own folder): a copy beside it.
        dname = KeepBothName(ddir->fd, dname);
        dpath = JoinPath(ParentOf(dpath), dname);
    }
    // Marks where this item's entries start in FCreated.
    const qsizetype first = FCreated.size();
    TOutcome o = CopyEntry(sdir, NameOf(spath), spath, ddir, dname, dpath, false, false);
    // The walk lets go of its folder references before waiting, so the last pool task to finish
    // applies each folder's metadata.
    sdir.reset();
    ddir.reset();
    // Hands the final partial batch to the pool and waits for every task.
    WaitForCopies();
    if (Cancelled()) o = ocCancelled;
    // The top-most entries this item created are what undo takes away.
    QList<QByteArray> tops;
    // A folder is appended to FCreated before anything inside it, so entries below the previous
    // top are skipped. Example: "/t/a" (folder), "/t/a/x", "/t/a/y" give the single top "/t/a".
    for (qsizetype i = first; i < FCreated.size(); ++i) {
        const QByteArray &p = FCreated[i].path;
        if (!tops.isEmpty() && p.size() > tops.last().size() && p[tops.last().size()] == '/'
            && p.startsWith(tops.last()))
            continue;
        tops.append(p);
    }
    for (const QByteArray &p : tops) FUndo.pairs.append({spath, p});
    if (!tops.isEmpty()) AddResult(tops.first());
    return o;
}

// An "all" answer is stored and reused without asking for every later conflict in this job, while
// a plain answer applies only to this one (the goto skips storing it). Overwrite of a folder by a
// folder means merge, a folder against a file is an error, keep-both picks a new name, and
// anything else is skip.
TCopyJob::TConflict TCopyJob::ResolveConflict(const QByteArray &spath, const struct stat &sst, const QByteArray &dpath,
                                              const struct stat &dst, QByteArray *newTarget)
{
    const bool sdir = S_ISDIR(sst.st_mode), ddir = S_ISDIR(dst.st_mode);
    TFileAnswer a;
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
        // Only whole seconds of the modification times are shown.
        q.sourceTime = QDateTime::fromSecsSinceEpoch(sst.st_mtim.tv_sec);
        q.targetTime = QDateTime::fromSecsSinceEpoch(dst.st_mtim.tv_sec);
        q.message = QStringLiteral("この場所には既に '%1' という名前の%2があります。")
                        .arg(Shown(NameOf(dpath)), KindText(ddir));
        a = Ask(q);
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
        // When the target's folder cannot be opened, the item is skipped without a question.
        if (dir.fd < 0) return cfSkip;
        *newTarget = JoinPath(ParentOf(dpath), KeepBothName(dir.fd, NameOf(dpath)));
        return cfNewName;
    }
    case TFileAnswer::faCancel: return cfCancel;
    default: return cfSkip;
    }
}

// Dispatches one entry. fresh means the target folder was made just now by this job, so no
// conflict check is needed; a listed type of DT_REG sends the file straight to the pool without a
// stat, since CopyRegular checks the kind again on the descriptor it opens. Otherwise the source
// is stat'ed without following links (with retry), a conflict is resolved and the entry goes on by
// its kind.
TCopyJob::TOutcome TCopyJob::CopyEntry(const PDir &sdir, const QByteArray &sname, const QByteArray &spath,
                                       const PDir &ddir, const QByteArray &dnameIn, const QByteArray &dpathIn,
                                       bool replace, bool merge, bool fresh, unsigned char listedType)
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
    for (;;) {
        if (::fstatat(sdir->fd, sname.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0) break;
        const TErrorChoice c = AskError(spath, errno, QStringLiteral("'%1' を読み取れません。"));
        if (c != ecRetry) return c == ecSkip ? ocSkipped : ocCancelled;
    }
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
                // A skipped item still counts as done with its whole measured size, so the
                // progress can still reach its totals.
                MeasureTree(sdir->fd, sname, items, bytes);
                AddDone(items, bytes);
                return ocSkipped;
            }
            }
        }
    }
    if (S_ISDIR(st.st_mode)) return CopyDirectory(sdir, sname, spath, st, ddir, dname, dpath, merge);
    if (S_ISREG(st.st_mode)) {
        Submit({sdir, ddir, sname, spath, dname, dpath, replace});
        return ocDone;
    }
    return CopySpecial(sdir, sname, spath, st, ddir, dname, dpath, replace);
}

namespace {

// 16 MiB per kernel copy call, with the cancel flag checked between calls.
constexpr size_t kChunk = 16u << 20; // per kernel copy call: cancel stays quick
constexpr size_t kBuffer = 1u << 20; // read/write fallback

// Copies the data of sfd into tfd. 0, ECANCELED or an errno value.
int CopyData(int sfd, int tfd, qint64 size, const std::atomic_bool &cancel, const std::function<void(qint64)> &done,
             bool &tryClone)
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
    // Files above 1 MiB hint sequential reading to the kernel.
    if (size > (1 << 20)) ::posix_fadvise(sfd, 0, 0, POSIX_FADV_SEQUENTIAL);
    qint64 copied = 0;
    bool kernel = true;
    while (kernel) {
        if (cancel.load(std::memory_order_relaxed)) return ECANCELED;
        // With null offsets the file positions are used and advanced, so the read/write fallback
        // goes on exactly where a failed kernel copy stopped.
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
    // Allocated once per thread, so each pool thread keeps its own buffer.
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
            // A write of 0 bytes is taken as EIO instead of looping forever.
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
        // AT_SYMLINK_FOLLOW makes linkat use the file that the /proc entry points to instead of
        // the entry itself.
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
    // Per pool thread, kept across files and jobs, and handed to CopyData to update.
    static thread_local bool tryClone = true;
    for (;;) {
        if (Cancelled()) return ocCancelled;
        int err = 0;
        QString what;
        struct stat st;
        // O_NOFOLLOW makes a link that replaced the listed file fail with ELOOP; the entry is then
        // handed back to CopyEntry as fresh, so no conflict question is asked a second time.
        TFd sfd(::openat(sdir->fd, sname.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
        if (sfd.fd < 0 && errno == ELOOP) {
            // A symbolic link now, where the folder listed a file.
            return CopyEntry(sdir, sname, spath, ddir, dname, dpath, replace, false, true);
        }
        if (sfd.fd < 0 || ::fstat(sfd.fd, &st) != 0) {
            err = errno;
            what = QStringLiteral("'%1' を開けません。");
            // When even this stat fails, the size is taken as 0 for the skip accounting below.
            if (::fstatat(sdir->fd, sname.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0) st.st_size = 0;
        } else if (!S_ISREG(st.st_mode)) {
            sfd.reset();
            return CopyEntry(sdir, sname, spath, ddir, dname, dpath, replace, false, true);
        }
        // An overwrite goes under a temporary name that then replaces the
        // old file in one step; anything else is written as an unnamed
        // file where the file system has them.
        const bool unnamed = !replace && FUnnamedFiles.load(std::memory_order_relaxed);
        QByteArray temp;
        TFd tfd;
        if (!err && unnamed) {
            // An O_TMPFILE file has no name until it is linked, so a copy that stops halfway
            // leaves nothing behind in the folder.
            tfd.reset(::openat(ddir->fd, ".", O_WRONLY | O_TMPFILE | O_CLOEXEC, CreationMode(st)));
            // The file system has no unnamed files: they are turned off for the rest of the job
            // and the loop starts again under a temporary name.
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
            err = CopyData(
                sfd.fd, tfd.fd, st.st_size, FCancelFlag(),
                [&](qint64 n) {
                    written += n;
                    AddDone(0, n);
                },
                tryClone);
            if (err) what = QStringLiteral("'%1' をコピーできません。");
        }
        if (!err) {
            // Owner, mode and times go on through the descriptor before the file gets its name, so
            // it appears complete.
            ApplyOwnerAndMode(tfd.fd, st, CreationMode(st));
            ApplyTimes(tfd.fd, st);
            if (unnamed) {
                err = LinkUnnamed(tfd.fd, ddir->fd, dname);
                if (err == ENOTSUP) {
                    // Unnamed files cannot be given a name here: write it again under a temporary one.
                    FUnnamedFiles = false;
                    AddDone(0, -written);
                    continue;
                }
                // close can report late write errors; when it does, the name just linked is
                // removed.
                if (!err && ::close(tfd.release()) != 0) {
                    err = errno;
                    ::unlinkat(ddir->fd, dname.constData(), 0);
                    what = QStringLiteral("'%1' を書き込めません。");
                }
            } else if (::close(tfd.release()) != 0) {
                err = errno;
                what = QStringLiteral("'%1' を書き込めません。");
            } else if (replace) {
                // rename replaces the old file in one step.
                if (::renameat(ddir->fd, temp.constData(), ddir->fd, dname.constData()) != 0) err = errno;
            } else {
                // Gives EEXIST instead of overwriting a name that appeared meanwhile.
                err = RenameAtNoReplace(ddir->fd, temp, ddir->fd, dname);
            }
            if (err == EEXIST && !replace) {
                // Taken meanwhile by someone else: ask again.
                tfd.reset();
                if (!temp.isEmpty()) ::unlinkat(ddir->fd, temp.constData(), 0);
                // The bytes already counted are taken back before the entry goes through CopyEntry
                // again without fresh, where the conflict is asked about.
                AddDone(0, -written);
                return CopyEntry(sdir, sname, spath, ddir, dname, dpath, false, false);
            }
            if (err && what.isEmpty()) what = QStringLiteral("'%1' を置けません。");
        }
        if (!err) {
            // Pool threads append concurrently, so the lists are changed only under FListLock.
            std::lock_guard lock(FListLock);
            FCreated.append({dpath, false});
            if (FMove) FCopiedLeaves.append({spath, false});
            AddDone(1, 0);
            return ocDone;
        }
        tfd.reset();
        if (!temp.isEmpty()) ::unlinkat(ddir->fd, temp.constData(), 0);
        // Taking back the bytes written keeps a retry from counting them twice.
        AddDone(0, -written);
        if (err == ECANCELED) return ocCancelled;
        // A failed open with ENOENT names the source, since it has vanished; every other error
        // names the target.
        const TErrorChoice c = AskError(err == ENOENT && what.startsWith(u"'%1' を開") ? spath : dpath, err, what);
        if (c == ecSkip) {
            // A skip counts the item and its whole size as done.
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
    // Handles symbolic links, FIFOs and device and socket nodes: each is created under a temporary
    // name, given its attributes and then renamed into place.
    const int sdir = sdirRef->fd, ddir = ddirRef->fd;
    for (;;) {
        if (Cancelled()) return ocCancelled;
        const QByteArray temp = NewTempName();
        int err = 0;
        if (S_ISLNK(st.st_mode)) {
            // One byte longer than the length stat reports; readlinkat does not add a terminator,
            // so only the first n bytes are used.
            QByteArray target(qMax<qsizetype>(st.st_size, 0) + 1, '\0');
            const ssize_t n = ::readlinkat(sdir, sname.constData(), target.data(), size_t(target.size()));
            if (n < 0) err = errno;
            else if (::symlinkat(target.left(n).constData(), ddir, temp.constData()) != 0) err = errno;
            if (!err) ApplyAt(ddir, temp, st, false);
        } else {
            // mknodat takes the file type from st_mode, which covers device nodes and sockets;
            // FIFOs use mkfifoat with the permission bits.
            const int r = S_ISFIFO(st.st_mode) ? ::mkfifoat(ddir, temp.constData(), st.st_mode & 07777)
                                               : ::mknodat(ddir, temp.constData(), st.st_mode, st.st_rdev);
            if (r != 0) err = errno;
            else ApplyAt(ddir, temp, st, true);
        }
        if (!err) {
            err = replace ? (::renameat(ddir, temp.constData(), ddir, dname.constData()) == 0 ? 0 : errno)
                          : RenameAtNoReplace(ddir, temp, ddir, dname);
            // A failed rename removes the temporary entry, so the retry starts clean.
            if (err) ::unlinkat(ddir, temp.constData(), 0);
        }
        if (!err) {
            std::lock_guard lock(FListLock);
            FCreated.append({dpath, false});
            if (FMove) FCopiedLeaves.append({spath, false});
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

// Creates the target folder at mode 0700 (or uses the existing one when merging), records it
// before its contents, lists the source folder with retry and copies each entry. The real mode and
// times are applied only when the last reference lets go.
TCopyJob::TOutcome TCopyJob::CopyDirectory(const PDir &sdir, const QByteArray &sname, const QByteArray &spath,
                                           const struct stat &st, const PDir &ddir, const QByteArray &dname,
                                           const QByteArray &dpath, bool merge)
{
    PDir target = std::make_shared<TDirRef>(-1);
    for (;;) {
        if (Cancelled()) return ocCancelled;
        int err = 0;
        // A merge writes into the folder already there, so mkdir is skipped.
        if (!merge && ::mkdirat(ddir->fd, dname.constData(), kNewDirMode) != 0) err = errno;
        if (!err) {
            target->fd = OpenDir(ddir->fd, dname);
            if (target->fd < 0) err = errno;
        }
        if (!err) break;
        const TErrorChoice c = AskError(dpath, err, QStringLiteral("フォルダ '%1' を作成できません。"));
        if (c == ecSkip) return ocSkipped;
        if (c == ecCancel) return ocCancelled;
    }
    if (!merge) {
        std::lock_guard lock(FListLock);
        // Recorded before any entry inside it, which both RemoveCreated's reverse order and
        // TopLevel's top-entry scan depend on.
        FCreated.append({dpath, true});
    } else {
        // An existing folder can hold temporary files left by a process that stopped.
        CleanLeftoversOnce(target->fd, dpath);
    }

    PDir source = std::make_shared<TDirRef>(-1);
    QList<QByteArray> names;
    QList<unsigned char> types;
    for (;;) {
        // A retry first closes the descriptor from the failed attempt.
        if (source->fd >= 0) ::close(source->fd);
        source->fd = OpenDir(sdir->fd, sname);
        names.clear();
        types.clear();
        if (source->fd >= 0 && ListNames(source->fd, names, &types)) break;
        const TErrorChoice c = AskError(spath, errno, QStringLiteral("フォルダ '%1' を読み取れません。"));
        if (c == ecSkip) return ocSkipped;
        if (c == ecCancel) return ocCancelled;
    }
    // The folder's own mode and times go on last (when the last copy in it
    // lets go), so that the entries written do not change them.
    target->applyMeta = !merge;
    target->meta = st;
    TOutcome result = ocDone;
    for (qsizetype i = 0; i < names.size(); ++i) {
        // In a folder made just now nothing can be in the way (and should
        // something appear meanwhile, the final link or rename still
        // refuses it).
        const QByteArray &name = names[i];
        // fresh is true exactly when the folder was made above, and the type from readdir lets
        // regular files skip the stat.
        const TOutcome o = CopyEntry(source, name, JoinPath(spath, name), target, name, JoinPath(dpath, name), false,
                                     false, !merge, types[i]);
        // On cancel the references held here go out of scope; queued tasks keep theirs until they
        // run.
        if (o == ocCancelled) return ocCancelled;
        if (o == ocSkipped) result = ocSkipped;
    }
    // Hands this folder's waiting files to the pool now, instead of leaving them in the batch
    // behind entries from later folders.
    FlushCopies();
    if (FMove) {
        std::lock_guard lock(FListLock);
        // Appended after everything inside it, so DeleteMovedSources finds the folder after its
        // contents.
        FCopiedLeaves.append({spath, true});
    }
    // The folder itself counts as one finished item.
    AddDone(1, 0);
    return result;
}

namespace {
// Set while a pool thread runs tasks, so that a Submit made from inside a task runs inline instead
// of queuing behind the pool it is running on.
thread_local bool t_onPool = false;
}

void TCopyJob::Submit(TCopyTask task)
{
    // With no pool the copy runs at once on the calling thread.
    if (t_onPool || !FPool) {
        RunTask(task);
        return;
    }
    // Handed over in batches: one wake-up of a pool thread per batch.
    FBatch.push_back(std::move(task));
    // Up to 16 tasks per batch.
    if (FBatch.size() >= 16) FlushCopies();
}

void TCopyJob::RunTask(TCopyTask &task)
{
    // After a cancel the copy is skipped, but the folder references are still let go.
    if (!Cancelled()) CopyRegular(task.sdir, task.sname, task.spath, task.ddir, task.dname, task.dpath, task.replace);
    // Lets go of the folders now: the last applies their times.
    task.sdir.reset();
    task.ddir.reset();
}

void TCopyJob::FlushCopies()
{
    if (FBatch.empty()) return;
    // FSlots limits how many batches are in flight; when it is full, the walk blocks here until a
    // batch finishes.
    FSlots.acquire();
    FPool->start([this, batch = std::move(FBatch)]() mutable {
        t_onPool = true;
        for (TCopyTask &task : batch) RunTask(task);
        t_onPool = false;
        FSlots.release();
    });
    // A moved-from vector has unspecified contents, so clear leaves it empty for the next batch.
    FBatch.clear();
}

void TCopyJob::WaitForCopies()
{
    if (!FPool) return;
    FlushCopies();
    FPool->waitForDone();
}

// Renames first without replacing. On EEXIST it checks whether the target already is the source,
// and otherwise resolves the conflict; a merge moves the folder's contents one by one and then
// removes the emptied folder. EXDEV falls through to copying the item and deleting its source.
// Every rename done adds its own undo pair.
TCopyJob::TOutcome TCopyJob::MoveEntry(const QByteArray &spath, const QByteArray &dpathIn, bool topLevel)
{
    QByteArray dpath = dpathIn;
    struct stat st;
    for (;;) {
        if (::lstat(spath.constData(), &st) == 0) break;
        const TErrorChoice c = AskError(spath, errno, QStringLiteral("'%1' を読み取れません。"));
        if (c != ecRetry) return c == ecSkip ? ocSkipped : ocCancelled;
    }
    SetCurrent(spath);
    bool replace = false;
    for (;;) {
        if (Cancelled()) return ocCancelled;
        int err = replace ? (::rename(spath.constData(), dpath.constData()) == 0 ? 0 : errno)
                          : RenameAtNoReplace(AT_FDCWD, spath, AT_FDCWD, dpath);
        if (!err) {
            // Appended only on the job thread; merged contents give one pair per entry.
            FUndo.pairs.append({spath, dpath});
            if (topLevel) AddResult(dpath);
            AddDone(1, 0);
            return ocDone;
        }
        if (err == EEXIST) {
            struct stat dst;
            // The name vanished between the rename and this lstat, so the rename is tried again.
            if (::lstat(dpath.constData(), &dst) != 0) continue;
            // The same device and inode means the item is already at the target, for example a
            // second hard link to it.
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
                ::rmdir(spath.constData()); // stays when something inside was skipped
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
    // Marks where this item's created entries and copied sources start, for removal or deletion
    // below.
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
    // The first entry created is the item itself under its final name, which may be a keep-both
    // name; when nothing was created, the requested target is used.
    const QByteArray final = FCreated.size() > created ? FCreated[created].path : dpath;
    DeleteMovedSources(leaves);
    FUndo.pairs.append({spath, final});
    if (topLevel) AddResult(final);
    return o;
}

void TCopyJob::RemoveCreated(qsizetype from)
{
    // Walks backwards, so entries inside a folder go before the folder itself; failures are
    // ignored.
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
        for (;;) {
            if (::unlinkat(AT_FDCWD, c.path.constData(), c.dir ? AT_REMOVEDIR : 0) == 0) break;
            // ENOENT means the entry is already gone; ENOTEMPTY or EEXIST on a folder, which POSIX
            // allows for a folder that is not empty, means a skipped entry is still inside, so it
            // stays without a question.
            if (errno == ENOENT || (c.dir && (errno == ENOTEMPTY || errno == EEXIST))) break;
            const TErrorChoice ch = AskError(c.path, errno, QStringLiteral("移動元の '%1' を削除できません。"));
            if (ch != ecRetry) break;
        }
    }
    FCopiedLeaves.resize(from);
}

void TCopyJob::CleanLeftoversOnce(int dirfd, const QByteArray &dirPath)
{
    // FCleaned belongs to this job and is searched in order, so each folder is cleaned at most
    // once per job.
    if (FCleaned.contains(dirPath)) return;
    FCleaned.append(dirPath);
    QList<QByteArray> names;
    if (!ListNames(dirfd, names)) return;
    for (const QByteArray &name : names) {
        if (!IsFileJobTempName(name)) continue;
        // The pid lies between the prefix and the next dash; files of this process or of a running
        // process are kept, so only leftovers of ended processes are removed.
        const qint64 pid = name.mid(9, name.indexOf('-', 9) - 9).toLongLong();
        if (pid == ::getpid() || ProcessRuns(pid)) continue; // still being written
        ::unlinkat(dirfd, name.constData(), 0);
    }
}

// ---- delete, trash, restore, link ----------------------------------------------

TDeleteJob::TDeleteJob(const QList<QByteArray> &paths, QObject *parent) : TFileJob(parent), FPaths(paths) {}

void TDeleteJob::Measure()
{
    for (const QByteArray &p : FPaths) {
        qint64 items = 0, bytes = 0;
        MeasureTree(AT_FDCWD, p, items, bytes);
        // Items only, no bytes: deleting is reported per entry.
        AddTotals(items, 0);
    }
}

void TDeleteJob::Execute()
{
    for (const QByteArray &p : FPaths) {
        if (Cancelled()) break;
        // With AT_FDCWD the path serves both as the name to open and as the path shown.
        DeleteTree(AT_FDCWD, p, p);
    }
}

// Deletes depth first, contents before their folder, and returns false when anything stays. A
// folder that cannot be opened or listed keeps its contents, and its own removal then fails and
// asks the user.
bool TDeleteJob::DeleteTree(int dirfd, const QByteArray &name, const QByteArray &path)
{
    if (Cancelled()) return false;
    SetCurrent(path);
    struct stat st;
    if (::fstatat(dirfd, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT) return true; // gone already
        // A stat error is asked about once and not retried, whatever the answer.
        AskError(path, errno, QStringLiteral("'%1' を削除できません。"));
        return false;
    }
    bool all = true;
    if (S_ISDIR(st.st_mode)) {
        TFd dir(OpenDir(dirfd, name));
        QList<QByteArray> names;
        if (dir.fd >= 0 && ListNames(dir.fd, names)) {
            for (const QByteArray &n : names) {
                if (!DeleteTree(dir.fd, n, JoinPath(path, n))) all = false;
                if (Cancelled()) return false;
            }
        }
    }
    if (!all) return false; // a skipped entry keeps its folder
    for (;;) {
        // An entry already gone counts as deleted.
        if (::unlinkat(dirfd, name.constData(), S_ISDIR(st.st_mode) ? AT_REMOVEDIR : 0) == 0 || errno == ENOENT) {
            AddDone(1, 0);
            return true;
        }
        if (AskError(path, errno, QStringLiteral("'%1' を削除できません。")) != ecRetry) return false;
    }
}

TTrashJob::TTrashJob(const QList<QByteArray> &paths, QObject *parent) : TDeleteJob(paths, parent)
{
    // Undo pairs map each original path to its place in the trash, which a restore job takes back.
    FUndo.kind = TUndoKind::ukTrash;
}

void TTrashJob::Measure()
{
    // Each path is moved as a whole, so it counts as one item.
    AddTotals(FPaths.size(), 0);
}

void TTrashJob::Execute()
{
    // Once "delete all" is chosen, later items without a trash are deleted without asking.
    bool deleteAll = false;
    for (const QByteArray &p : FPaths) {
        if (Cancelled()) break;
        SetCurrent(p);
        for (;;) {
            QByteArray trashed;
            const int err = TrashPath(p, &trashed);
            if (!err) {
                FUndo.pairs.append({p, trashed});
                AddResult(trashed);
                AddDone(1, 0);
                break;
            }
            // EXDEV from TrashPath means no trash serves that device, so the user is offered a
            // permanent delete instead.
            if (err == EXDEV) {
                TFileAnswer a = TFileAnswer::faDelete;
                if (!deleteAll) {
                    TFileQuestion q;
                    q.kind = TFileQuestionKind::fqNoTrash;
                    q.source = p;
                    q.canRetry = false;
                    q.message =
                        QStringLiteral("'%1' はごみ箱に移動できません。完全に削除しますか?").arg(Shown(NameOf(p)));
                    a = Ask(q);
                }
                if (a == TFileAnswer::faDeleteAll) deleteAll = true;
                if (a == TFileAnswer::faDelete || a == TFileAnswer::faDeleteAll) {
                    // An empty result stands for an item deleted for good; no undo pair is added
                    // for it.
                    if (DeleteTree(AT_FDCWD, p, p)) AddResult(QByteArray());
                } else if (a != TFileAnswer::faCancel) {
                    // Declining marks the job failed; a cancel has already cancelled it in
                    // AskLocked.
                    MarkFailed();
                }
                break;
            }
            if (AskError(p, err, QStringLiteral("'%1' をごみ箱に移動できません。")) != ecRetry) break;
        }
    }
}

TRestoreJob::TRestoreJob(const QList<QByteArray> &trashed, QObject *parent) : TFileJob(parent), FTrashed(trashed)
{
    // A restore adds no undo record of its own.
    SetRecordUndo(false);
}

void TRestoreJob::Execute()
{
    // The totals are set here, one item for each trashed path.
    AddTotals(FTrashed.size(), 0);
    for (const QByteArray &p : FTrashed) {
        if (Cancelled()) break;
        SetCurrent(p);
        for (;;) {
            QByteArray to;
            const int err = RestoreTrashed(p, &to);
            if (!err) {
                AddResult(to);
                AddDone(1, 0);
                break;
            }
            QByteArray original;
            // The original location, when it can be read, is what the message names.
            ReadTrashInfo(p, &original);
            const QString what = err == EEXIST
                                     ? QStringLiteral("'%1' を元に戻せません。元の場所に同じ名前の項目があります。")
                                     : QStringLiteral("'%1' を元に戻せません。");
            // For EEXIST the error 0 keeps the errno text out, since the message already gives the
            // reason.
            if (AskError(original.isEmpty() ? p : original, err == EEXIST ? 0 : err, what) != ecRetry) break;
        }
    }
}

TLinkJob::TLinkJob(const QList<QByteArray> &sources, const QByteArray &targetDir, QObject *parent)
    : TFileJob(parent), FSources(sources), FTargetDir(targetDir)
{
    // Creates one symbolic link per source, named after it, in the target folder; links record no
    // undo.
    SetRecordUndo(false);
}

void TLinkJob::Execute()
{
    AddTotals(FSources.size(), 0);
    TFd dir(OpenDir(AT_FDCWD, FTargetDir));
    for (const QByteArray &s : FSources) {
        if (Cancelled()) break;
        SetCurrent(s);
        QByteArray name = NameOf(s);
        for (;;) {
            // The link's content is the source path exactly as given.
            if (dir.fd >= 0 && ::symlinkat(s.constData(), dir.fd, name.constData()) == 0) {
                AddResult(JoinPath(FTargetDir, name));
                AddDone(1, 0);
                break;
            }
            const int err = dir.fd < 0 ? errno : errno;
            if (err == EEXIST) {
                // A name already taken gets a keep-both name, and the link is tried again.
                name = KeepBothName(dir.fd, name);
                continue;
            }
            if (AskError(JoinPath(FTargetDir, name), err, QStringLiteral("'%1' へのリンクを作成できません。"))
                != ecRetry)
                break;
            // After a retry the target folder is opened again if it could not be opened before.
            if (dir.fd < 0) dir.reset(OpenDir(AT_FDCWD, FTargetDir));
        }
    }
}

// Tries base, then base（1）, base（2） and so on, with full-width parentheses. Numbering continues
// only past names that are existing folders; any other failure, or a file with that name, ends
// with an empty path. name receives the name that was used, and mode 0777 is narrowed by the
// umask.
QByteArray CreateNumberedFolder(const QByteArray &dir, const QString &base, QString *name)
{
    for (int n = 0; n < INT_MAX; ++n) {
        const QString candidate = n == 0 ? base : QStringLiteral("%1（%2）").arg(base).arg(n);
        const QByteArray path = JoinPath(dir, EncodeFileName(candidate));
        if (::mkdir(path.constData(), 0777) == 0) {
            if (name) *name = candidate;
            return path;
        }
        struct stat st;
        if (errno != EEXIST || ::lstat(path.constData(), &st) != 0 || !S_ISDIR(st.st_mode)) break;
    }
    return {};
}

// ---- undo ------------------------------------------------------------------------

namespace {
std::mutex g_undoLock;
// One slot, one level: each record replaces the previous one.
TUndoRecord g_undo; // guarded by g_undoLock
} // namespace

void RecordUndo(const TUndoRecord &record)
{
    std::lock_guard lock(g_undoLock);
    g_undo = record;
}

void RecordRenameUndo(const QByteArray &oldPath, const QByteArray &newPath)
{
    // One pair, old path to new path.
    RecordUndo({TUndoKind::ukRename, {{oldPath, newPath}}});
}

void RecordNewFolderUndo(const QByteArray &folder)
{
    // The first path stays empty; undo uses only the second, the folder to trash.
    RecordUndo({TUndoKind::ukNewFolder, {{QByteArray(), folder}}});
}

void ClearUndo()
{
    // An empty record has no pairs, so GetUndo gives no text and MakeUndoJob gives no job.
    RecordUndo({});
}

TUndoRecord CurrentUndo()
{
    std::lock_guard lock(g_undoLock);
    return g_undo;
}

QString GetUndo()
{
    // The menu text names what would be undone, with &U as its accelerator; empty when there is
    // nothing to undo.
    const TUndoRecord r = CurrentUndo();
    if (r.pairs.isEmpty()) return {};
    QString what;
    switch (r.kind) {
    case TUndoKind::ukCopy: what = QStringLiteral("コピー"); break;
    case TUndoKind::ukMove: what = QStringLiteral("移動"); break;
    case TUndoKind::ukRename: what = QStringLiteral("名前の変更"); break;
    case TUndoKind::ukTrash: what = QStringLiteral("削除"); break;
    case TUndoKind::ukNewFolder: what = QStringLiteral("新規作成"); break;
    case TUndoKind::ukNone: return {};
    }
    return QStringLiteral("元に戻す - %1(&U)").arg(what);
}

TFileJob *MakeUndoJob(QObject *parent)
{
    // The record is taken and cleared under the lock in one step, so the same undo cannot be made
    // twice.
    TUndoRecord r;
    {
        std::lock_guard lock(g_undoLock);
        r = g_undo;
        g_undo = {};
    }
    if (r.pairs.isEmpty()) return nullptr;
    TFileJob *job = nullptr;
    QList<QByteArray> seconds;
    for (const auto &p : r.pairs) seconds.append(p.second);
    switch (r.kind) {
    case TUndoKind::ukCopy:
    // Copies and new folders are undone by trashing what was created (the second paths), trash is
    // undone by restoring the trashed paths, and moves and renames are undone by moving back.
    case TUndoKind::ukNewFolder: job = new TTrashJob(seconds, parent); break;
    case TUndoKind::ukTrash: job = new TRestoreJob(seconds, parent); break;
    case TUndoKind::ukMove:
    case TUndoKind::ukRename: {
        QList<TCopyJob::TPair> back;
        // Reversed, so that the last renames, such as the contents of a merge, go back first.
        for (qsizetype i = r.pairs.size() - 1; i >= 0; --i) back.append({r.pairs[i].second, r.pairs[i].first});
        job = new TCopyJob(back, true, parent);
        break;
    }
    case TUndoKind::ukNone: return nullptr;
    }
    // The undo job records nothing, so an undo is not itself undoable.
    job->SetRecordUndo(false);
    return job;
}

bool DoUndo()
{
    std::unique_ptr<TFileJob> job(MakeUndoJob());
    // Runs on the calling thread and deletes the job afterwards; false when there is nothing to
    // undo or the job fails. With no handler and no connection to questionAsked, every question is
    // answered with skip.
    return job && job->Run();
}
