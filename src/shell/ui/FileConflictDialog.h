#pragma once
// The question of a file operation when the target name is taken: the two
// entries side by side (size, modification time) and the answers
// overwrite, skip, keep both and cancel, with "apply to all".
//
// Threads: user-interface thread only.

#include "shell/FileOperation.h"

#include <QDialog>

class QCheckBox;

class TfrmFileConflict : public QDialog
{
    Q_OBJECT
public:
    TfrmFileConflict(const TFileQuestion &question, QWidget *parent = nullptr);
    // The answer chosen (faCancel when the window was closed).
    TFileAnswer Answer() const { return FAnswer; }
    // Shows the dialog and returns the answer.
    static TFileAnswer Ask(QWidget *parent, const TFileQuestion &question);

private:
    void Choose(TFileAnswer one, TFileAnswer all);

    QCheckBox *chkApplyAll;
    TFileAnswer FAnswer = TFileAnswer::faCancel;
};
