/*
 * Presents the mounted volumes as a virtual folder: one instance for network volumes and one for
 * the rest, chosen by the TVirtualFolder value. Each volume becomes a file-system item ID whose
 * name is its mount point and whose flags carry network and removable, and VolumeOfElement reads
 * those back. Enumeration and parsing both run over Volumes() and keep only the volumes whose
 * network flag matches the folder, and binding to a child hands the mount point to an ordinary
 * file-system folder.
 */
#include "shell/ShellNamespacePrivate.h"

#include "util/PathText.h"

#include <sys/stat.h>

using namespace ShellNs;

PItemIDList ShellNs::VolumeItemID(const TVolume &v)
{
    TFsData d;
    d.kind = ikVolume;
    // Besides the mount point, these two flags are the only volume facts stored in the ID, and
    // VolumeOfElement relies on them.
    if (v.network) d.flags |= efNetwork;
    if (v.removable) d.flags |= efRemovable;
    d.mode = S_IFDIR;
    return MakeFsItemID(ikVolume, d, v.mountPoint);
}

TVolume ShellNs::VolumeOfElement(PCItemIDList e)
{
    TVolume v;
    TFsData d;
    ReadFsData(e, d);
    // Only the mount point and the two flags come back; fsType, device and deviceNumber keep their
    // defaults.
    v.mountPoint = ElementName(e);
    v.network = d.flags & efNetwork;
    v.removable = d.flags & efRemovable;
    return v;
}

namespace {

class TVolumeListFolder : public TShellFolder
{
public:
    explicit TVolumeListFolder(TVirtualFolder which) : FWhich(which), FAbsolute(MakeVirtualItemID(which)) {}
    ~TVolumeListFolder() override { FreeItemID(FAbsolute); }

    PCItemIDList AbsoluteID() const override { return FAbsolute; }
    QByteArray PathBytes() const override { return {}; }

    PItemIDList ParseDisplayName(const QString &name) const override
    {
        const QByteArray path = CleanAbsolutePath(EncodeFileName(name));
        for (const TVolume &v : Volumes()) {
            // vfNetwork keeps only network volumes; any other value keeps only local ones.
            if (v.network != (FWhich == vfNetwork)) continue;
            // Either form is accepted: "/mnt/data/" cleans to "/mnt/data" and matches by path,
            // while a display name must match as typed.
            if (v.mountPoint == path || VolumeDisplayName(v) == name) return VolumeItemID(v);
        }
        return nullptr;
    }

    bool EnumObjects(quint32 flags, const TEnumSink &onItem, const std::atomic_bool *stop) const override
    {
        // Volumes are the only children, so a request without folders yields nothing but still
        // counts as success.
        if (!(flags & SHCONTF_FOLDERS)) return true;
        for (const TVolume &v : Volumes()) {
            // Checked before each volume, so a stop request ends the walk without building more
            // IDs.
            if (stop && stop->load(std::memory_order_relaxed)) break;
            if (v.network != (FWhich == vfNetwork)) continue;
            if (PItemIDList id = VolumeItemID(v))
                if (!onItem(id)) break;
        }
        return true;
    }

protected:
    quint32 ElementAttributes(PCItemIDList e, quint32) const override
    {
        if (ElementKind(e) != ikVolume) return 0;
        TFsData d;
        ReadFsData(e, d);
        quint32 a =
            iaFolder | iaFileSystem | iaFileSysAncestor | iaHasSubFolder | iaDropTarget | iaCanLink | iaHasPropSheet;
        if (d.flags & efRemovable) a |= iaRemovable;
        return a;
    }

    QString ElementDisplayName(PCItemIDList e, quint32 flags) const override
    {
        if (ElementKind(e) != ikVolume) return {};
        // A parsing name seen from outside the folder is the full mount path, which
        // ParseDisplayName accepts again; every other form gets the display name.
        if ((flags & SHGDN_FORPARSING) && !(flags & SHGDN_INFOLDER)) return DecodeFileName(ElementName(e));
        return VolumeDisplayName(VolumeOfElement(e));
    }

    PShellFolder BindToChild(PCItemIDList e) const override
    {
        if (ElementKind(e) != ikVolume) return {};
        // The mount point stored in the ID becomes the path of the file-system folder below
        // FAbsolute.
        return MakeFsFolder(FAbsolute, e, ElementName(e));
    }

private:
    TVirtualFolder FWhich;
    PItemIDList FAbsolute;
};

} // namespace

PShellFolder ShellNs::MakeVolumeListFolder(TVirtualFolder which)
{
    return PShellFolder(new TVolumeListFolder(which));
}
