#pragma once
// What the tool menus, the launcher and the bars need from the main window,
// as a small set of calls the window fills in. Keeps these subsystems apart
// from the window's own structure.
//
// User-interface thread only.

#include <QPoint>
#include <QString>
#include <QStringList>

#include <functional>

class QAction;
class QWidget;

struct TToolHost
{
    QWidget *Window = nullptr;
    QString BaseDir; // ends with "/"
    // The main-menu command of that name (fixed or built at run time).
    std::function<QAction *(const QString &name)> FindCommand;
    // Full paths of the file list's selected entries, in list order.
    std::function<QStringList()> SelectedPaths;
    // Full path of the file list's focused entry; empty when none.
    std::function<QString()> FocusedPath;
    // The folder the file list shows (a file-system path; may be empty).
    std::function<QString()> CurrentFolder;
    // Opens a folder in a tab (or activates its tab).
    std::function<void(const QString &path)> OpenTab;
    // Shows a folder in the active tab, replacing its folder.
    std::function<void(const QString &path)> ShowInActiveTab;
    // Opens a path's folder in a tab and selects the entry.
    std::function<void(const QString &path)> OpenFolderShowingItem;
    // A short message in the status bar (errors the user must see).
    std::function<void(const QString &text)> StatusMessage;
    // Where pop-ups of keyboard commands open (screen coordinates).
    std::function<QPoint()> PopupPoint;
    // Whether hidden folders are listed in folder menus.
    std::function<bool()> IncludeHidden;
};
