/*
 * Builds the launch menu from a folder and starts its items. A TLaunchThread reads the folder tree
 * with ReadLaunchFolder off the user-interface thread. StartBuild numbers each build in FBuild and
 * StopThread raises that number, so only the newest thread's finish reaches ThreadFinished, which
 * fills the menu and shows it only if the folder existed. Choosing an item runs s_LaunchMenuProc:
 * PlanLaunch decides on a worker thread what the file means, and the user-interface thread then
 * starts a program, opens a document or folder, or reports failure.
 */
#include "tools/Launcher.h"

#include "base/MsgBox.h"
#include "tools/Background.h"
#include "tools/DesktopEntry.h"

#include <QAction>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QMenu>
#include <QMimeDatabase>
#include <QProcess>
#include <QSet>
#include <QUrl>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A folder, by device and inode, to see a link loop.
quint64 FolderKey(const QString &path, bool *ok)
{
    struct stat st;
    *ok = ::stat(QFile::encodeName(path).constData(), &st) == 0;
    // stat follows links, so a link to a folder gives the key of its target. A failed stat sets ok
    // to false and gives 0.
    return *ok ? (quint64(st.st_dev) << 40) ^ quint64(st.st_ino) : 0;
}

void ReadInto(const QString &folder, const std::atomic_bool &stop, int depth, QSet<quint64> &seen,
              QList<TLaunchEntry> &out)
{
    bool ok = false;
    const quint64 key = FolderKey(folder, &ok);
    // A folder already read in this walk and reached again through a link is skipped, which ends
    // link loops.
    if (!ok || seen.contains(key)) return;
    seen.insert(key);
    static const QMimeDatabase mime;
    QDir dir(folder);
    // Unsorted: the order the file system lists the entries in.
    dir.setSorting(QDir::Unsorted);
    dir.setFilter(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    const QFileInfoList infos = dir.entryInfoList();
    // Folders go before files, each group in listing order: [a.txt, B, c.desktop, D] becomes [B,
    // D, a.txt, c.desktop].
    int folderPos = 0;
    for (const QFileInfo &info : infos) {
        // The stop request is checked between entries, so a stopped read returns what it has
        // gathered so far.
        if (stop) return;
        TLaunchEntry entry;
        entry.Path = info.filePath();
        entry.Folder = info.isDir();
        if (entry.Folder) {
            entry.Caption = info.fileName();
            entry.IconName = QStringLiteral("folder");
            if (depth > 0) ReadInto(entry.Path, stop, depth - 1, seen, entry.Children);
            out.insert(folderPos++, entry);
            continue;
        }
        // completeBaseName drops only the last suffix, so "archive.tar.gz" shows as "archive.tar".
        // ".bashrc" has an empty base name and keeps its full name.
        entry.Caption = info.completeBaseName().isEmpty() ? info.fileName() : info.completeBaseName();
        if (info.suffix() == QLatin1String("desktop")) {
            const TDesktopEntryInfo desktop = ReadDesktopEntry(entry.Path);
            if (!desktop.Name.isEmpty()) entry.Caption = desktop.Name;
            entry.IconName = desktop.Icon;
        }
        // MatchExtension picks the type by name only, without reading the file.
        if (entry.IconName.isEmpty())
            entry.IconName = mime.mimeTypeForFile(entry.Path, QMimeDatabase::MatchExtension).iconName();
        out.append(entry);
    }
}

// What starting an entry means, decided on a worker thread.
struct TLaunchPlan
{
    enum Kind { Nothing, OpenFolder, Run, Open, Fail } Kind = Nothing;
    QString Target; // folder, program or document
    QStringList Args;
    QString WorkingDir;
};

bool IsProgramFile(const QString &path)
{
    const QByteArray bytes = QFile::encodeName(path);
    struct stat st;
    // The file must be regular, have some execute bit and be executable by this process. Then its
    // first bytes decide: "#!" marks a script and the four ELF magic bytes mark a binary. An
    // executable text file without "#!" is opened as a document.
    if (::stat(bytes.constData(), &st) != 0 || !S_ISREG(st.st_mode) || !(st.st_mode & 0111)
        || ::access(bytes.constData(), X_OK) != 0)
        return false;
    char head[4] = {};
    const int fd = ::open(bytes.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    const ssize_t n = fd >= 0 ? ::read(fd, head, sizeof head) : -1;
    if (fd >= 0) ::close(fd);
    return (n >= 2 && head[0] == '#' && head[1] == '!')
           || (n == 4 && head[0] == 0x7f && head[1] == 'E' && head[2] == 'L' && head[3] == 'F');
}

TLaunchPlan PlanLaunch(const QString &path)
{
    TLaunchPlan plan;
    const QFileInfo info(path);
    if (!info.exists()) return plan;
    // A link (or a link chain) to a folder opens the folder.
    if (info.isDir()) {
        if (info.isSymLink()) plan = {TLaunchPlan::OpenFolder, info.canonicalFilePath(), {}, {}};
        return plan; // a plain folder is a sub-menu, nothing to start
    }
    // A link is followed to its target for reading, while the .desktop check below uses the link's
    // own name.
    const QString file = info.isSymLink() ? info.canonicalFilePath() : path;
    if (file.isEmpty()) return {TLaunchPlan::Fail, path, {}, {}};
    if (info.suffix() == QLatin1String("desktop")) {
        const TDesktopEntryInfo entry = ReadDesktopEntry(file);
        if (!entry.Valid) return {TLaunchPlan::Fail, path, {}, {}};
        if (entry.Type == QLatin1String("Link")) {
            const QUrl url(entry.Url);
            // A file URL or an absolute path counts as local. A local folder opens as a tab and
            // any other local file opens as a document. A URL with a scheme also opens as a
            // document, and anything else fails.
            const QString local = url.isLocalFile()            ? url.toLocalFile()
                                  : entry.Url.startsWith(u'/') ? entry.Url
                                                               : QString();
            if (!local.isEmpty() && QFileInfo(local).isDir()) return {TLaunchPlan::OpenFolder, local, {}, {}};
            if (!local.isEmpty()) return {TLaunchPlan::Open, local, {}, {}};
            if (url.isValid() && !url.scheme().isEmpty()) return {TLaunchPlan::Open, entry.Url, {}, {}};
            return {TLaunchPlan::Fail, path, {}, {}};
        }
        if (entry.Type == QLatin1String("Directory")) return {TLaunchPlan::Fail, path, {}, {}};
        QStringList args = DesktopExecArguments(entry.Exec, entry, file);
        if (args.isEmpty()) return {TLaunchPlan::Fail, path, {}, {}};
        const QString program = args.takeFirst();
        // Path is used only when it names an existing folder; otherwise the working folder is left
        // empty.
        const QString dir = !entry.Path.isEmpty() && QFileInfo(entry.Path).isDir() ? entry.Path : QString();
        return {TLaunchPlan::Run, program, args, dir};
    }
    // A program file runs in its own folder; anything else opens with the desktop's handler.
    if (IsProgramFile(file)) return {TLaunchPlan::Run, file, {}, QFileInfo(file).absolutePath()};
    return {TLaunchPlan::Open, file, {}, {}};
}

} // namespace

QList<TLaunchEntry> ReadLaunchFolder(const QString &folder, const std::atomic_bool &stop, int maxDepth)
{
    QList<TLaunchEntry> out;
    QSet<quint64> seen;
    ReadInto(folder, stop, maxDepth, seen, out);
    return out;
}

TLaunchThread::TLaunchThread(const QString &folder, QObject *parent) : QThread(parent), FFolder(folder) {}

void TLaunchThread::run()
{
    // Whether the folder exists is found out here, on the worker, so a mount that does not answer
    // blocks only this thread.
    FExists = QFileInfo(FFolder).isDir();
    if (FExists) FEntries = ReadLaunchFolder(FFolder, FStop);
}

// ---------------------------------------------------------------------------

TLauncher::TLauncher(const TToolHost &host, QMenu *mnuLaunch, QObject *parent)
    : QObject(parent), FHost(host), FMenu(mnuLaunch)
{
    StartProgram = [](const QString &program, const QStringList &args, const QString &workingDir) {
        return QProcess::startDetached(program, args, workingDir);
    };
    OpenDocument = [](const QString &path) {
        // An absolute path becomes a file URL; anything else, such as the URL of a Link entry, is
        // parsed as it is.
        const QUrl url = path.startsWith(u'/') ? QUrl::fromLocalFile(path) : QUrl(path);
        return QDesktopServices::openUrl(url);
    };
    if (FMenu) {
        FFixedItems = int(FMenu->actions().size());
        FMenu->menuAction()->setVisible(false);
    }
}

TLauncher::~TLauncher()
{
    Shutdown();
}

void TLauncher::SetOptions(const QString &launchDir, bool launchVisible)
{
    FLaunchDir = launchDir;
    FLaunchVisible = launchVisible;
}

bool TLauncher::LaunchDirWanted() const
{
    return FLaunchVisible && !FLaunchDir.isEmpty();
}

void TLauncher::ApplyOptions()
{
    if (!FMenu) return;
    if (!LaunchDirWanted()) {
        FMenu->menuAction()->setVisible(false);
        StopThread();
        ClearEntries();
        // Forgetting the built folder makes the menu rebuild when it is turned back on.
        FBuiltDir.clear();
        return;
    }
    // Whether the folder exists is found out by the build (the folder may
    // sit on a mount that does not answer); the menu shows once it does.
    if (FBuiltDir != FLaunchDir) {
        FMenu->menuAction()->setVisible(false);
        Refresh();
    }
}

void TLauncher::Refresh()
{
    if (!FMenu || !LaunchDirWanted()) return;
    ClearEntries();
    FMenu->menuAction()->setEnabled(false);
    StopThread();
    StartBuild();
}

void TLauncher::OpenLaunchDir()
{
    // The menu is shown only while the folder was found.
    if (FMenu && FMenu->menuAction()->isVisible() && FHost.OpenTab) FHost.OpenTab(FLaunchDir);
}

void TLauncher::Shutdown()
{
    StopThread();
}

void TLauncher::StartBuild()
{
    // Recorded before the thread runs, so ApplyOptions with the same folder does not start a
    // second build in the meantime.
    FBuiltDir = FLaunchDir;
    auto *thread = new TLaunchThread(FLaunchDir, this);
    FThread = thread;
    // A stopped thread is deleted at once and a new one may get its
    // address: its late signal is told apart by the build's number.
    const quint64 build = ++FBuild;
    connect(thread, &QThread::finished, this, [this, thread, build] {
        // Example: build 3 is stopped, which makes FBuild 4, and the next build is 5. When thread
        // 3 finally finishes, 3 differs from 5 and nothing happens.
        if (build == FBuild) ThreadFinished(thread);
    });
    FMenu->menuAction()->setEnabled(false);
    thread->start();
}

void TLauncher::StopThread()
{
    TLaunchThread *thread = FThread;
    FThread = nullptr;
    ++FBuild; // its result, if any, is no longer wanted
    if (!thread) return;
    thread->Terminate();
    // The thread checks its request between entries; one entry on a mount
    // that stopped answering is not waited for without end: such a thread is
    // left to finish on its own and then deletes itself.
    if (!thread->wait(5000)) {
        // Detached from this object so that deleting the launcher does not delete a running
        // thread, and cut off from ThreadFinished. It then deletes itself when it ends.
        thread->setParent(nullptr);
        disconnect(thread, nullptr, this, nullptr);
        connect(thread, &QThread::finished, thread, &QObject::deleteLater);
        return;
    }
    delete thread;
}

void TLauncher::ClearEntries()
{
    if (!FMenu) return;
    const QList<QAction *> items = FMenu->actions();
    for (int i = FFixedItems; i < items.size(); ++i) {
        FMenu->removeAction(items[i]);
        if (QMenu *sub = items[i]->menu()) sub->deleteLater();
        else delete items[i];
    }
}

void TLauncher::ThreadFinished(TLaunchThread *thread)
{
    if (thread != FThread || !FMenu) return; // a stopped build, deleted by StopThread
    if (!thread->Stopped()) FillMenu(FMenu, thread->Entries(), FFixedItems);
    FMenu->menuAction()->setVisible(thread->FolderExists());
    FThread = nullptr;
    // The signal comes just before the thread's very end.
    thread->wait();
    thread->deleteLater();
    FMenu->menuAction()->setEnabled(true);
    Q_EMIT built();
}

void TLauncher::FillMenu(QMenu *menu, const QList<TLaunchEntry> &entries, int folderPos)
{
    Q_UNUSED(folderPos);
    for (const TLaunchEntry &entry : entries) {
        // An absolute icon name is treated as a file; any other name is looked up in the icon
        // theme.
        QIcon icon = entry.IconName.startsWith(u'/') ? QIcon(entry.IconName) : QIcon::fromTheme(entry.IconName);
        QAction *item = nullptr;
        if (entry.Folder) {
            auto *sub = new QMenu(entry.Caption, menu);
            sub->setIcon(icon);
            // Each sub-menu is parented to its menu, so deleting the top one frees the whole tree.
            FillMenu(sub, entry.Children, 0);
            item = sub->menuAction();
            menu->addMenu(sub);
        } else {
            item = menu->addAction(icon, entry.Caption);
            const QString path = entry.Path;
            connect(item, &QAction::triggered, this, [this, path] { s_LaunchMenuProc(path); });
        }
        item->setStatusTip(entry.Path);
        item->setToolTip(entry.Path);
        item->setProperty("hint", entry.Path);
    }
}

void TLauncher::s_LaunchMenuProc(const QString &path)
{
    // Planning touches the file system and may hang on a mount, so it runs on a worker. Acting on
    // the plan happens back on the user-interface thread.
    RunInBackground<TLaunchPlan>(
        this, [path] { return PlanLaunch(path); },
        [this, path](TLaunchPlan plan) {
            bool ok = true;
            switch (plan.Kind) {
            case TLaunchPlan::Nothing: return;
            case TLaunchPlan::OpenFolder:
                if (FHost.OpenTab) FHost.OpenTab(plan.Target);
                break;
            case TLaunchPlan::Run: ok = StartProgram(plan.Target, plan.Args, plan.WorkingDir); break;
            case TLaunchPlan::Open: ok = OpenDocument(plan.Target); break;
            case TLaunchPlan::Fail: ok = false; break;
            }
            Q_EMIT launched(path, ok);
            if (!ok) MsgBox(FHost.Window, QMessageBox::Warning, LaunchFailedText());
        });
}
