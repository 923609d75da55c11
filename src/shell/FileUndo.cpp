/*
 * Holds one process-wide undo record for the last file operation behind a mutex, offers a menu
 * label for it, and turns it into a job that reverses it. Recording replaces the previous record.
 * MakeUndoJob takes the record and clears it in one locked step, so each record is undone at most
 * once.
 */
#include "shell/FileOperation.h"

#include <memory>
#include <mutex>
#include <sys/stat.h>

// ---- undo ------------------------------------------------------------------------

namespace {
std::mutex g_undoLock;
// Empty pairs mean there is nothing to undo. GetUndo and MakeUndoJob both test the pairs rather
// than the kind.
TUndoRecord g_undo; // guarded by g_undoLock
} // namespace

void RecordUndo(const TUndoRecord &record)
{
    std::lock_guard lock(g_undoLock);
    g_undo = record;
}

void RecordRenameUndo(const QByteArray &oldPath, const QByteArray &newPath)
{
    RecordUndo({TUndoKind::ukRename, {{oldPath, newPath}}, {}, {}});
}

void RecordNewFolderUndo(const QByteArray &folder)
{
    // The first path stays empty because undoing needs only the created folder, which MakeUndoJob
    // trashes.
    RecordUndo({TUndoKind::ukNewFolder, {{QByteArray(), folder}}, {}, {}});
}

void ClearUndo()
{
    RecordUndo({});
}

TUndoRecord CurrentUndo()
{
    std::lock_guard lock(g_undoLock);
    return g_undo;
}

QString GetUndo()
{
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

TUndoStamp UndoStampOf(const QByteArray &path)
{
    struct stat st;
    if (::lstat(path.constData(), &st) != 0) return {};
    // A failed lstat gives an empty stamp. The time is the modification time in nanoseconds, so 5
    // s and 7 ns give 5000000007.
    return {quint64(st.st_dev), quint64(st.st_ino), qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

TFileJob *MakeUndoJob(QObject *parent)
{
    TUndoRecord r;
    {
        std::lock_guard lock(g_undoLock);
        r = g_undo;
        // The record is cleared inside the same lock, so two callers cannot both build a job from
        // one record.
        g_undo = {};
    }
    if (r.pairs.isEmpty()) return nullptr;
    TFileJob *job = nullptr;
    QList<QByteArray> seconds;
    for (const auto &p : r.pairs) seconds.append(p.second);
    switch (r.kind) {
    case TUndoKind::ukCopy: {
        auto *trash = new TTrashJob(seconds, parent);
        // Stamps are handed over only when there is exactly one per copied path.
        if (r.stamps.size() == seconds.size()) trash->ExpectEntries(r.stamps);
        job = trash;
        break;
    }
    case TUndoKind::ukNewFolder: job = new TTrashJob(seconds, parent); break;
    case TUndoKind::ukTrash: job = new TRestoreJob(seconds, parent); break;
    case TUndoKind::ukMove:
    case TUndoKind::ukRename: {
        QList<TCopyJob::TPair> back;
        // The pairs are swapped and walked last to first, so moves A to B and then B to C are
        // undone as C to B, then B to A.
        for (qsizetype i = r.pairs.size() - 1; i >= 0; --i) back.append({r.pairs[i].second, r.pairs[i].first});
        auto *move = new TCopyJob(back, true, parent);
        move->MakeFoldersFirst(r.removedFolders);
        job = move;
        break;
    }
    case TUndoKind::ukNone: return nullptr;
    }
    job->SetRecordUndo(false);
    return job;
}

bool DoUndo()
{
    std::unique_ptr<TFileJob> job(MakeUndoJob());
    return job && job->Run();
}
