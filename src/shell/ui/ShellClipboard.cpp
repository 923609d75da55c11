#include "shell/ui/ShellClipboard.h"

#include "shell/ShellDragData.h"
#include "shell/ShellIDList.h"
#include "shell/ui/ShellFileOperation.h"
#include "util/PathText.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QTimer>

namespace {
// The cut set of CutPathsOnClipboard is up to date.
bool CutCacheValid = false;
} // namespace

void SetClipboardFiles(const TShellIDList &list, bool cut)
{
    if (!list.Count()) return;
    CutCacheValid = false; // asked again by the handlers of the change
    QApplication::clipboard()->setMimeData(MakeDragData(list, cut));
}

bool FilesOfMimeData(const QMimeData *data, QList<QByteArray> &paths, bool *cut)
{
    paths.clear();
    if (cut) *cut = false;
    if (!data) return false;
    const QString ids = QString::fromLatin1(kShellIDListArrayMime);
    if (data->hasFormat(ids)) {
        PItemIDList parent = nullptr;
        QList<PItemIDList> items;
        if (ParseShellIDListArray(data->data(ids), &parent, &items)) {
            TShellIDList2 list;
            list.SetParentID(parent);
            for (PItemIDList item : items) list.AddOwned(item);
            const PShellFolder folder = list.GetShellFolder();
            for (int i = 0; folder && i < list.Count(); ++i) {
                const QByteArray path = folder->ChildPathBytes(list.ItemID(i));
                if (!path.isEmpty()) paths.append(path);
            }
        }
    }
    if (paths.isEmpty()) paths = PathsOfUriList(data->data(QString::fromLatin1(kUriListMime)));
    if (paths.isEmpty()) return false;
    if (cut) {
        const QByteArray gnome = data->data(QString::fromLatin1(kGnomeCopiedFilesMime));
        const QByteArray kde = data->data(QString::fromLatin1(kKdeCutSelectionMime));
        *cut = gnome.startsWith("cut\n") || gnome == "cut" || kde.trimmed() == "1";
    }
    return true;
}

bool ClipboardFiles(QList<QByteArray> &paths, bool *cut)
{
    return FilesOfMimeData(QApplication::clipboard()->mimeData(), paths, cut);
}

bool ClipboardHasFiles()
{
    // The offered formats only: the data of a large clipboard owned by
    // another program is fetched and parsed once, when pasting.
    const QMimeData *data = QApplication::clipboard()->mimeData();
    return data
           && (data->hasFormat(QString::fromLatin1(kShellIDListArrayMime))
               || data->hasFormat(QString::fromLatin1(kUriListMime)));
}

bool PasteClipboardInto(const QString &folder, QWidget *owner)
{
    QList<QByteArray> paths;
    bool cut = false;
    if (folder.isEmpty() || !ClipboardFiles(paths, &cut)) return false;
    QStringList sources;
    for (const QByteArray &p : paths) sources.append(DecodeFileName(p));
    const bool ok = cut ? ShellMoveFiles(sources, folder, FOF_ALLOWUNDO, owner)
                        : ShellCopyFiles(sources, folder, FOF_ALLOWUNDO, owner);
    if (ok && cut) QApplication::clipboard()->clear();
    return ok;
}

const QSet<QByteArray> &CutPathsOnClipboard()
{
    static QSet<QByteArray> cache;
    static const bool connected = [] {
        QObject::connect(QApplication::clipboard(), &QClipboard::dataChanged, [] { CutCacheValid = false; });
        return true;
    }();
    Q_UNUSED(connected);
    // The data's identity as well: a handler of dataChanged connected
    // before this one may ask first. Under X11 asking for the data is a
    // round trip to the server, and every painted row asks: it is done once
    // per pass of the event loop.
    static const QMimeData *seen = nullptr;
    static bool lookedThisPass = false;
    if (!lookedThisPass) {
        lookedThisPass = true;
        QTimer::singleShot(0, QApplication::clipboard(), [] { lookedThisPass = false; });
        const QMimeData *now = QApplication::clipboard()->mimeData();
        if (now != seen) CutCacheValid = false;
        seen = now;
    }
    if (!CutCacheValid) {
        cache.clear();
        QList<QByteArray> paths;
        bool cut = false;
        if (ClipboardFiles(paths, &cut) && cut) cache = QSet<QByteArray>(paths.cbegin(), paths.cend());
        CutCacheValid = true;
    }
    return cache;
}
