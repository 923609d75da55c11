#pragma once
// Renames the rows of a batch rename, in order, inside one folder: each old
// name to its new name, never replacing anything (a new name that is taken
// fails that row only). Rows whose new names go round in a circle (a -> b,
// b -> a) are renamed through a temporary name, so that both arrive and
// neither is lost. A failed row asks the owner whether to go on (skip:
// continue, cancel: stop; rows already renamed stay renamed).
//
// The finished job's undo record (ukRename) holds every step it took, so
// one undo gives every row its old name back.
//
// Threads: as TFileJob.

#include "shell/FileOperation.h"

#include <QByteArray>
#include <QList>
#include <QString>

class TBatchRenameJob : public TFileJob
{
    Q_OBJECT
public:
    struct TRow
    {
        QByteArray oldName, newName;
    };
    TBatchRenameJob(const QByteArray &folder, const QList<TRow> &rows, QObject *parent = nullptr);

    // Rows that could not be renamed (after the job finished).
    QList<int> FailedRows() const { return FFailed; }

    // The question asked when a row cannot be renamed.
    static QString ContinueText(const QString &oldPath, const QString &newName);

protected:
    void Execute() override;

private:
    // 0 or an errno value.
    int RenameStep(const QByteArray &from, const QByteArray &to);
    // A free temporary name in the folder for the entry `name`.
    QByteArray TempNameFor(const QByteArray &name);
    bool RenameCycle(const QList<int> &members);
    // False when the owner said stop.
    bool AskContinue(int row);

    QByteArray FFolder;
    QList<TRow> FRows;
    QList<int> FFailed;
    int FDir = -1;
    int FTempCounter = 0;
};
