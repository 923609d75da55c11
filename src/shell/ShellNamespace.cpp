/*
 * Provides file-system helpers for the namespace: a directory writability test, a sub-folder
 * probe, hidden-name and flag tests, and the attribute set of plain entries. It also reads the
 * home, desktop and trash locations into settings. Special-folder numbers map to paths or to
 * lists. It builds a volume's absolute list under コンピューター or ネットワーク. It derives a trashed file's
 * .trashinfo path.
 */
#include "shell/ShellNamespace.h"

#include "shell/ShellNamespacePrivate.h"
#include "shell/Volumes.h"
#include "util/PathText.h"

#include <QDir>
#include <QStandardPaths>
#include <QtNumeric>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <limits>

using namespace ShellNs;

bool ShellNs::FolderWritable(const QByteArray &path)
{
    // Creating or removing entries needs both write and search permission on the directory.
    // AT_EACCESS checks with the effective ids.
    return !path.isEmpty() && ::faccessat(AT_FDCWD, path.constData(), W_OK | X_OK, AT_EACCESS) == 0;
}

// True when the folder has a subfolder (links to folders count). Gives up
// optimistically after many entries.
bool ShellNs::HasSubFolders(const QByteArray &path)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    DIR *dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return false;
    }
    bool found = false;
    int seen = 0;
    while (struct dirent *de = ::readdir(dir)) {
        // Skips "." and "..", which every directory has.
        if (de->d_name[0] == '.' && (!de->d_name[1] || (de->d_name[1] == '.' && !de->d_name[2]))) continue;
        if (++seen > 10000) {
            found = true;
            break;
        }
        if (de->d_type == DT_DIR) {
            found = true;
            break;
        }
        // For links and unknown types, the target's type has to be asked. statx follows the link
        // here, so a link to a directory counts. AT_NO_AUTOMOUNT keeps the probe from mounting
        // anything.
        if (de->d_type == DT_LNK || de->d_type == DT_UNKNOWN) {
            struct statx sx;
            if (::statx(::dirfd(dir), de->d_name, AT_NO_AUTOMOUNT, STATX_TYPE, &sx) == 0 && S_ISDIR(sx.stx_mode)) {
                found = true;
                break;
            }
        }
    }
    ::closedir(dir);
    return found;
}

bool ShellNs::IsHiddenName(const char *name, int length)
{
    return length > 0 && name[0] == '.';
}

// Attributes of a file-system entry (ikFolder, ikFile) in a folder.
quint32 ShellNs::FsEntryAttributes(PCItemIDList e, const QByteArray &fullPath, bool folderWritable, bool precise,
                                   quint32 mask)
{
    TFsData d;
    if (!ReadFsData(e, d)) return 0;
    // Every entry can be copied, linked and shown in a property sheet. Moving, renaming and
    // deleting depend on write access to the containing folder.
    quint32 a = iaFileSystem | iaCanCopy | iaCanLink | iaHasPropSheet;
    if (folderWritable) a |= iaCanMove | iaCanRename | iaCanDelete;
    if (d.kind == ikFolder) {
        a |= iaFolder | iaDropTarget;
        // The sub-folder probe runs only when the mask asks for iaHasSubFolder and precise is set.
        // Otherwise a folder is assumed to have sub-folders.
        if (!(mask & iaHasSubFolder) || !precise || HasSubFolders(fullPath)) a |= iaHasSubFolder;
    } else {
        a |= iaStream;
    }
    if (d.flags & efLink) a |= iaLink;
    // Links are never marked read-only. For example, an entry with mode 0444 gets iaReadOnly, and
    // one with mode 0644 does not.
    if ((d.flags & efStat) && !(d.flags & efLink) && !(d.mode & S_IWUSR)) a |= iaReadOnly;
    const char *name;
    int length;
    // Hidden entries are also ghosted, so they can be drawn dimmed.
    if (ElementNameView(e, name, length) && IsHiddenName(name, length)) a |= iaHidden | iaGhosted;
    return a;
}

bool ShellNs::WantsFullPath(quint32 flags)
{
    // A full path is wanted only for a parsing name that is not limited to the folder.
    return (flags & SHGDN_FORPARSING) && !(flags & SHGDN_INFOLDER);
}

QString ShellNs::FsNameOf(PCItemIDList e)
{
    const char *name;
    int length;
    return ElementNameView(e, name, length) ? DecodeFileName(name, length) : QString();
}

bool ShellNs::WantEntry(quint32 flags, bool folder)
{
    return folder ? (flags & SHCONTF_FOLDERS) : (flags & SHCONTF_NONFOLDERS);
}

// ---- settings ----------------------------------------------------------------

TSettings ShellNs::ReadSettings()
{
    TSettings s;
    s.home = CleanAbsolutePath(EncodeFileName(QDir::homePath()));
    // An empty home path falls back to "/", so later joins always have an absolute base.
    if (s.home.isEmpty()) s.home = "/";
    const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    QByteArray d = CleanAbsolutePath(EncodeFileName(desktop));
    struct stat st;
    // The desktop is kept only when it is an existing directory; otherwise it stays empty, and
    // SpecialFolderPath answers with home.
    if (!d.isEmpty() && ::stat(d.constData(), &st) == 0 && S_ISDIR(st.st_mode)) s.desktop = d;
    QByteArray data = EncodeFileName(qEnvironmentVariable("XDG_DATA_HOME"));
    // XDG_DATA_HOME counts only when it is absolute. For example, with home "/home/me" and no
    // usable value, the trash is "/home/me/.local/share/Trash".
    if (data.isEmpty() || data[0] != '/') data = JoinPath(s.home, ".local/share");
    s.homeTrash = JoinPath(CleanAbsolutePath(data), "Trash");
    return s;
}

QString SpecialFolderPath(int csidl)
{
    const TSettings s = CurrentSettings();
    const QByteArray config = [&] {
        QByteArray c = EncodeFileName(qEnvironmentVariable("XDG_CONFIG_HOME"));
        return (c.isEmpty() || c[0] != '/') ? JoinPath(s.home, ".config") : CleanAbsolutePath(c);
    }();
    // The data directory is recovered by cutting "/Trash" off homeTrash.
    const QByteArray data = s.homeTrash.left(s.homeTrash.lastIndexOf('/'));
    switch (csidl) {
    case csidlDesktop:
    case csidlDesktopDirectory: return DecodeFileName(s.desktop.isEmpty() ? s.home : s.desktop);
    case csidlPersonal: return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    case csidlPrograms:
    case csidlStartMenu: return DecodeFileName(JoinPath(data, "applications"));
    case csidlStartup: return DecodeFileName(JoinPath(config, "autostart"));
    case csidlWindows: return QStringLiteral("/");
    case csidlSystem: return QStringLiteral("/usr/bin");
    case csidlProgramFiles: return QStringLiteral("/usr/local/bin");
    case csidlProfile: return DecodeFileName(s.home);
    default: return {};
    }
}

PItemIDList SpecialFolderItemID(int csidl)
{
    switch (csidl) {
    // The desktop's absolute list is the empty list.
    case csidlDesktop: return AllocItemID(2);
    case csidlDrives: return MakeVirtualItemID(vfComputer);
    case csidlNetwork: return MakeVirtualItemID(vfNetwork);
    case csidlBitBucket: return MakeVirtualItemID(vfTrash);
    case csidlProfile: {
        const QByteArray home = CurrentSettings().home;
        return StatFsItemID(home, home, ikPlace);
    }
    default: {
        const QString path = SpecialFolderPath(csidl);
        // Every other special folder is reached by parsing its path. Numbers without a path give
        // nothing.
        return path.isEmpty() ? nullptr : PathToItemID(path);
    }
    }
}

PItemIDList VolumeAbsoluteItemID(const TVolume &volume)
{
    PItemIDList out = MakeVirtualItemID(volume.network ? vfNetwork : vfComputer);
    PItemIDList v = VolumeItemID(volume);
    // If the volume yields no list, the virtual prefix is freed and nothing is returned.
    if (!v) {
        FreeItemID(out);
        return nullptr;
    }
    return AppendItemID(out, v);
}

QByteArray TrashInfoFileOf(const QByteArray &filesPath)
{
    const qsizetype slash = filesPath.lastIndexOf('/');
    if (slash < 0) return {};
    const QByteArray dir = filesPath.left(slash), name = filesPath.mid(slash + 1);
    // Only a name directly inside a directory called "files" maps to an info file.
    if (!dir.endsWith("/files") || !IsValidEntryName(name)) return {};
    // For example, ".../Trash/files/a.txt" loses "files" to become
    // ".../Trash/info/a.txt.trashinfo".
    return dir.left(dir.size() - 5) + "info/" + name + ".trashinfo";
}
