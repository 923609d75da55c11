#pragma once
// The file drop target of a control: accepts dragged files (CF_HDROP, that
// is text/uri-list) with the effects it is given and hands the dropped file
// names to its owner's handlers.
//
// Threads: user-interface thread only.

#include "dnd/OleDropTarget.h"

class TFileDropTarget : public TCustomOleDropTarget
{
    Q_OBJECT
public:
    explicit TFileDropTarget(QObject *owner = nullptr);

    QWidget *WinControl() const { return Control(); }
    void SetWinControl(QWidget *control) { SetControl(control); }
    TDropEffects DropEffects() const { return FDropEffects; }
    void SetDropEffects(TDropEffects effects);
    // The file names of the last drop, in the order of the data.
    const QStringList &DroppedFiles() const { return FDroppedFiles; }

    TOleDragEvent OnFileDragEnter, OnFileDragOver, OnFileDrop;
    TOleDragLeaveEvent OnFileDragLeave;

private:
    TDFItem *fileItem_;
    TDropEffects FDropEffects = DropEffectsOf({ekCopy});
    QStringList FDroppedFiles;
    bool FMatched = false;
};
