#pragma once
// The main window's file-tool commands: batch rename, attributes, single
// rename (F2), new folder, new text file, new files from templates, the
// multi-level folder dialog, and copying paths or names to the clipboard.
//
// User-interface thread only.

#include <QString>

class QMimeData;
class TMainForm;

// Gives the commands of the main menu (and the file list's "新規作成"
// sub-menu) their handlers and keeps their enabled states.
void InstallFileTools(TMainForm *form);

// "フォルダ(&D)": a new numbered folder in the list's folder, selected for
// renaming; a failure is told.
void NewFolderCommand(TMainForm *form);

// The clipboard data of the path commands: the texts joined by CR LF (no
// line break after the last) and the paths as text/uri-list.
QMimeData *PathsMimeData(const QString &text, const QStringList &paths);
