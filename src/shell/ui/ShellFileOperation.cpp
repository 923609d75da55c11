/*
 * Turns the text paths of the program's commands into byte paths for the file-job engine and runs
 * copy, move, trash and delete jobs through RunFileJob with an owner window for its dialogs.
 * ShellFileOperation dispatches by operation code: delete goes to ShellDeleteFiles, copy and move
 * build one TCopyJob, and any other code returns false. The copy and move helpers only fix the
 * operation code.
 */
#include "shell/ui/ShellFileOperation.h"

#include "base/MsgBox.h"
#include "shell/FileOperation.h"
#include "shell/ui/FileJobRunner.h"
#include "util/PathText.h"
#include "util/uSub.h"

#include <QApplication>

#include <memory>

namespace {

// Empty entries are dropped, so a list of only empty texts counts as empty; a trailing delimiter
// is taken off before encoding.
QList<QByteArray> Encoded(const QStringList &paths)
{
    QList<QByteArray> out;
    for (const QString &p : paths)
        if (!p.isEmpty()) out.append(EncodeFileName(ExcludeLastBackslash(p)));
    return out;
}

QWidget *OwnerOr(QWidget *owner)
{
    // With no owner given, the active window owns the dialogs; that may itself be null.
    return owner ? owner : QApplication::activeWindow();
}

QString NameOf(const QString &path)
{
    const QString p = ExcludeLastBackslash(path);
    // A path without a slash gives -1 + 1 = 0, so the whole text is the name.
    return p.mid(p.lastIndexOf(u'/') + 1);
}

} // namespace

bool ShellDeleteFiles(const QStringList &paths, bool toTrash, QWidget *owner, bool confirm)
{
    const QList<QByteArray> list = Encoded(paths);
    if (list.isEmpty()) return false;
    owner = OwnerOr(owner);
    if (confirm) {
        // One item is named in the question; more are counted.
        const QString what = list.size() == 1 ? QStringLiteral("'%1' を").arg(NameOf(paths.first()))
                                              : QStringLiteral("これらの %1 個の項目を").arg(list.size());
        const QString text = toTrash ? what + QStringLiteral("ごみ箱に移動しますか?")
                                     : what + QStringLiteral("完全に削除しますか?\r\nこの操作は元に戻せません。");
        // Any answer but Yes, closing the box included, cancels with false before any job is made.
        if (MsgBox(owner, QMessageBox::Question, text, QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
            return false;
    }
    std::unique_ptr<TFileJob> job(toTrash ? static_cast<TFileJob *>(new TTrashJob(list)) : new TDeleteJob(list));
    return RunFileJob(job.get(), owner,
                      toTrash ? QStringLiteral("ごみ箱に移動しています...") : QStringLiteral("削除しています..."));
}

bool ShellFileOperation(const QStringList &sources, const QString &destination, unsigned operation, unsigned flags,
                        QWidget *owner)
{
    owner = OwnerOr(owner);
    // For a delete, FOF_ALLOWUNDO chooses the trash and FOF_NOCONFIRMATION skips the question.
    if (operation == FO_DELETE)
        return ShellDeleteFiles(sources, flags & FOF_ALLOWUNDO, owner, !(flags & FOF_NOCONFIRMATION));
    if (operation != FO_COPY && operation != FO_MOVE) return false;
    const QList<QByteArray> list = Encoded(sources);
    const QString target = ExcludeLastBackslash(destination);
    // No sources left after encoding, or an empty destination, does nothing and returns false.
    if (list.isEmpty() || target.isEmpty()) return false;
    TCopyJob job(list, EncodeFileName(target), operation == FO_MOVE);
    job.SetRecordUndo(flags & FOF_ALLOWUNDO);
    // A taken name keeps both entries instead of asking.
    if (flags & FOF_RENAMEONCOLLISION) job.PresetConflictAnswer(TFileAnswer::faKeepBoth);
    return RunFileJob(
        &job, owner, operation == FO_MOVE ? QStringLiteral("移動しています...") : QStringLiteral("コピーしています..."),
        flags & FOF_SILENT);
}

bool ShellCopyFiles(const QStringList &sources, const QString &destination, unsigned flags, QWidget *owner)
{
    return ShellFileOperation(sources, destination, FO_COPY, flags, owner);
}

bool ShellMoveFiles(const QStringList &sources, const QString &destination, unsigned flags, QWidget *owner)
{
    return ShellFileOperation(sources, destination, FO_MOVE, flags, owner);
}
