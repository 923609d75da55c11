#pragma once
// Cut, copy and paste of files through the clipboard, in the forms other
// Linux file managers read and write (text/uri-list with the GNOME and KDE
// cut marks) plus this program's ID list array. Any program's plain
// text/uri-list (a browser, xclip) pastes as a copy.
//
// Threads: user-interface thread only.

#include <QByteArray>
#include <QSet>
#include <QStringList>

class QMimeData;
class QWidget;
class TShellIDList;

// Puts the items of a selection on the clipboard, marked for moving on
// paste when cut.
void SetClipboardFiles(const TShellIDList &list, bool cut);

// The files of clipboard-like data: the ID list array when it has one, the
// URI list otherwise; *cut tells whether they were cut. False when it holds
// no files.
bool FilesOfMimeData(const QMimeData *data, QList<QByteArray> &paths, bool *cut = nullptr);
// The same of the clipboard.
bool ClipboardHasFiles();
bool ClipboardFiles(QList<QByteArray> &paths, bool *cut = nullptr);

// Pastes the clipboard's files into a folder: copied, or moved when they
// were cut (the clipboard is emptied after a complete move, as other file
// managers do). True when everything was done.
bool PasteClipboardInto(const QString &folder, QWidget *owner = nullptr);

// The paths cut on the clipboard (for the ghosted look), kept until the
// clipboard changes.
const QSet<QByteArray> &CutPathsOnClipboard();
