// Snatcher chain, effect choice, format table and the file drop target,
// driven with real drag events sent to a widget.

#include "dnd/FileDropTarget.h"
#include "shell/ShellDragData.h"

#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Builds drag data holding one local-file URL per path, in the order given; an empty list gives
// data whose URL list is empty.
std::unique_ptr<QMimeData> Files(const QStringList &paths)
{
    auto data = std::make_unique<QMimeData>();
    QList<QUrl> urls;
    for (const QString &p : paths) urls.append(QUrl::fromLocalFile(p));
    data->setUrls(urls);
    return data;
}

// Builds drag data that carries plain text only, with no URLs, so it stands for a drag that holds
// no files.
std::unique_ptr<QMimeData> Text(const QString &text)
{
    auto data = std::make_unique<QMimeData>();
    data->setText(text);
    return data;
}

// Sends drag events straight to one widget, so the drop target sees the same enter, move, leave
// and drop sequence as in a real drag; the offered actions and the held keys are fields, so a test
// can change them before any event.
struct Dragger
{
    QWidget *target;
    Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;
    Qt::KeyboardModifiers keys = Qt::NoModifier;
    bool Enter(const QMimeData *data, QPoint at = {5, 6})
    {
        QDragEnterEvent e(at, offered, data, Qt::LeftButton, keys);
        // A newly built event starts out accepted, so it is ignored first; after sending,
        // isAccepted() is true only if the target itself accepted it.
        e.ignore();
        QCoreApplication::sendEvent(target, &e);
        last = e.isAccepted() ? e.dropAction() : Qt::IgnoreAction;
        return e.isAccepted();
    }
    Qt::DropAction Move(const QMimeData *data, QPoint at = {7, 8})
    {
        QDragMoveEvent e(at, offered, data, Qt::LeftButton, keys);
        e.ignore();
        QCoreApplication::sendEvent(target, &e);
        return last = e.isAccepted() ? e.dropAction() : Qt::IgnoreAction;
    }
    void Leave()
    {
        QDragLeaveEvent e;
        QCoreApplication::sendEvent(target, &e);
    }
    Qt::DropAction Drop(const QMimeData *data, QPoint at = {9, 10})
    {
        // No button is pressed at a drop, because the release is what ends the drag.
        QDropEvent e(at, offered, data, Qt::NoButton, keys);
        e.ignore();
        QCoreApplication::sendEvent(target, &e);
        // A drop that the target ignores is reported as IgnoreAction, the same value a refused
        // enter or move gives.
        return e.isAccepted() ? e.dropAction() : Qt::IgnoreAction;
    }
    // Holds the action of the latest enter or move, or IgnoreAction when that event was refused.
    Qt::DropAction last = Qt::IgnoreAction;
};

} // namespace

TEST(DropTarget, FormatNames)
{
    EXPECT_EQ(ClipboardFormatOf(QStringLiteral("CF_UNICODETEXT")), 13);
    EXPECT_EQ(ClipboardFormatOf(QStringLiteral("CF_HDROP")), 15);
    EXPECT_EQ(ClipboardFormatOf(QStringLiteral("CF_WAVE")), 12);
    const quint16 ids = ClipboardFormatOf(QStringLiteral("Shell IDList Array"));
    // A name outside the standard set still gets an id, and that id lies at or above 0xC000.
    EXPECT_GE(ids, 0xC000);
    // The lookup ignores case: the lower-case spelling gives back the very same id.
    EXPECT_EQ(ClipboardFormatOf(QStringLiteral("shell idlist array")), ids);
    EXPECT_NE(ClipboardFormatOf(QStringLiteral("FileGroupDescriptorW")), ids);
    EXPECT_GE(ClipboardFormatOf(QStringLiteral("CF_NOT_STANDARD")), 0xC000);
    // Ids map back to the MIME type under which the data travels; for CF_HDROP that is the
    // text/uri-list of the dropped files.
    EXPECT_EQ(MimeTypeOfFormat(ids), QLatin1String(kShellIDListArrayMime));
    EXPECT_EQ(MimeTypeOfFormat(CF_HDROP), QStringLiteral("text/uri-list"));
    // An empty name stands for no format and gives 0.
    EXPECT_EQ(ClipboardFormatOf(QString()), 0);
}

TEST(DropTarget, ChooseDropEffectTable)
{
    struct Case
    {
        quint32 keys, offered;
        TDropEffects itemEffects;
        TDropEffect expected;
    };
    const TDropEffects copy = DropEffectsOf({ekCopy}), all = DropEffectsOf({ekCopy, ekMove, ekLink});
    // Read a row as keys, offer, item's effects, result. Shift alone wants move and Shift with
    // Control wants link; no key, Control alone or Alt alone end in copy here. The wish is kept
    // only when the offer and the item both allow it; otherwise the first effect they share is
    // taken, copy before move. In the last row Shift+Control wants link, the offer has only copy
    // and move, so copy wins. With nothing shared the result is ekNone.
    const Case cases[] = {
        {0, 7, copy, ekCopy},
        {MK_SHIFT, 7, copy, ekCopy}, // Shift wants move, only copy allowed
        {MK_SHIFT, 7, DropEffectsOf({ekMove, ekCopy}), ekMove},
        {MK_SHIFT | MK_CONTROL, 7, all, ekLink},
        {MK_CONTROL, 7, all, ekCopy},
        {MK_ALT, 7, all, ekCopy},
        {0, DROPEFFECT_MOVE, all, ekMove},  // preferred not offered: first allowed
        {0, DROPEFFECT_LINK, copy, ekNone}, // nothing in common
        {MK_SHIFT | MK_CONTROL, DROPEFFECT_COPY | DROPEFFECT_MOVE, all, ekCopy},
    };
    // Every row drags the same single local file, which carries the CF_HDROP format that the item
    // asks for.
    const auto files = Files({QStringLiteral("/tmp/x")});
    for (const Case &c : cases) {
        // Each row builds a fresh list with a single item, so the allowed effects are exactly
        // those of the row; RegisterAll runs once the item's format and effects are set and before
        // the lookup.
        TDFItems items;
        TDFItem *item = items.Add();
        item->SetFormatName(QStringLiteral("CF_HDROP"));
        item->SetDropEffects(c.itemEffects);
        items.RegisterAll();
        TDFItem *found = nullptr;
        EXPECT_EQ(ChooseDropEffect(items, files.get(), c.keys, c.offered, &found), c.expected)
            << c.keys << ' ' << c.offered << ' ' << c.itemEffects;
        // The item is reported exactly when an effect was chosen; a result of ekNone leaves it
        // null.
        EXPECT_EQ(found, c.expected == ekNone ? nullptr : item);
    }
    // Data without the item's format: none, no item.
    TDFItems items;
    items.Add()->SetFormatName(QStringLiteral("CF_HDROP"));
    items.RegisterAll();
    // Starts as a non-null value that is never dereferenced, so the next check proves that
    // ChooseDropEffect writes nullptr itself when nothing matches.
    TDFItem *found = reinterpret_cast<TDFItem *>(1);
    EXPECT_EQ(ChooseDropEffect(items, Text(QStringLiteral("x")).get(), 0, 7, &found), ekNone);
    EXPECT_EQ(found, nullptr);
}

TEST(DropTarget, FileDropHandsOverFilesWithClientPoint)
{
    QWidget w;
    TFileDropTarget target;
    // The target allows move and copy but not link.
    target.SetDropEffects(DropEffectsOf({ekMove, ekCopy}));
    target.SetWinControl(&w);
    // Attaching the target to the widget turns on drop acceptance; detaching it turns it off
    // again.
    EXPECT_TRUE(w.acceptDrops());
    QList<QPoint> points;
    QStringList dropped;
    target.OnFileDragOver = [&](QObject *sender, TDragContext &c) {
        EXPECT_EQ(sender, &target);
        points.append(c.Point);
    };
    target.OnFileDrop = [&](QObject *, TDragContext &c) {
        points.append(c.Point);
        dropped = target.DroppedFiles();
        // When the drop handler runs, the drop effect is still 0; what the handler stores is what
        // the drop reports.
        EXPECT_EQ(c.DropEffect, 0u); // the target decides what the drop did
        c.DropEffect = DROPEFFECT_COPY;
    };
    const auto files = Files({QStringLiteral("/tmp/a b"), QStringLiteral("/tmp/c")});
    Dragger d{&w};
    // Shift held for the whole drag asks for move, which the target allows.
    d.keys = Qt::ShiftModifier;
    EXPECT_TRUE(d.Enter(files.get()));
    EXPECT_EQ(d.Move(files.get()), Qt::MoveAction);
    // The drag asked for move, yet the drop reports copy, because the drop handler set
    // DROPEFFECT_COPY.
    EXPECT_EQ(d.Drop(files.get()), Qt::CopyAction);
    // Paths come back as plain local paths in drag order, with the space inside a name kept.
    EXPECT_EQ(dropped, (QStringList{QStringLiteral("/tmp/a b"), QStringLiteral("/tmp/c")}));
    // Only the move at (7,8) and the drop at (9,10) are recorded: entering at (5,6) calls neither
    // handler, and each point reaches the handler unchanged.
    EXPECT_EQ(points, (QList<QPoint>{{7, 8}, {9, 10}}));
    target.SetWinControl(nullptr);
    EXPECT_FALSE(w.acceptDrops());
}

TEST(DropTarget, TextIsNotAFileAndLeaveIsReported)
{
    QWidget w;
    TFileDropTarget target;
    target.SetWinControl(&w);
    int events = 0, leaves = 0;
    // Both handlers share one counter, so a call to either one would show up.
    target.OnFileDragOver = target.OnFileDrop = [&](QObject *, TDragContext &) { ++events; };
    target.OnFileDragLeave = [&](QObject *, qint32 &) { ++leaves; };
    Dragger d{&w};
    const auto text = Text(QStringLiteral("hello"));
    // Text carries no file URL, so the drag is refused as it enters, any later move is ignored
    // too, and no handler is called.
    EXPECT_FALSE(d.Enter(text.get()));
    EXPECT_EQ(d.Move(text.get()), Qt::IgnoreAction);
    EXPECT_EQ(events, 0);
    // Files entering and leaving: the leave is passed on although no enter
    // handler is set.
    const auto files = Files({QStringLiteral("/tmp/a")});
    EXPECT_TRUE(d.Enter(files.get()));
    // The leave follows an accepted enter of files.
    d.Leave();
    EXPECT_EQ(leaves, 1);
}

// Web links alone are no files: the drag is refused as it enters (it used
// to be taken and then do nothing); a mix with a file is taken.
TEST(DropTarget, WebLinksAloneAreRefusedAtTheEnter)
{
    QWidget w;
    TFileDropTarget target;
    target.SetWinControl(&w);
    int drops = 0;
    target.OnFileDrop = [&](QObject *, TDragContext &) { ++drops; };
    Dragger d{&w};
    auto links = std::make_unique<QMimeData>();
    links->setUrls({QUrl(QStringLiteral("https://example.org/a")), QUrl(QStringLiteral("ftp://example.org/b"))});
    // Both URLs are remote, so the enter is refused.
    EXPECT_FALSE(d.Enter(links.get()));
    // A drop of the same links after the refused enter is ignored and reaches no drop handler.
    EXPECT_EQ(d.Drop(links.get()), Qt::IgnoreAction);
    EXPECT_EQ(drops, 0);
    auto mixed = std::make_unique<QMimeData>();
    mixed->setUrls({QUrl(QStringLiteral("https://example.org/a")), QUrl::fromLocalFile(QStringLiteral("/tmp/a"))});
    // One local file among web links is enough for the enter to be accepted.
    EXPECT_TRUE(d.Enter(mixed.get()));
}

TEST(DropTarget, TwoSnatchersOnOneControl)
{
    QWidget w;
    // Kept on the heap so it can be destroyed while still attached, in the middle of the test.
    auto inner = std::make_unique<TCustomMessageSnatcher>();
    TCustomMessageSnatcher outer;
    QStringList order;
    inner->OnMessage = [&](TCustomMessageSnatcher *, QEvent *e, bool &) {
        if (e->type() == QEvent::User) order.append(QStringLiteral("inner"));
    };
    outer.OnMessage = [&](TCustomMessageSnatcher *, QEvent *e, bool &) {
        if (e->type() == QEvent::User) order.append(QStringLiteral("outer"));
    };
    inner->SetControl(&w);
    outer.SetControl(&w);
    // The snatcher attached last heads the chain of the control, and Prev leads back to the one
    // attached before it.
    EXPECT_EQ(TCustomMessageSnatcher::SnatcherOf(&w), &outer);
    EXPECT_EQ(outer.Prev(), inner.get());
    QEvent e(QEvent::User);
    QCoreApplication::sendEvent(&w, &e);
    // Events pass along the chain from the newest snatcher to the oldest.
    EXPECT_EQ(order, (QStringList{QStringLiteral("outer"), QStringLiteral("inner")}));
    // Destroying the inner snatcher takes it out of the chain; the outer one stays at the head and
    // still gets the event.
    inner.reset();
    order.clear();
    QCoreApplication::sendEvent(&w, &e);
    EXPECT_EQ(order, QStringList{QStringLiteral("outer")});
    EXPECT_EQ(TCustomMessageSnatcher::SnatcherOf(&w), &outer);
    // A handled message stops there.
    TCustomMessageSnatcher third;
    // Marks user events as handled, so they go no further down the chain.
    third.OnMessage = [](TCustomMessageSnatcher *, QEvent *e, bool &handled) { handled = e->type() == QEvent::User; };
    third.SetControl(&w);
    order.clear();
    QCoreApplication::sendEvent(&w, &e);
    // The newest snatcher handled the event, so neither the outer nor the inner one saw it.
    EXPECT_TRUE(order.isEmpty());
}

TEST(DropTarget, ControlGoingDetachesEverySnatcher)
{
    TFileDropTarget a, b;
    {
        QWidget w;
        a.SetWinControl(&w);
        b.SetWinControl(&w);
    }
    // Destroying the widget detaches both snatchers, the head and the one behind it, and each
    // one's control becomes null.
    EXPECT_EQ(a.WinControl(), nullptr);
    EXPECT_EQ(b.WinControl(), nullptr);
    QWidget other;
    a.SetWinControl(&other); // usable again
    // A detached target can be attached to another widget and is then its only snatcher.
    EXPECT_EQ(TCustomMessageSnatcher::SnatcherOf(&other), &a);
}
