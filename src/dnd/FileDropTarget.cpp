/*
 * Sets up one format item for CF_HDROP and forwards its enter, over and drop calls to the owner's
 * file events. A drop first refills DroppedFiles from the data, and a leave reaches
 * OnFileDragLeave only after a file enter or over was seen.
 */
#include "dnd/FileDropTarget.h"

TFileDropTarget::TFileDropTarget(QObject *owner) : TCustomOleDropTarget(owner)
{
    fileItem_ = Formats().Add();
    fileItem_->SetFormatName(QStringLiteral("CF_HDROP"));
    fileItem_->SetDropEffects(FDropEffects);
    fileItem_->Register();
    fileItem_->OnDragEnter = [this](QObject *, TDragContext &context) {
        FMatched = true;
        if (OnFileDragEnter) OnFileDragEnter(this, context);
    };
    fileItem_->OnDragOver = [this](QObject *, TDragContext &context) {
        FMatched = true;
        if (OnFileDragOver) OnFileDragOver(this, context);
    };
    fileItem_->OnDrop = [this](QObject *, TDragContext &context) {
        FMatched = false;
        // Cleared first because GetFileList appends to the list.
        FDroppedFiles.clear();
        TDataObjectReader(context.DataObject).GetFileList(FDroppedFiles);
        if (OnFileDrop) OnFileDrop(this, context);
    };
    OnDragLeave = [this](QObject *, qint32 &result) {
        // Passed on only when the drag had been one of files.
        if (FMatched && OnFileDragLeave) OnFileDragLeave(this, result);
        FMatched = false;
    };
}

void TFileDropTarget::SetDropEffects(TDropEffects effects)
{
    FDropEffects = effects;
    // The item needs the new effects too, since choosing an effect reads the item's effects and
    // not FDropEffects.
    fileItem_->SetDropEffects(effects);
}
