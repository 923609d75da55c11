/*
 * Helpers and the base of the background file jobs: measuring trees without recursion through
 * TDirWalk, trimming and numbering names, mapping errno values to messages, and the TFileJob life
 * cycle. A job runs RunBody either on its own QThread (Start) or on the caller's thread (Run).
 * RunBody calls Measure and then Execute, records undo data, and emits finished. Questions from
 * the worker go through Ask or AskError, which block on FLock and FAnswerReady until Answer or
 * Cancel is called. FLock also guards the current path and the results, which other threads read
 * through Progress and Results.
 */
#include "shell/FileJobPrivate.h"

#include "shell/ShellNamespace.h"

#include <QMetaMethod>
#include <QThread>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace FileJobs;

namespace FileJobs {

bool ListNames(int dirfd, QList<QByteArray> &names, QList<unsigned char> *types)
{
    // Reopening "." gives a descriptor of its own, because fdopendir takes over the descriptor and
    // closedir closes it; the caller's dirfd stays open.
    const int fd = ::openat(dirfd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    DIR *d = ::fdopendir(fd);
    if (!d) {
        ::close(fd);
        return false;
    }
    // readdir returns null both at the end and on error, so errno is cleared first and then tells
    // the two apart.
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

void MeasureAt(int dirfd, const QByteArray &name, TTreeSize &size, const std::atomic_bool *stop,
               const std::function<void(const TTreeSize &)> &progress)
{
    // Returns true only for a folder, which the walk must then enter. Links are counted as files
    // without being followed, and only regular files add bytes.
    const auto count = [&](int at, const QByteArray &n) {
        struct stat st;
        if (::fstatat(at, n.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0) return false;
        if (!S_ISDIR(st.st_mode)) {
            ++size.files;
            if (S_ISREG(st.st_mode)) size.bytes += st.st_size;
            return false;
        }
        ++size.folders;
        if (progress) progress(size);
        return true;
    };
    if (!count(dirfd, name)) return;
    TDirWalk walk;
    if (!walk.Push(OpenDir(dirfd, name))) return;
    QByteArray n;
    while (!walk.Empty()) {
        if (stop && stop->load(std::memory_order_relaxed)) return;
        // A negative descriptor means the parent could not be reopened as the same folder, so the
        // walk stops instead of counting elsewhere.
        if (walk.Fd() < 0) return;
        if (!walk.Next(&n)) {
            walk.Pop();
            continue;
        }
        // A folder that cannot be opened or listed is still counted, but its contents are not.
        if (count(walk.Fd(), n)) walk.Push(OpenDir(walk.Fd(), n));
    }
}

void MeasureTree(int dirfd, const QByteArray &name, qint64 &items, qint64 &bytes)
{
    TTreeSize size;
    MeasureAt(dirfd, name, size, nullptr, {});
    items += size.files + size.folders;
    bytes += size.bytes;
}

} // namespace FileJobs

// ---- shared primitives ----------------------------------------------------

void MeasureTreeSize(const QByteArray &path, TTreeSize &size, const std::atomic_bool *stop,
                     const std::function<void(const TTreeSize &)> &progress)
{
    MeasureAt(AT_FDCWD, path, size, stop, progress);
}

// Returns at most max bytes without splitting a UTF-8 character.
QByteArray CutAtCharacter(const QByteArray &name, qsizetype max)
{
    if (name.size() <= max) return name;
    qsizetype n = max;
    // Back over continuation bytes (10xxxxxx) to the start of the character.
    for (int i = 0; i < 3 && n > 0 && (uchar(name[n]) & 0xC0) == 0x80; ++i) --n;
    // If only continuation bytes were found, the plain cut at max is used. For example, with max
    // 250 and a lead byte at 248, the result keeps bytes 0 to 247.
    return name.left(n > 0 ? n : max);
}

QByteArray KeepBothName(int dirfd, const QByteArray &name)
{
    struct stat st;
    bool splitExt = true;
    // A folder keeps any dot in its name, so "a.b" becomes "a.b (2)" rather than "a (2).b".
    if (::fstatat(dirfd, name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode)) splitExt = false;
    // With dot > 0, a name that starts with its only dot, such as ".conf", is never split.
    const qsizetype dot = splitExt ? name.lastIndexOf('.') : -1;
    const QByteArray stem = dot > 0 ? name.left(dot) : name;
    const QByteArray ext = dot > 0 ? name.mid(dot) : QByteArray();
    for (int n = 2;; ++n) {
        const QByteArray suffix = " (" + QByteArray::number(n) + ')' + ext;
        // The stem is cut so that the stem plus the suffix stays within 255 bytes. "a.txt" tries
        // "a (2).txt", then "a (3).txt", and so on.
        const QByteArray candidate = CutAtCharacter(stem, qMax<qsizetype>(1, 255 - suffix.size())) + suffix;
        if (::fstatat(dirfd, candidate.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT) return candidate;
    }
}

bool IsFileJobTempName(const QByteArray &name)
{
    // The prefix is 9 bytes and ".part" is 5 bytes. The middle must be two numbers joined by '-',
    // as in "12-34"; the first is read as signed and the second as unsigned.
    if (!name.startsWith(".brellin-") || !name.endsWith(".part")) return false;
    const QList<QByteArray> parts = name.mid(9, name.size() - 9 - 5).split('-');
    if (parts.size() != 2) return false;
    bool a = false, b = false;
    parts[0].toLongLong(&a);
    parts[1].toULongLong(&b);
    return a && b;
}

QString FileErrorText(int error)
{
    // Common errors get fixed messages; any other value falls back to strerror in the local
    // encoding.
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
    // Runs once per process, so the question and answer types can travel through queued signal
    // connections between the worker and the interface.
    static const int registered = [] {
        qRegisterMetaType<TFileQuestion>();
        qRegisterMetaType<TFileAnswer>();
        return 0;
    }();
    Q_UNUSED(registered);
}

TFileJob::~TFileJob()
{
    if (FThread) {
        // Cancel also wakes a worker blocked in Ask, so the wait below can end.
        Cancel();
        FThread->wait();
        delete FThread;
    }
}

void TFileJob::Start()
{
    // A job starts once, and only from the idle state.
    if (FThread || FState.load() != TFileJobState::jsIdle) return;
    FThread = QThread::create([this] { RunBody(); });
    FThread->setObjectName(QStringLiteral("FileJob"));
    FThread->start();
}

bool TFileJob::Run()
{
    if (FState.load() != TFileJobState::jsIdle) return false;
    // Runs on the calling thread, so any questions are asked from there too.
    RunBody();
    return FSucceeded;
}

bool TFileJob::Wait(unsigned long ms)
{
    // Without a thread there is nothing to wait for. ULONG_MAX means wait without a limit.
    return !FThread || FThread->wait(ms == ULONG_MAX ? QDeadlineTimer(QDeadlineTimer::Forever) : QDeadlineTimer(ms));
}

void TFileJob::RunBody()
{
    FState = TFileJobState::jsRunning;
    if (!Cancelled()) Measure();
    if (!Cancelled()) Execute();
    if (Cancelled()) FSucceeded = false;
    // Undo data is recorded whenever pairs were collected, including after a cancel.
    if (FRecordUndo && FUndo.kind != TUndoKind::ukNone && !FUndo.pairs.isEmpty()) RecordUndo(FUndo);
    FState = Cancelled() ? TFileJobState::jsCancelled : TFileJobState::jsFinished;
    Q_EMIT finished(FSucceeded);
}

void TFileJob::Cancel()
{
    FCancel = true;
    // Notifying under the lock keeps a waiter from missing the wake-up between its predicate check
    // and its wait.
    std::lock_guard lock(FLock);
    FAnswerReady.notify_all();
}

void TFileJob::Answer(TFileAnswer answer)
{
    std::lock_guard lock(FLock);
    FAnswer = answer;
    FAnswered = true;
    FAnswerReady.notify_all();
}

TFileProgress TFileJob::Progress() const
{
    TFileProgress p;
    p.itemsDone = FItemsDone.load();
    p.itemsTotal = FItemsTotal.load();
    p.bytesDone = FBytesDone.load();
    p.bytesTotal = FBytesTotal.load();
    p.counting = FCounting.load();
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
    std::lock_guard serial(FAskLock);
    return AskLocked(q);
}

TFileAnswer TFileJob::AskLocked(const TFileQuestion &q)
{
    // A cancelled job asks nothing and gets faCancel.
    if (Cancelled()) return TFileAnswer::faCancel;
    TFileAnswer a = TFileAnswer::faSkip;
    FState = TFileJobState::jsWaiting;
    // A handler answers directly on the asking thread. Otherwise the connected signal is used and
    // the worker blocks until Answer or Cancel. With neither, the answer is faSkip.
    if (FHandler) {
        a = FHandler(q);
    } else if (isSignalConnected(QMetaMethod::fromSignal(&TFileJob::questionAsked))) {
        {
            std::lock_guard lock(FLock);
            // Clearing the flag before the signal keeps an earlier answer from satisfying this
            // question.
            FAnswered = false;
        }
        Q_EMIT questionAsked(q);
        std::unique_lock lock(FLock);
        FAnswerReady.wait(lock, [this] { return FAnswered || FCancel.load(); });
        a = FAnswered ? FAnswer : TFileAnswer::faCancel;
    }
    FState = TFileJobState::jsRunning;
    // A faCancel answer cancels the whole job.
    if (a == TFileAnswer::faCancel) Cancel();
    return a;
}

TFileJob::TErrorChoice TFileJob::Refuse(const QByteArray &path, const QString &what, const QByteArray &target,
                                        const QByteArray &shown)
{
    TFileQuestion q;
    q.kind = TFileQuestionKind::fqError;
    q.source = path;
    q.target = target;
    q.canRetry = false;
    // what must contain a %1 placeholder, which receives the shown name; when shown is empty, the
    // path is used.
    q.message = what.arg(Shown(shown.isEmpty() ? path : shown));
    MarkFailed();
    return Ask(q) == TFileAnswer::faCancel ? ecCancel : ecSkip;
}

TFileJob::TErrorChoice TFileJob::AskError(const QByteArray &path, int error, const QString &what)
{
    // FAskLock is held across the skip-all check and the question, so concurrent errors are asked
    // one at a time and see a skip-all choice at once.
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
    q.message = what.arg(Shown(path)) + (error ? QStringLiteral("\n\n") + FileErrorText(error) : QString());
    switch (AskLocked(q)) {
    case TFileAnswer::faRetry: return ecRetry;
    // Once faSkipAll is chosen, later errors are skipped without asking.
    case TFileAnswer::faSkipAll: FSkipAllErrors = true; [[fallthrough]];
    case TFileAnswer::faSkip: MarkFailed(); return ecSkip;
    default: MarkFailed(); return ecCancel;
    }
}

QByteArray CreateNumberedFolder(const QByteArray &dir, const QString &base, QString *name)
{
    for (int n = 0; n < INT_MAX; ++n) {
        // The first try is base itself; later tries are "base（1）", "base（2）", and so on, with
        // full-width parentheses.
        const QString candidate = n == 0 ? base : QStringLiteral("%1（%2）").arg(base).arg(n);
        const QByteArray path = JoinPath(dir, EncodeFileName(candidate));
        if (::mkdir(path.constData(), 0777) == 0) {
            if (name) *name = candidate;
            return path;
        }
        struct stat st;
        // Numbering continues only while the name is taken by an existing folder; any other
        // failure, or a file with that name, ends the loop with an empty result.
        if (errno != EEXIST || ::lstat(path.constData(), &st) != 0 || !S_ISDIR(st.st_mode)) break;
    }
    return {};
}

