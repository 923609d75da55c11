#pragma once
// The launcher: the menu mnuLaunch mirrors a folder (LaunchDir) of programs,
// documents, ".desktop" files and links, sub-folders as sub-menus.
//
// TLaunchThread reads the folder on a thread of its own into a tree of
// entries: in every folder the sub-folders first, then the other entries,
// each group in the order the file system lists them. It stops early when
// asked. TLauncher keeps the menu disabled while a thread runs and builds
// the entries into the menu when it has finished; a refresh or shutdown
// stops a running thread and waits for it.
//
// Starting an entry (s_LaunchMenuProc) looks at it on a worker thread: a
// folder (or a link or ".desktop" Link to one) opens in a tab; a ".desktop"
// Application runs its Exec line; a program runs; anything else opens with
// the desktop's application. A failure shows "起動できませんでした".
//
// TLauncher: user-interface thread only. TLaunchThread: see its members.

#include "tools/ToolHost.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QThread>

#include <atomic>
#include <memory>

class QAction;
class QMenu;

struct TLaunchEntry
{
    QString Caption;  // file name without extension (a .desktop file's Name)
    QString Path;     // full path (the item's hint)
    QString IconName; // a theme icon name, or an absolute icon file
    bool Folder = false;
    QList<TLaunchEntry> Children; // folders only
};

// Reads `folder` as the launcher shows it. `stop` is polled between
// entries; sub-folders are read to at most `maxDepth` levels and a folder
// reached twice (a link loop) is not read again. Any thread.
QList<TLaunchEntry> ReadLaunchFolder(const QString &folder, const std::atomic_bool &stop, int maxDepth = 16);

class TLaunchThread : public QThread
{
    Q_OBJECT
public:
    explicit TLaunchThread(const QString &folder, QObject *parent = nullptr);
    // Any thread: asks the thread to end at the next entry.
    void Terminate() { FStop = true; }
    bool Stopped() const { return FStop; }
    // Valid once the thread has finished without being stopped.
    const QList<TLaunchEntry> &Entries() const { return FEntries; }
    bool FolderExists() const { return FExists; }

protected:
    void run() override; // Execute

private:
    QString FFolder;
    std::atomic_bool FStop{false};
    bool FExists = false;
    QList<TLaunchEntry> FEntries;
};

class TLauncher : public QObject
{
    Q_OBJECT
public:
    // mnuLaunch: the launcher menu with its three fixed items.
    TLauncher(const TToolHost &host, QMenu *mnuLaunch, QObject *parent = nullptr);
    ~TLauncher() override;

    // The options it follows; Refresh/Apply read them.
    void SetOptions(const QString &launchDir, bool launchVisible);
    // Visible exactly when LaunchVisible is on and LaunchDir exists; builds
    // the menu when it was not built for this folder yet (start-up, and
    // after the options changed LaunchDir or LaunchVisible). Whether the
    // folder exists is learnt by the build thread: the menu shows when it
    // has finished.
    void ApplyOptions();
    // mnuLaunchRefresh: stops a running build, empties the menu, builds anew.
    void Refresh();
    // mnuLauncDir: opens the folder in a tab.
    void OpenLaunchDir();
    // Shutdown: stops a running build and waits for it.
    void Shutdown();

    bool Building() const { return FThread && FThread->isRunning(); }
    TLaunchThread *LaunchThread() const { return FThread; }
    // s_LaunchMenuProc: starts the entry of that path.
    void s_LaunchMenuProc(const QString &path);

    // How programs and documents are started; tests replace them.
    std::function<bool(const QString &program, const QStringList &args, const QString &workingDir)> StartProgram;
    std::function<bool(const QString &path)> OpenDocument;

    static QString LaunchFailedText() { return QStringLiteral("起動できませんでした"); }

Q_SIGNALS:
    // After a build has reached the menu.
    void built();
    // After an entry was started (ok) or failed.
    void launched(const QString &path, bool ok);

private:
    void StartBuild();
    void StopThread();
    void ClearEntries();
    void FillMenu(QMenu *menu, const QList<TLaunchEntry> &entries, int folderPos);
    void ThreadFinished(TLaunchThread *thread);
    bool LaunchDirWanted() const;

    TToolHost FHost;
    QPointer<QMenu> FMenu;
    int FFixedItems = 3;
    QString FLaunchDir;
    bool FLaunchVisible = false;
    QPointer<TLaunchThread> FThread;
    quint64 FBuild = 0;  // number of the latest build
    QString FBuiltDir; // the folder the menu was (or is being) built from
};
