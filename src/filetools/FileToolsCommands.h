#pragma once
// The main window's file-tool commands: batch rename, attributes, single
// rename (F2), new folder, new text file, new files from templates, the
// multi-level folder dialog, and copying paths or names to the clipboard.
// The window hands over what the commands work on (TFileToolsHost); the
// commands take their handlers and keep their enabled states.
//
// User-interface thread only.

#include "filetools/NewItems.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

class QAction;
class QMenu;
class QMimeData;
class QWidget;
class TDirMonitor;
class TShellListViewEx;
class TShellTreeViewEx;

struct TFileToolsHost
{
    QWidget *window = nullptr; // owner of the dialogs and message boxes
    TShellListViewEx *list = nullptr;
    TShellTreeViewEx *tree = nullptr; // may be missing
    TDirMonitor *monitor = nullptr;   // the folder monitor; may be missing
    QMenu *viewPopup = nullptr;       // the list's background menu; may be missing
    QString iniFile;                  // the option file
    QString baseDir;                  // ends with "/"; holds "template"
    std::function<QAction *(const QString &)> findCommand;
    std::function<QMenu *(const QString &)> findMenu;
    std::function<bool(const QString &, std::function<void()>)> setHandler;
    std::function<QString()> contextFolder; // the tree folder under the context menu, or ""
    std::function<void(const QString &)> selectForRename;
};

class TFileTools : public QObject
{
    Q_OBJECT
public:
    // Gives the main menu's commands their handlers (and the list's
    // "新規作成" sub-menu its template items).
    TFileTools(TFileToolsHost host, QObject *parent = nullptr);

    void BatchRename();
    void ChangeAttributes();
    void SingleRename();
    // A new numbered folder or text file in the list's folder, selected for
    // renaming; a failure is told.
    void NewFolder();
    void NewTextFile();
    void NewFromTemplate(const QString &templatePath);
    void CreateDirs();
    void CopyPaths();
    void CopyNames();
    // The commands' enabled states (the keys act as the items would).
    void UpdateEnabled();
    void FillTemplateItems(QMenu *menu);

private:
    QList<QByteArray> SelectedPaths() const;
    void RefreshViews();
    void SyncUndoCommand();
    void HoldMonitorWhileEditing();
    void CreateNewEntry(const QString &what, const std::function<TNewItem(const QByteArray &)> &create);

    TFileToolsHost FHost;
};

// The clipboard data of the path commands: the texts joined by CR LF (no
// line break after the last) and the paths as text/uri-list.
QMimeData *PathsMimeData(const QString &text, const QStringList &paths);
