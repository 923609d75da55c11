#include "filetools/BatchRenameJob.h"

#include "shell/ShellNamespace.h"
#include "util/PathText.h"

#include <QHash>

#include <algorithm>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

TBatchRenameJob::TBatchRenameJob(const QByteArray &folder, const QList<TRow> &rows, QObject *parent)
    : TFileJob(parent), FFolder(folder), FRows(rows)
{
    FUndo.kind = TUndoKind::ukRename;
}

QString TBatchRenameJob::ContinueText(const QString &oldPath, const QString &newName)
{
    return QStringLiteral("変更前：") + oldPath + QStringLiteral("\r\n") + newName + QStringLiteral("\r\n")
           + QStringLiteral("名前の変更が出来ませんでした。続行しますか？");
}

int TBatchRenameJob::RenameStep(const QByteArray &from, const QByteArray &to)
{
    if (!IsValidEntryName(from) || !IsValidEntryName(to)) return EINVAL;
    const int err = FDir >= 0 ? RenameAtNoReplace(FDir, from, FDir, to)
                              : RenameAtNoReplace(AT_FDCWD, JoinPath(FFolder, from), AT_FDCWD, JoinPath(FFolder, to));
    if (err == 0) FUndo.pairs.append({JoinPath(FFolder, from), JoinPath(FFolder, to)});
    return err;
}

QByteArray TBatchRenameJob::TempNameFor(const QByteArray &name)
{
    // Not the engine's ".part" pattern: leftovers of those are removed, and
    // this one holds a user's file until the circle is closed.
    struct stat st;
    for (;;) {
        const QByteArray prefix =
            ".brellin-swap-" + QByteArray::number(::getpid()) + '-' + QByteArray::number(++FTempCounter) + '-';
        const QByteArray candidate = prefix + name.left(255 - prefix.size());
        if (::fstatat(FDir >= 0 ? FDir : AT_FDCWD, (FDir >= 0 ? candidate : JoinPath(FFolder, candidate)).constData(),
                      &st, AT_SYMLINK_NOFOLLOW)
                != 0
            && errno == ENOENT)
            return candidate;
    }
}

bool TBatchRenameJob::RenameCycle(const QList<int> &members)
{
    // members[t]'s new name is members[t + 1]'s old name, and the last one's
    // is the first one's: park the first, move the others back to front,
    // then bring the parked one to its new name.
    const qsizetype undoMark = FUndo.pairs.size();
    const QByteArray temp = TempNameFor(FRows[members[0]].oldName);
    QList<QPair<QByteArray, QByteArray>> steps;
    steps.append({FRows[members[0]].oldName, temp});
    for (qsizetype t = members.size() - 1; t >= 1; --t)
        steps.append({FRows[members[t]].oldName, FRows[members[t]].newName});
    steps.append({temp, FRows[members[0]].newName});
    for (qsizetype s = 0; s < steps.size(); ++s) {
        if (RenameStep(steps[s].first, steps[s].second) == 0) continue;
        // Put back what was done, newest first, so that no entry is left
        // under the temporary name.
        for (qsizetype b = s - 1; b >= 0; --b) {
            const QByteArray &from = steps[b].second, &to = steps[b].first;
            if (FDir >= 0) RenameAtNoReplace(FDir, from, FDir, to);
            else RenameAtNoReplace(AT_FDCWD, JoinPath(FFolder, from), AT_FDCWD, JoinPath(FFolder, to));
        }
        FUndo.pairs.resize(undoMark);
        return false;
    }
    return true;
}

bool TBatchRenameJob::AskContinue(int row)
{
    MarkFailed();
    FFailed.append(row);
    TFileQuestion q;
    q.kind = TFileQuestionKind::fqError;
    q.source = JoinPath(FFolder, FRows[row].oldName);
    q.target = JoinPath(FFolder, FRows[row].newName);
    q.canRetry = false;
    q.message = ContinueText(DecodeFileName(q.source), DecodeFileName(FRows[row].newName));
    return Ask(q) == TFileAnswer::faSkip;
}

void TBatchRenameJob::Execute()
{
    FDir = ::open(FFolder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const int n = int(FRows.size());
    AddTotals(n, 0);

    // Circles among the rows: next[i] is the row whose old name is row i's
    // new name. Each row has at most one next, so following them from any
    // row ends at a row without one or runs into a circle.
    QHash<QByteArray, int> byOldName;
    byOldName.reserve(n);
    for (int i = 0; i < n; ++i)
        if (FRows[i].oldName != FRows[i].newName) byOldName.insert(FRows[i].oldName, i);
    std::vector<int> next(size_t(n), -1), cycleOf(size_t(n), -1);
    for (int i = 0; i < n; ++i)
        if (FRows[i].oldName != FRows[i].newName) next[size_t(i)] = byOldName.value(FRows[i].newName, -1);
    QList<QList<int>> cycles;
    {
        std::vector<char> state(size_t(n), 0); // 0 new, 1 on the current path, 2 done
        for (int s = 0; s < n; ++s) {
            QList<int> path;
            int i = s;
            while (i >= 0 && state[size_t(i)] == 0) {
                state[size_t(i)] = 1;
                path.append(i);
                i = next[size_t(i)];
            }
            if (i >= 0 && state[size_t(i)] == 1) {
                // A circle from i to the end of the path, in order from its first row.
                QList<int> members = path.mid(path.indexOf(i));
                const qsizetype first = std::min_element(members.begin(), members.end()) - members.begin();
                std::rotate(members.begin(), members.begin() + first, members.end());
                for (int m : members) cycleOf[size_t(m)] = int(cycles.size());
                cycles.append(members);
            }
            for (int p : path) state[size_t(p)] = 2;
        }
    }

    std::vector<char> done(size_t(n), 0);
    for (int i = 0; i < n; ++i) {
        if (Cancelled()) break;
        if (done[size_t(i)]) continue;
        if ((i & 31) == 0) SetCurrent(JoinPath(FFolder, FRows[i].oldName));
        if (cycleOf[size_t(i)] >= 0) {
            const QList<int> &members = cycles[cycleOf[size_t(i)]];
            for (int m : members) done[size_t(m)] = 1;
            const bool ok = RenameCycle(members);
            AddDone(members.size(), 0);
            if (!ok && !AskContinue(i)) break;
            continue;
        }
        done[size_t(i)] = 1;
        const int err = FRows[i].oldName == FRows[i].newName ? 0 : RenameStep(FRows[i].oldName, FRows[i].newName);
        AddDone(1, 0);
        if (err != 0 && !AskContinue(i)) break;
    }
    if (FDir >= 0) ::close(FDir);
    FDir = -1;
}
