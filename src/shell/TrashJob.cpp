/*
 * TTrashJob reuses TDeleteJob's path list and records its undo as a trash. Measure counts one unit
 * per path with no bytes. Execute trashes the paths in order. Where an expected undo stamp is
 * given, it first asks before trashing an entry that has changed. When the entry's file system has
 * no trash (EXDEV), it offers a permanent delete; other errors offer a retry.
 */
#include "shell/FileJobPrivate.h"
#include "shell/FsPrimitives.h"

#include "shell/Trash.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace FileJobs;

TTrashJob::TTrashJob(const QList<QByteArray> &paths, QObject *parent) : TDeleteJob(paths, parent)
{
    FUndo.kind = TUndoKind::ukTrash;
}

void TTrashJob::Measure()
{
    AddTotals(FPaths.size(), 0);
}

void TTrashJob::Execute()
{
    bool deleteAll = false, takeChanged = false;
    for (qsizetype i = 0; i < FPaths.size(); ++i) {
        const QByteArray &p = FPaths[i];
        if (Cancelled()) break;
        SetCurrent(p);
        // Paths beyond FExpected are not checked, and once "overwrite all" is answered no further
        // path is checked.
        if (i < FExpected.size() && !takeChanged && UndoStampOf(p) != FExpected[i]) {
            // Not the entry that was made (written again, or replaced).
            TFileQuestion q;
            q.kind = TFileQuestionKind::fqChanged;
            q.source = p;
            q.canRetry = false;
            q.message = QStringLiteral("'%1' はコピーした後に変更されています。ごみ箱に移動しますか?").arg(Shown(p));
            const TFileAnswer a = Ask(q);
            if (a == TFileAnswer::faOverwriteAll) takeChanged = true;
            else if (a != TFileAnswer::faOverwrite) {
                // A cancel answer skips the entry without counting it as failed.
                if (a != TFileAnswer::faCancel) MarkFailed();
                continue;
            }
        }
        for (;;) {
            QByteArray trashed;
            const int err = TrashPath(p, &trashed);
            if (!err) {
                // The pair from original to trashed path is what undo uses to restore the entry.
                FUndo.pairs.append({p, trashed});
                AddResult(trashed);
                AddDone(1, 0);
                break;
            }
            if (err == EXDEV) {
                // Once "delete all" has been answered, later entries are deleted without asking.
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
                    // A deleted entry has no new path, so its result is empty.
                    if (DeleteTree(AT_FDCWD, p, p)) AddResult(QByteArray());
                } else if (a != TFileAnswer::faCancel) {
                    MarkFailed();
                }
                break;
            }
            // Only a retry answer runs TrashPath again; any other answer moves on to the next
            // path.
            if (AskError(p, err, QStringLiteral("'%1' をごみ箱に移動できません。")) != ecRetry) break;
        }
    }
}

