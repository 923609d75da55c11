#pragma once
// Drop targets for controls that are not shell views: the drop-target
// object (TDropTargetImpl), the reader of dropped data (TDataObjectReader),
// the clipboard-format table, the format items (TDFItem) and the component
// that serves a control (TCustomOleDropTarget), a message snatcher that
// turns the control's drag events into drop-target calls.
//
// Drop effects are the traditional bits: 1 copy, 2 move, 4 link (Qt's
// CopyAction, MoveAction and LinkAction). Key states are the MK_ flags made
// from the keyboard modifiers and the mouse buttons.
//
// Data formats: a format number stands for a MIME type of the dragged data.
// "CF_HDROP" (15) is text/uri-list, "CF_UNICODETEXT" (13) and "CF_TEXT" (1)
// text/plain, "Shell IDList Array" this program's ID list array; any other
// name is registered (numbers from 0xC000 up) and is itself the MIME type.
//
// Threads: user-interface thread only.

#include "dnd/MessageSnatcher.h"

#include <QList>
#include <QPoint>
#include <QString>
#include <QStringList>

#include <functional>

class QDropEvent;
class QMimeData;

inline constexpr quint32 DROPEFFECT_NONE = 0, DROPEFFECT_COPY = 1, DROPEFFECT_MOVE = 2, DROPEFFECT_LINK = 4;
inline constexpr quint32 MK_LBUTTON = 0x01, MK_RBUTTON = 0x02, MK_SHIFT = 0x04, MK_CONTROL = 0x08, MK_MBUTTON = 0x10,
                         MK_ALT = 0x20;
inline constexpr qint32 S_OK_RESULT = 0;
inline constexpr quint16 CF_TEXT = 1, CF_UNICODETEXT = 13, CF_HDROP = 15;

enum TDropEffect { ekNone, ekCopy, ekMove, ekLink };
using TDropEffects = quint32; // set of TDropEffect: bit (1 << effect)
inline constexpr TDropEffects DropEffectsOf(std::initializer_list<TDropEffect> effects)
{
    TDropEffects s = 0;
    for (TDropEffect e : effects) s |= 1u << e;
    return s;
}
// DROPEFFECT bit of an effect (0 for ekNone) and back.
quint32 DropEffectBit(TDropEffect effect);
// The key state of an event's modifiers and buttons.
quint32 KeyStateOf(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons);
// DROPEFFECT bits of Qt's actions and back.
quint32 DropEffectsOfActions(Qt::DropActions actions);
Qt::DropAction ActionOfDropEffect(quint32 effect);

// The number of a clipboard format name: the standard "CF_" names give
// their fixed numbers, any other name is registered once per process.
// 0 for an empty name.
quint16 ClipboardFormatOf(const QString &name);
// The name a number was registered under (the "CF_" name for standard ones).
QString ClipboardFormatName(quint16 format);
// The MIME type that holds a format's data in a drag.
QString MimeTypeOfFormat(quint16 format);

// Handed to drop events. Point: client coordinates of the target control.
struct TDragContext
{
    const QMimeData *DataObject = nullptr;
    quint32 KeyState = 0;
    QPoint Point;
    quint32 DropEffect = 0;
    qint32 Result = S_OK_RESULT;
};

using TDragEnterEvent =
    std::function<void(const QMimeData *data, quint32 keyState, QPoint point, quint32 &effect, qint32 &result)>;
using TDragOverEvent = std::function<void(quint32 keyState, QPoint point, quint32 &effect, qint32 &result)>;
using TDragLeaveEvent = std::function<void(qint32 &result)>;
using TDropEvent = TDragEnterEvent;

struct TIDropTargetEvents
{
    TDragEnterEvent OnDragEnter;
    TDragOverEvent OnDragOver;
    TDragLeaveEvent OnDragLeave;
    TDropEvent OnDrop;
};

// The drop target of a control (the four drop-target calls).
class TDropTargetImpl
{
public:
    TIDropTargetEvents &Events() { return FEvents; }
    const QMimeData *DataObject() const { return FDataObject; }
    quint32 DropEffect() const { return FDropEffect; }

    qint32 DragEnter(const QMimeData *data, quint32 keyState, QPoint point, quint32 &effect);
    qint32 DragOver(quint32 keyState, QPoint point, quint32 &effect);
    qint32 DragLeave();
    qint32 Drop(const QMimeData *data, quint32 keyState, QPoint point, quint32 &effect);

private:
    TIDropTargetEvents FEvents;
    quint32 FDropEffect = 0;
    const QMimeData *FDataObject = nullptr;
};

// Reads formats from dragged or pasted data.
class TDataObjectReader
{
public:
    explicit TDataObjectReader(const QMimeData *data) : FDataObject(data) {}
    bool HasFormat(quint16 format) const;
    // The raw data of a format (empty when missing).
    QByteArray GetHandle(quint16 format) const;
    // CF_HDROP: the local paths in order, appended to list.
    void GetFileList(QStringList &list) const;

private:
    const QMimeData *FDataObject;
};

class TDFItem;
using TOleDragEvent = std::function<void(QObject *sender, TDragContext &context)>;
using TOleDragLeaveEvent = std::function<void(QObject *sender, qint32 &result)>;

class TDFItem
{
public:
    TDropEffects DropEffects() const { return FDropEffects; }
    void SetDropEffects(TDropEffects effects) { FDropEffects = effects; }
    QString FormatName() const { return FCFName; }
    void SetFormatName(const QString &name) { FCFName = name; }
    QString DisplayName() const { return FCFName; }
    quint16 Format() const { return FCFValue; }
    int Tag = 0;
    // Looks the format number up from the name (when there is one).
    void Register();

    TOleDragEvent OnDragEnter, OnDragOver, OnDrop;

private:
    TDropEffects FDropEffects = DropEffectsOf({ekCopy});
    QString FCFName;
    quint16 FCFValue = 0;
};

class TDFItems
{
public:
    ~TDFItems() { qDeleteAll(FItems); }
    TDFItem *Add()
    {
        FItems.append(new TDFItem);
        return FItems.last();
    }
    int Count() const { return int(FItems.size()); }
    TDFItem *Item(int i) const { return FItems.value(i); }
    void RegisterAll();

private:
    QList<TDFItem *> FItems;
};

// The effect for data with the keys held and the effects offered: Shift
// alone prefers move, Shift with Ctrl link, anything else copy; the first
// format item the data has whose effects meet the offered ones decides
// (found is set to it); ekNone and no item when none matches.
TDropEffect ChooseDropEffect(const TDFItems &formats, const QMimeData *data, quint32 keyState, quint32 offered,
                             TDFItem **found = nullptr);

class TCustomOleDropTarget : public TCustomWinMessageSnatcher
{
    Q_OBJECT
public:
    explicit TCustomOleDropTarget(QObject *owner = nullptr);

    TDFItems &Formats() { return FFormats; }
    TDropTargetImpl &DropTarget() { return FDropTarget; }
    TDFItem *FoundItem() const { return FFoundItem; }

    TOleDragEvent OnDragEnter, OnDragOver, OnDrop;
    TOleDragLeaveEvent OnDragLeave;

protected:
    void HandleCreated(QWidget *control) override;
    void HandleDestroying(QWidget *control) override;
    void HandleMessage(QEvent *message, bool &handled) override;

private:
    void DoEnterOrOver(bool enter, const QMimeData *data, quint32 keyState, QPoint point, quint32 &effect,
                       qint32 &result);
    void DoDrop(const QMimeData *data, quint32 keyState, QPoint point, quint32 &effect, qint32 &result);
    void Apply(QDropEvent *event, quint32 effect);

    TDFItems FFormats;
    TDFItem *FFoundItem = nullptr;
    TDropTargetImpl FDropTarget;
    bool FOldAcceptDrops = false;
};
