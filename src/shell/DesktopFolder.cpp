/*
 * Provides the desktop as the root of the shell namespace. It is a single process-wide folder
 * built from ReadSettings and guarded by a mutex. The folder lists the home place, three virtual
 * folders (computer, network, trash) and the desktop directory's contents. It turns typed names
 * and URLs into item ID lists that are built from a volume's ID plus one stat'ed element for each
 * path component. It also binds each kind of child to its own folder implementation.
 * ReloadNamespaceSettings swaps in a new instance, so later lookups see the new settings while
 * existing references keep the old folder.
 */
#include "shell/ShellNamespacePrivate.h"

#include "util/PathText.h"

#include <cerrno>
#include <mutex>
#include <sys/stat.h>

using namespace ShellNs;

namespace {

std::mutex g_desktopLock;
PShellFolder g_desktop; // guarded by g_desktopLock

class TDesktopFolder : public TShellFolder
{
public:
    explicit TDesktopFolder(TSettings settings) : FSettings(std::move(settings)), FAbsolute(AllocItemID(2)) {}
    ~TDesktopFolder() override { FreeItemID(FAbsolute); }

    const TSettings &Settings() const { return FSettings; }

    PCItemIDList AbsoluteID() const override { return FAbsolute; }
    // When no desktop directory is set, the home directory stands in for it.
    QByteArray PathBytes() const override { return FSettings.desktop.isEmpty() ? FSettings.home : FSettings.desktop; }

    PItemIDList ParseDisplayName(const QString &name) const override
    {
        if (name.isEmpty()) return nullptr;
        const QString lower = name.toLower();
        auto virtualNamed = [&](const char *scheme, const char *caption) {
            const QString s = QString::fromLatin1(scheme);
            return lower == s + QLatin1String(":") || lower == s + QLatin1String(":/")
                   || lower == s + QLatin1String(":///") || name == QString::fromUtf8(caption);
        };
        if (virtualNamed("computer", "コンピューター")) return MakeVirtualItemID(vfComputer);
        if (virtualNamed("network", "ネットワーク")) return MakeVirtualItemID(vfNetwork);
        if (virtualNamed("trash", "ごみ箱")) return MakeVirtualItemID(vfTrash);
        // The bare two-byte ID, the same kind FAbsolute holds, names the desktop itself;
        // ElementAttributes treats an ID this short as the desktop.
        if (name == QStringLiteral("デスクトップ")) return AllocItemID(2);

        QByteArray path;
        if (lower.startsWith(QStringLiteral("file://"))) {
            path = LocalPathOfFileUrl(EncodeFileName(name));
        } else {
            path = EncodeFileName(name);
            // A leading "~" expands to the home path, so with home "/home/u" the name "~/doc"
            // becomes "/home/u/doc".
            if (path == "~" || path.startsWith("~/")) path = FSettings.home + path.mid(1);
        }
        path = CleanAbsolutePath(path);
        if (path.isEmpty()) return nullptr;

        TVolume volume;
        if (!VolumeOfPath(path, volume)) return nullptr;
        PItemIDList out = VolumeAbsoluteItemID(volume);
        if (!out) return nullptr;
        // The path after the mount point is split into components; for mount "/" and path
        // "/home/u", the components are "home" and "u". Each component appends one stat'ed
        // element, and if any stat fails, the whole partial ID is freed and null is returned.
        QByteArray rest = path.mid(volume.mountPoint.size());
        QByteArray current = volume.mountPoint;
        for (const QByteArray &part : rest.split('/')) {
            if (part.isEmpty()) continue;
            current = JoinPath(current, part);
            PItemIDList e = StatFsItemID(current, part);
            if (!e) {
                FreeItemID(out);
                return nullptr;
            }
            out = AppendItemID(out, e);
        }
        return out;
    }

    bool EnumObjects(quint32 flags, const TEnumSink &onItem, const std::atomic_bool *stop) const override
    {
        if (flags & SHCONTF_FOLDERS) {
            PItemIDList home = StatFsItemID(FSettings.home, FSettings.home, ikPlace);
            // The sink returning false stops enumeration; this still counts as success, so true is
            // returned.
            if (home && !onItem(home)) return true;
            for (TVirtualFolder which : {vfComputer, vfNetwork, vfTrash})
                if (!onItem(MakeVirtualItemID(which))) return true;
        }
        // Home is already listed as a place, so a desktop that is unset or the same as home adds
        // nothing more.
        if (FSettings.desktop.isEmpty() || FSettings.desktop == FSettings.home) return true;
        return EnumFsDirectory(FSettings.desktop, flags, onItem, stop);
    }

    PItemIDList SetNameOf(PCItemIDList item, const QString &newName, int *error) const override
    {
        if (FSettings.desktop.isEmpty()) {
            if (error) *error = EPERM;
            return nullptr;
        }
        return RenameFsChild(FSettings.desktop, item, newName, error);
    }

protected:
    quint32 ElementAttributes(PCItemIDList e, quint32 mask) const override
    {
        if (ElementSize(e) < 2) // the desktop itself
            return iaFolder | iaHasSubFolder | iaFileSysAncestor | iaFileSystem | iaDropTarget | iaHasPropSheet;
        switch (ElementKind(e)) {
        case ikVirtual:
            switch (ItemIDBytes(e)[3]) {
            case vfComputer: return iaFolder | iaHasSubFolder | iaFileSysAncestor | iaHasPropSheet;
            case vfNetwork: return iaFolder | iaHasSubFolder | iaFileSysAncestor;
            case vfTrash: return iaFolder | iaDropTarget | iaHasPropSheet;
            default: return 0;
            }
        case ikPlace:
            return iaFolder | iaHasSubFolder | iaFileSysAncestor | iaFileSystem | iaDropTarget | iaCanCopy | iaCanLink
                   | iaHasPropSheet;
        case ikVolume: // a volume parsed or dropped onto the desktop level
            return iaFolder | iaHasSubFolder | iaFileSysAncestor | iaFileSystem | iaDropTarget | iaCanLink
                   | iaHasPropSheet;
        case ikFolder:
        case ikFile: {
            bool writable = false;
            // Writability of the desktop directory is checked only when the mask asks for move,
            // rename or delete.
            if (mask & (iaCanMove | iaCanRename | iaCanDelete)) writable = FolderWritable(FSettings.desktop);
            return FsEntryAttributes(e, ElementPathBytes(e), writable, true, mask);
        }
        default: return 0;
        }
    }

    QString ElementDisplayName(PCItemIDList e, quint32 flags) const override
    {
        const bool parsing = (flags & SHGDN_FORPARSING) && !(flags & SHGDN_INFOLDER);
        if (ElementSize(e) < 2) return parsing ? DecodeFileName(PathBytes()) : QStringLiteral("デスクトップ");
        switch (ElementKind(e)) {
        case ikVirtual:
            switch (ItemIDBytes(e)[3]) {
            case vfComputer: return parsing ? QStringLiteral("computer:///") : QStringLiteral("コンピューター");
            case vfNetwork: return parsing ? QStringLiteral("network:///") : QStringLiteral("ネットワーク");
            case vfTrash: return parsing ? QStringLiteral("trash:///") : QStringLiteral("ごみ箱");
            default: return {};
            }
        case ikPlace: return parsing ? DecodeFileName(ElementName(e)) : QStringLiteral("ホーム");
        case ikVolume: return parsing ? DecodeFileName(ElementName(e)) : VolumeDisplayName(VolumeOfElement(e));
        case ikFolder:
        case ikFile: return WantsFullPath(flags) ? DecodeFileName(ElementPathBytes(e)) : FsNameOf(e);
        default: return {};
        }
    }

    PShellFolder BindToChild(PCItemIDList e) const override
    {
        switch (ElementKind(e)) {
        case ikVirtual:
            switch (ItemIDBytes(e)[3]) {
            case vfComputer: return MakeVolumeListFolder(vfComputer);
            case vfNetwork: return MakeVolumeListFolder(vfNetwork);
            case vfTrash: return MakeTrashFolder(FSettings.homeTrash);
            default: return {};
            }
        case ikPlace:
        // Place and volume elements store an absolute path as their name, so that path roots the
        // new filesystem folder.
        case ikVolume: return MakeFsFolder(FAbsolute, e, ElementName(e));
        case ikFolder:
            // Desktop file elements resolve against the desktop directory, so they can't be bound
            // when none is set.
            if (FSettings.desktop.isEmpty()) return {};
            return MakeFsFolder(FAbsolute, e, ElementPathBytes(e));
        default: return {};
        }
    }

private:
    TSettings FSettings;
    PItemIDList FAbsolute;
};

} // namespace

TSettings ShellNs::CurrentSettings()
{
    PShellFolder desktop = DesktopFolder();
    // The static_cast holds because g_desktop is only ever assigned a TDesktopFolder.
    return static_cast<const TDesktopFolder *>(desktop.data())->Settings();
}

PShellFolder DesktopFolder()
{
    std::lock_guard lock(g_desktopLock);
    // The folder is created on first use, with settings read under the lock so that only one
    // instance is built.
    if (!g_desktop) g_desktop = PShellFolder(new TDesktopFolder(ReadSettings()));
    return g_desktop;
}

void ReloadNamespaceSettings()
{
    // Settings are read and the folder built before taking the lock, so concurrent DesktopFolder
    // calls don't wait on ReadSettings.
    PShellFolder fresh(new TDesktopFolder(ReadSettings()));
    std::lock_guard lock(g_desktopLock);
    g_desktop = fresh;
}

QByteArray HomePathBytes()
{
    return CurrentSettings().home;
}
QByteArray DesktopPathBytes()
{
    return DesktopFolder()->PathBytes();
}
QByteArray HomeTrashPathBytes()
{
    return CurrentSettings().homeTrash;
}
