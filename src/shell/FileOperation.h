#pragma once
// The file-operation engine: copy, move, delete, trash, restore and link as
// job objects that run on a worker thread (or on the caller's thread).
//
// A job has an explicit state (idle, running, waiting for an answer,
// cancelled, finished) and asks its owner through one question: a conflict
// (overwrite, skip, keep both, cancel, each of the first three "for all"),
// an error (retry, skip, skip all, cancel) or an entry without a trash
// (delete for good, for all, skip, cancel). Without an owner that answers,
// every question is answered "skip": nothing is ever replaced or deleted
// for good without an answer.
//
// Safety rules the jobs keep:
// - No final name ever holds a partial file. A file is written as an
//   unnamed file in its target folder (O_TMPFILE) and linked under its
//   name when complete, which never replaces anything; a crash leaves
//   nothing. Where the file system has no unnamed files, and for an
//   overwrite the user chose, it is written under a temporary name
//   (".brellin-<pid>-<n>.part") and renamed into place (with
//   RENAME_NOREPLACE unless overwriting). A crash leaves only such
//   temporary files; the next operation that writes into that folder
//   removes those of processes that no longer run.
// - A move within one file system is a rename; across file systems the
//   source of an item is removed only after the item's copy is complete.
//   A cancelled or failed item leaves its source intact and removes what
//   the job had written for it.
// - Permissions, owner (where allowed), times and symbolic links are kept.
// - A folder is never copied or moved into itself or its own subfolder.
//
// Paths are absolute byte strings (names that are not UTF-8 survive).
//
// Threads: the constructor, Start and the signal connections belong to the
// owner's thread; Cancel, Answer, State and Progress may be called from any
// thread; the question handler runs on the job's thread.

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>

#include <atomic>
#include <climits>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <semaphore>
#include <vector>

enum class TFileJobState { jsIdle, jsRunning, jsWaiting, jsCancelled, jsFinished };

enum class TFileQuestionKind { fqConflict, fqError, fqNoTrash };

enum class TFileAnswer {
    faRetry,
    faSkip,
    faSkipAll,
    faCancel,
    faOverwrite,
    faOverwriteAll,
    faKeepBoth,
    faKeepBothAll,
    faDelete,
    faDeleteAll,
};

struct TFileQuestion
{
    TFileQuestionKind kind = TFileQuestionKind::fqError;
    QByteArray source; // the entry being worked on
    QByteArray target; // conflict: the entry in the way
    int error = 0;     // errno for fqError (0 for refusals)
    QString message;   // the complete text to show
    // Conflict details: what the two entries are.
    bool sourceIsDir = false, targetIsDir = false;
    qint64 sourceSize = -1, targetSize = -1;
    QDateTime sourceTime, targetTime;
    bool canRetry = true; // false for refusals that cannot change on retry
};

struct TFileProgress
{
    qint64 itemsDone = 0, itemsTotal = 0;
    qint64 bytesDone = 0, bytesTotal = 0;
    QByteArray current; // path of the entry being worked on
    bool counting = false; // the totals are still being counted (they only grow)
};

// What undo reverses: the last operation and its (from, to) pairs.
enum class TUndoKind { ukNone, ukCopy, ukMove, ukRename, ukTrash, ukNewFolder };
struct TUndoRecord
{
    TUndoKind kind = TUndoKind::ukNone;
    // ukCopy: (source, created copy); ukMove, ukRename: (old path, new
    // path); ukTrash: (original path, path in the trash); ukNewFolder:
    // ("", the folder).
    QList<QPair<QByteArray, QByteArray>> pairs;
};

struct TDirRef;
class QThreadPool;

class TFileJob : public QObject
{
    Q_OBJECT
public:
    using TQuestionHandler = std::function<TFileAnswer(const TFileQuestion &)>;

    explicit TFileJob(QObject *parent = nullptr);
    ~TFileJob() override;

    // Runs the job on a thread of its own; finished() follows.
    void Start();
    // Runs the job on the calling thread; the result of Succeeded().
    bool Run();
    // Waits for a started job (for tests and shutdown).
    bool Wait(unsigned long ms = ULONG_MAX);

    // Any thread.
    void Cancel();
    void Answer(TFileAnswer answer);
    TFileJobState State() const { return FState.load(); }
    // The first call lets a copy start counting its totals.
    TFileProgress Progress() const;
    // True when every item was done: false after a cancel, a skip or an error.
    bool Succeeded() const { return FSucceeded; }
    bool WasCancelled() const { return FCancel.load(); }
    // The entries the job created or moved into place (top level).
    QList<QByteArray> Results() const;

    // Called on the job's thread for each question; without one, the
    // question is signalled and the job waits for Answer().
    void SetQuestionHandler(TQuestionHandler handler) { FHandler = std::move(handler); }
    // Whether a finished job becomes the one that undo reverses (default true).
    void SetRecordUndo(bool on) { FRecordUndo = on; }

Q_SIGNALS:
    void questionAsked(const TFileQuestion &question);
    void finished(bool succeeded);

protected:
    // The work itself, on the job's thread.
    virtual void Execute() = 0;
    // Counts items and bytes before the work starts (may be left out).
    virtual void Measure() {}

    TFileAnswer Ask(TFileQuestion q);
    // Asks about an errno failure on path (what: the message with %1 for
    // the path). Skip and cancel count as failures.
    enum TErrorChoice { ecRetry, ecSkip, ecCancel };
    TErrorChoice AskError(const QByteArray &path, int error, const QString &what);
    bool Cancelled() const { return FCancel.load(std::memory_order_relaxed); }
    const std::atomic_bool &FCancelFlag() const { return FCancel; }
    void MarkFailed() { FSucceeded = false; }

    void SetCurrent(const QByteArray &path);
    void AddTotals(qint64 items, qint64 bytes)
    {
        FItemsTotal += items;
        FBytesTotal += bytes;
    }
    void AddDone(qint64 items, qint64 bytes)
    {
        FItemsDone += items;
        FBytesDone += bytes;
    }
    void AddResult(const QByteArray &path);
    void SetCounting(bool on) { FCounting = on; }
    // Sets the totals to what is done (for work that ended uncounted).
    void TotalsFromDone()
    {
        FItemsTotal = FItemsDone.load();
        FBytesTotal = FBytesDone.load();
    }
    // Blocks until Progress() is first called or ReleaseProgressWaiters().
    void WaitForProgressAsked() const { FProgressAsked.wait(false); }
    void ReleaseProgressWaiters() const
    {
        if (!FProgressAsked.exchange(true)) FProgressAsked.notify_all();
    }

    TUndoRecord FUndo;

private:
    void RunBody();
    // Ask with FAskLock held.
    TFileAnswer AskLocked(const TFileQuestion &q);

    std::atomic<TFileJobState> FState{TFileJobState::jsIdle};
    std::atomic_bool FCancel{false};
    std::atomic_bool FCounting{false};
    mutable std::atomic_bool FProgressAsked{false};
    std::atomic<qint64> FItemsDone{0}, FItemsTotal{0}, FBytesDone{0}, FBytesTotal{0};
    mutable std::mutex FLock; // guards FCurrent, FResults, FAnswer, FAnswered
    std::mutex FAskLock;      // one question at a time (copies ask from pool threads)
    std::condition_variable FAnswerReady;
    QByteArray FCurrent;
    QList<QByteArray> FResults;
    TFileAnswer FAnswer = TFileAnswer::faCancel;
    bool FAnswered = false;
    bool FSkipAllErrors = false;
    bool FSucceeded = true;
    bool FRecordUndo = true;
    TQuestionHandler FHandler;
    class QThread *FThread = nullptr;
};

// Copies or moves entries. Each pair is (source, full target path); the
// convenience constructor targets dir/<name of the source>.
class TCopyJob : public TFileJob
{
    Q_OBJECT
public:
    struct TPair
    {
        QByteArray source, target;
    };
    TCopyJob(const QList<QByteArray> &sources, const QByteArray &targetDir, bool move, QObject *parent = nullptr);
    TCopyJob(const QList<TPair> &pairs, bool move, QObject *parent = nullptr);
    ~TCopyJob() override;
    bool IsMove() const { return FMove; }
    // Rename undo records ukRename instead of ukMove.
    void SetUndoKind(TUndoKind kind) { FUndoKind = kind; }
    // Answers every conflict in advance (faOverwrite, faSkip or faKeepBoth).
    void PresetConflictAnswer(TFileAnswer answer)
    {
        FHasConflictAll = true;
        FConflictAll = answer;
    }

protected:
    // A copy counts its totals on a thread of its own beside the work
    // (which need not wait for them) once the progress is asked for; a
    // move counts them first.
    void Execute() override;

private:
    // False when stopped before the end.
    bool Count(const std::atomic_bool &stop);
    enum TOutcome { ocDone, ocSkipped, ocCancelled };
    struct TCreated
    {
        QByteArray path;
        bool dir;
    };
    TOutcome TopLevel(const TPair &pair);
    TOutcome CopyEntry(const std::shared_ptr<TDirRef> &sdir, const QByteArray &sname, const QByteArray &spath,
                       const std::shared_ptr<TDirRef> &ddir, const QByteArray &dname, const QByteArray &dpath,
                       bool replace, bool merge, bool fresh = false, unsigned char listedType = 0);
    // Runs on the pool; takes the file's details from the file it opens.
    TOutcome CopyRegular(const std::shared_ptr<TDirRef> &sdir, const QByteArray &sname, const QByteArray &spath,
                         const std::shared_ptr<TDirRef> &ddir, const QByteArray &dname, const QByteArray &dpath,
                         bool replace);
    TOutcome CopyDirectory(const std::shared_ptr<TDirRef> &sdir, const QByteArray &sname, const QByteArray &spath,
                           const struct stat &st, const std::shared_ptr<TDirRef> &ddir, const QByteArray &dname,
                           const QByteArray &dpath, bool merge);
    TOutcome CopySpecial(const std::shared_ptr<TDirRef> &sdir, const QByteArray &sname, const QByteArray &spath,
                         const struct stat &st, const std::shared_ptr<TDirRef> &ddir, const QByteArray &dname,
                         const QByteArray &dpath, bool replace);
    TOutcome MoveEntry(const QByteArray &spath, const QByteArray &dpath, bool topLevel);
    // Conflict at dpath: how to go on. newTarget is set for keep-both.
    enum TConflict { cfReplace, cfMerge, cfSkip, cfCancel, cfNewName };
    TConflict ResolveConflict(const QByteArray &spath, const struct stat &sst, const QByteArray &dpath,
                              const struct stat &dst, QByteArray *newTarget);
    void CleanLeftoversOnce(int dirfd, const QByteArray &dirPath);
    void RemoveCreated(qsizetype from);
    void DeleteMovedSources(qsizetype from);

    QList<TPair> FPairs;
    bool FMove;
    TUndoKind FUndoKind;
    TFileAnswer FConflictAll = TFileAnswer::faCancel; // faOverwrite/faSkip/faKeepBoth once "for all"
    bool FHasConflictAll = false;
    std::atomic_bool FUnnamedFiles{true}; // false once the target's file system has no unnamed files
    // The copy of a regular file, run on the pool (inline on a pool thread).
    struct TCopyTask
    {
        std::shared_ptr<TDirRef> sdir, ddir;
        QByteArray sname, spath, dname, dpath;
        bool replace;
    };
    void Submit(TCopyTask task);
    void RunTask(TCopyTask &task);
    void FlushCopies();
    void WaitForCopies();
    std::vector<TCopyTask> FBatch; // copies not yet handed to the pool (walking thread)

    std::mutex FListLock;          // guards FCreated and FCopiedLeaves (pool threads add)
    QList<TCreated> FCreated;      // entries written by this job, in order
    QList<TCreated> FCopiedLeaves; // sources fully copied during a cross-device move
    QList<QByteArray> FCleaned;    // folders already freed of leftovers (walking thread only)
    std::unique_ptr<QThreadPool> FPool;
    std::counting_semaphore<8> FSlots{8}; // bounds the copies waiting to run
};

// Deletes entries for good (folders with their contents).
class TDeleteJob : public TFileJob
{
    Q_OBJECT
public:
    explicit TDeleteJob(const QList<QByteArray> &paths, QObject *parent = nullptr);

protected:
    void Execute() override;
    void Measure() override;
    // True when the entry is gone (skipped or failed entries keep their folders).
    bool DeleteTree(int dirfd, const QByteArray &name, const QByteArray &path);

    QList<QByteArray> FPaths;
};

// Moves entries into the trash; where an entry has none, asks (fqNoTrash)
// whether to delete it for good.
class TTrashJob : public TDeleteJob
{
    Q_OBJECT
public:
    explicit TTrashJob(const QList<QByteArray> &paths, QObject *parent = nullptr);

protected:
    void Execute() override;
    void Measure() override;
};

// Puts trashed entries (paths in a trash's files/) back.
class TRestoreJob : public TFileJob
{
    Q_OBJECT
public:
    explicit TRestoreJob(const QList<QByteArray> &trashed, QObject *parent = nullptr);

protected:
    void Execute() override;

private:
    QList<QByteArray> FTrashed;
};

// Creates symbolic links to the sources in a folder (a new name when taken).
class TLinkJob : public TFileJob
{
    Q_OBJECT
public:
    TLinkJob(const QList<QByteArray> &sources, const QByteArray &targetDir, QObject *parent = nullptr);

protected:
    void Execute() override;

private:
    QList<QByteArray> FSources;
    QByteArray FTargetDir;
};

// ---- shared primitives ----------------------------------------------------

// Files, folders and bytes (of regular files) below a path, the path
// itself included; links are counted, never followed. progress (when
// given) sees the running totals now and then. Stops early when *stop
// becomes true. Any thread.
struct TTreeSize
{
    qint64 files = 0, folders = 0, bytes = 0;
};
void MeasureTreeSize(const QByteArray &path, TTreeSize &size, const std::atomic_bool *stop = nullptr,
                     const std::function<void(const TTreeSize &)> &progress = {});

// "name (2).ext", "name (3).ext", ... : the first that is free in dirfd.
QByteArray KeepBothName(int dirfd, const QByteArray &name);
// True for the name of a temporary file of this engine.
bool IsFileJobTempName(const QByteArray &name);
// The message shown for an errno value.
QString FileErrorText(int error);

// Creates a folder in dir named base, or "base（n）" with the first n = 1,
// 2, ... whose name no folder bears; created exclusively, so nothing that
// exists is touched. Returns its path and its name in *name; empty when it
// could not be made (an entry other than a folder holding the name stops
// it too).
QByteArray CreateNumberedFolder(const QByteArray &dir, const QString &base, QString *name = nullptr);

// ---- undo ------------------------------------------------------------------

// The last operation that can be undone (process-wide, thread-safe). Jobs
// record themselves when they finish; the in-place rename and new-folder
// commands record with the two helpers.
void RecordUndo(const TUndoRecord &record);
void RecordRenameUndo(const QByteArray &oldPath, const QByteArray &newPath);
void RecordNewFolderUndo(const QByteArray &folder);
void ClearUndo();
TUndoRecord CurrentUndo();
// The caption of the undo command ("元に戻す - コピー(&U)"); empty when there
// is nothing to undo.
QString GetUndo();
// The job that reverses the last operation (nullptr when none); the caller
// owns and runs it. Running it clears the record.
TFileJob *MakeUndoJob(QObject *parent = nullptr);
// Runs the undo job on the calling thread without questions.
bool DoUndo();

Q_DECLARE_METATYPE(TFileQuestion)
Q_DECLARE_METATYPE(TFileAnswer)
