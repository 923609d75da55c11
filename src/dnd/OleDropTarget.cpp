/*
 * Turns a control's Qt drag events into the four drop-target calls and answers them through format
 * items. HandleMessage passes each drag event to TDropTargetImpl, whose events (wired in the
 * constructor) lead to DoEnterOrOver or DoDrop. These pick an effect with ChooseDropEffect, run
 * the matched item's handler and then the component's own, and write the effect back for the Qt
 * event. The item found at the last enter or over is the one that receives the drop. Alongside
 * these sit the format-name table and the conversions between Qt actions and modifiers and the
 * DROPEFFECT and MK_ bits.
 */
#include "dnd/OleDropTarget.h"

#include "shell/ShellDragData.h"
#include "util/PathText.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHash>
#include <QMimeData>
#include <QWidget>

namespace {

struct TStandardFormat
{
    const char *name;
    quint16 number;
};
constexpr TStandardFormat kStandard[] = {
    {"CF_BITMAP", 2},
    {"CF_DIB", 8},
    {"CF_DIF", 5},
    {"CF_DSPBITMAP", 130},
    {"CF_DSPENHMETAFILE", 142},
    {"CF_DSPMETAFILEPICT", 131},
    {"CF_DSPTEXT", 129},
    {"CF_ENHMETAFILE", 14},
    {"CF_HDROP", 15},
    {"CF_LOCALE", 16},
    {"CF_MAX", 18},
    {"CF_METAFILEPICT", 3},
    {"CF_OEMTEXT", 7},
    {"CF_OWNERDISPLAY", 128},
    {"CF_PALETTE", 9},
    {"CF_PENDATA", 10},
    {"CF_RIFF", 11},
    {"CF_SYLK", 4},
    {"CF_TEXT", 1},
    {"CF_TIFF", 6},
    {"CF_UNICODETEXT", 13},
    {"CF_WAVE", 12},
};

// Registered names and their numbers (from 0xC000, as the system hands them out).
QHash<QString, quint16> &Registered()
{
    // Numbers go out in order of first request: the first name gets 0xC000, the second 0xC001.
    static QHash<QString, quint16> table;
    return table;
}

} // namespace

quint16 ClipboardFormatOf(const QString &name)
{
    if (name.isEmpty()) return 0;
    // Standard names match case-sensitively; a "CF_" name not in the table falls through and is
    // registered like any other name.
    if (name.startsWith(QLatin1String("CF_")))
        for (const TStandardFormat &f : kStandard)
            if (name == QLatin1String(f.name)) return f.number;
    QHash<QString, quint16> &table = Registered();
    // Registered names ignore case, as the system's table does.
    for (auto it = table.cbegin(); it != table.cend(); ++it)
        if (it.key().compare(name, Qt::CaseInsensitive) == 0) return it.value();
    // The table only grows, so its size is the count of numbers handed out so far.
    const quint16 number = quint16(0xC000 + table.size());
    // The key keeps the spelling of the first request.
    table.insert(name, number);
    return number;
}

QString ClipboardFormatName(quint16 format)
{
    for (const TStandardFormat &f : kStandard)
        if (f.number == format) return QLatin1String(f.name);
    // An unknown number gives an empty name, because QHash::key returns a default value when
    // nothing matches.
    return Registered().key(format);
}

QString MimeTypeOfFormat(quint16 format)
{
    switch (format) {
    case CF_HDROP: return QLatin1String(kUriListMime);
    case CF_TEXT:
    case CF_UNICODETEXT: return QStringLiteral("text/plain");
    default: break;
    }
    const QString name = ClipboardFormatName(format);
    if (name.compare(QLatin1String("Shell IDList Array"), Qt::CaseInsensitive) == 0)
        return QLatin1String(kShellIDListArrayMime);
    return name;
}

quint32 DropEffectBit(TDropEffect effect)
{
    switch (effect) {
    case ekCopy: return DROPEFFECT_COPY;
    case ekMove: return DROPEFFECT_MOVE;
    case ekLink: return DROPEFFECT_LINK;
    default: return DROPEFFECT_NONE;
    }
}

quint32 KeyStateOf(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons)
{
    quint32 k = 0;
    if (buttons & Qt::LeftButton) k |= MK_LBUTTON;
    if (buttons & Qt::RightButton) k |= MK_RBUTTON;
    if (buttons & Qt::MiddleButton) k |= MK_MBUTTON;
    if (modifiers & Qt::ShiftModifier) k |= MK_SHIFT;
    if (modifiers & Qt::ControlModifier) k |= MK_CONTROL;
    if (modifiers & Qt::AltModifier) k |= MK_ALT;
    return k;
}

quint32 DropEffectsOfActions(Qt::DropActions actions)
{
    quint32 e = 0;
    if (actions & Qt::CopyAction) e |= DROPEFFECT_COPY;
    if (actions & Qt::MoveAction) e |= DROPEFFECT_MOVE;
    if (actions & Qt::LinkAction) e |= DROPEFFECT_LINK;
    return e;
}

Qt::DropAction ActionOfDropEffect(quint32 effect)
{
    // When several bits are set, one action is picked in the order move, copy, link: 3 gives
    // MoveAction.
    if (effect & DROPEFFECT_MOVE) return Qt::MoveAction;
    if (effect & DROPEFFECT_COPY) return Qt::CopyAction;
    if (effect & DROPEFFECT_LINK) return Qt::LinkAction;
    return Qt::IgnoreAction;
}

// ---- drop target and reader ----------------------------------------------------

qint32 TDropTargetImpl::DragEnter(const QMimeData *data, quint32 keyState, QPoint point, quint32 &effect)
{
    // Kept so that DragOver, which gets no data, can reach it through DataObject().
    FDataObject = data;
    FDropEffect = effect;
    qint32 result = S_OK_RESULT;
    if (FEvents.OnDragEnter) FEvents.OnDragEnter(data, keyState, point, effect, result);
    return result;
}

qint32 TDropTargetImpl::DragOver(quint32 keyState, QPoint point, quint32 &effect)
{
    FDropEffect = effect;
    qint32 result = S_OK_RESULT;
    if (FEvents.OnDragOver) FEvents.OnDragOver(keyState, point, effect, result);
    return result;
}

qint32 TDropTargetImpl::DragLeave()
{
    FDropEffect = 0;
    qint32 result = S_OK_RESULT;
    if (FEvents.OnDragLeave) FEvents.OnDragLeave(result);
    // Cleared only after the handler, so leave handlers can still read the data.
    FDataObject = nullptr;
    return result;
}

qint32 TDropTargetImpl::Drop(const QMimeData *data, quint32 keyState, QPoint point, quint32 &effect)
{
    FDataObject = data;
    // Starts at 0: unless a handler sets an effect, Apply refuses the drop.
    effect = 0;
    FDropEffect = 0;
    qint32 result = S_OK_RESULT;
    if (FEvents.OnDrop) FEvents.OnDrop(data, keyState, point, effect, result);
    FDataObject = nullptr;
    return result;
}

bool TDataObjectReader::HasFormat(quint16 format) const
{
    // Null data or format 0 (a nameless item) never matches.
    if (!FDataObject || !format) return false;
    // Files only: a drag of web links alone is refused when it enters.
    if (format == CF_HDROP)
        return FDataObject->hasFormat(QLatin1String(kUriListMime))
               && !PathsOfUriList(FDataObject->data(QLatin1String(kUriListMime))).isEmpty();
    return FDataObject->hasFormat(MimeTypeOfFormat(format));
}

QByteArray TDataObjectReader::GetHandle(quint16 format) const
{
    if (!HasFormat(format)) return {};
    return FDataObject->data(MimeTypeOfFormat(format));
}

void TDataObjectReader::GetFileList(QStringList &list) const
{
    // Nothing is appended when the data holds no usable file list; the list is never cleared here.
    if (!HasFormat(CF_HDROP)) return;
    for (const QByteArray &path : PathsOfUriList(FDataObject->data(QLatin1String(kUriListMime))))
        list.append(DecodeFileName(path));
}

void TDFItem::Register()
{
    // A nameless item keeps its number (0 by default), which HasFormat refuses.
    if (!FCFName.isEmpty()) FCFValue = ClipboardFormatOf(FCFName);
}

void TDFItems::RegisterAll()
{
    // Runs when attaching; an item added later must call Register itself.
    for (TDFItem *item : FItems) item->Register();
}

TDropEffect ChooseDropEffect(const TDFItems &formats, const QMimeData *data, quint32 keyState, quint32 offered,
                             TDFItem **found)
{
    if (found) *found = nullptr;
    // DROPEFFECT bits become set bits (1 << effect): offered 3 (copy and move) gives 6.
    TDropEffects offer = 0;
    if (offered & DROPEFFECT_COPY) offer |= DropEffectsOf({ekCopy});
    if (offered & DROPEFFECT_MOVE) offer |= DropEffectsOf({ekMove});
    if (offered & DROPEFFECT_LINK) offer |= DropEffectsOf({ekLink});
    TDropEffect preferred = ekCopy;
    if ((keyState & MK_SHIFT) && !(keyState & MK_CONTROL)) preferred = ekMove;
    else if ((keyState & MK_SHIFT) && (keyState & MK_CONTROL)) preferred = ekLink;
    const TDataObjectReader reader(data);
    // Items are tried in order; the first item with a common effect whose format the data has
    // decides, even when it lacks the preferred effect. Example: Shift held, offered 3, item
    // allows copy only: allowed is 2, the move bit 4 is absent, so the result is ekCopy.
    for (int i = 0; i < formats.Count(); ++i) {
        TDFItem *item = formats.Item(i);
        const TDropEffects allowed = item->DropEffects() & offer;
        if (!allowed || !reader.HasFormat(item->Format())) continue;
        if (found) *found = item;
        if (allowed & (1u << preferred)) return preferred;
        for (TDropEffect e : {ekCopy, ekMove, ekLink})
            if (allowed & (1u << e)) return e;
    }
    return ekNone;
}

// ---- the component ---------------------------------------------------------------

TCustomOleDropTarget::TCustomOleDropTarget(QObject *owner) : TCustomWinMessageSnatcher(owner)
{
    TIDropTargetEvents &e = FDropTarget.Events();
    e.OnDragEnter = [this](const QMimeData *data, quint32 keys, QPoint pt, quint32 &effect, qint32 &result) {
        DoEnterOrOver(true, data, keys, pt, effect, result);
    };
    e.OnDragOver = [this](quint32 keys, QPoint pt, quint32 &effect, qint32 &result) {
        // Over gets no data of its own, so it uses what DragEnter stored.
        DoEnterOrOver(false, FDropTarget.DataObject(), keys, pt, effect, result);
    };
    e.OnDragLeave = [this](qint32 &result) {
        if (OnDragLeave) OnDragLeave(this, result);
    };
    e.OnDrop = [this](const QMimeData *data, quint32 keys, QPoint pt, quint32 &effect, qint32 &result) {
        DoDrop(data, keys, pt, effect, result);
    };
}

void TCustomOleDropTarget::HandleCreated(QWidget *control)
{
    FFormats.RegisterAll();
    // Remembered so that HandleDestroying can put the control's setting back.
    FOldAcceptDrops = control->acceptDrops();
    control->setAcceptDrops(true);
}

void TCustomOleDropTarget::HandleDestroying(QWidget *control)
{
    if (control) control->setAcceptDrops(FOldAcceptDrops);
}

void TCustomOleDropTarget::DoEnterOrOver(bool enter, const QMimeData *data, quint32 keyState, QPoint point,
                                         quint32 &effect, qint32 &result)
{
    // Reset on each call, so a spot without a match leaves no item to receive the drop.
    FFoundItem = nullptr;
    const TDropEffect chosen = ChooseDropEffect(FFormats, data, keyState, effect, &FFoundItem);
    TDragContext context;
    context.DataObject = data;
    context.KeyState = keyState;
    context.Point = point;
    context.DropEffect = DropEffectBit(chosen);
    context.Result = result;
    if (FFoundItem) {
        // The item's handler runs first; the component's own handler then sees, and may change,
        // what the item left in the context.
        const TOleDragEvent &itemEvent = enter ? FFoundItem->OnDragEnter : FFoundItem->OnDragOver;
        if (itemEvent) itemEvent(this, context);
    }
    const TOleDragEvent &own = enter ? OnDragEnter : OnDragOver;
    if (own) own(this, context);
    // The chosen effect, after both handlers, goes back to HandleMessage for the Qt event.
    effect = context.DropEffect;
    result = context.Result;
}

void TCustomOleDropTarget::DoDrop(const QMimeData *data, quint32 keyState, QPoint point, quint32 &effect,
                                  qint32 &result)
{
    TDragContext context;
    context.DataObject = data;
    context.KeyState = keyState;
    context.Point = point;
    context.DropEffect = FDropTarget.DropEffect();
    context.Result = result;
    if (FFoundItem && FFoundItem->OnDrop) FFoundItem->OnDrop(this, context);
    if (OnDrop) OnDrop(this, context);
    effect = context.DropEffect;
    result = context.Result;
}

void TCustomOleDropTarget::Apply(QDropEvent *event, quint32 effect)
{
    if (effect) {
        // Effects the drag does not offer are removed; if none is left, the effect itself still
        // sets the action. Example: effect 2 with only copy possible gives allowed 0, so the
        // action is MoveAction.
        const quint32 allowed = effect & DropEffectsOfActions(event->possibleActions());
        event->setDropAction(ActionOfDropEffect(allowed ? allowed : effect));
        event->accept();
    } else {
        event->ignore();
    }
}

void TCustomOleDropTarget::HandleMessage(QEvent *message, bool &handled)
{
    switch (message->type()) {
    case QEvent::DragEnter: {
        auto *e = static_cast<QDragEnterEvent *>(message);
        // The offered actions as DROPEFFECT bits; the handlers may narrow them in place.
        quint32 effect = DropEffectsOfActions(e->possibleActions());
        FDropTarget.DragEnter(e->mimeData(), KeyStateOf(e->modifiers(), e->buttons()), e->position().toPoint(), effect);
        // A matching format keeps the drag coming even when this spot says no.
        if (FFoundItem) {
            // Qt sends no further move or drop events for a drag whose enter was ignored, so a
            // match is accepted; an effect of 0 then shows IgnoreAction at this spot.
            e->setDropAction(effect ? ActionOfDropEffect(effect) : e->proposedAction());
            e->accept();
            if (!effect) e->setDropAction(Qt::IgnoreAction);
        } else {
            e->ignore();
        }
        // Handled, so the control's own drag handling and OnMessage are both skipped.
        handled = true;
        break;
    }
    case QEvent::DragMove: {
        auto *e = static_cast<QDragMoveEvent *>(message);
        quint32 effect = DropEffectsOfActions(e->possibleActions());
        FDropTarget.DragOver(KeyStateOf(e->modifiers(), e->buttons()), e->position().toPoint(), effect);
        Apply(e, effect);
        handled = true;
        break;
    }
    case QEvent::DragLeave:
        FDropTarget.DragLeave();
        handled = true;
        break;
    case QEvent::Drop: {
        auto *e = static_cast<QDropEvent *>(message);
        quint32 effect = 0;
        FDropTarget.Drop(e->mimeData(), KeyStateOf(e->modifiers(), e->buttons()), e->position().toPoint(), effect);
        Apply(e, effect);
        handled = true;
        break;
    }
    default: break;
    }
}
