#include "shell/ShellNamespacePrivate.h"

#include "shell/Trash.h"
#include "util/PathText.h"

#include <QSet>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace ShellNs;

namespace {

// A real directory (not a link) of this user.
bool IsOwnDirectory(const QByteArray &path)
{
    struct stat st;
    return ::lstat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid();
}

// A trash whose files/ or info/ is anything but a real directory of the
// user (a link would lead the trash's listing, deleting and restoring into
// another folder) is not used. Missing ones are made when first needed.
bool TrashPartsSound(const QByteArray &trash)
{
    for (const char *part : {"files", "info"}) {
        const QByteArray path = JoinPath(trash, part);
        struct stat st;
        if (::lstat(path.constData(), &st) != 0) {
            if (errno != ENOENT) return false;
        } else if (!S_ISDIR(st.st_mode) || st.st_uid != ::getuid()) {
            return false;
        }
    }
    return true;
}

} // namespace

QList<QByteArray> VolumeTrashDirs(const QByteArray &top)
{
    QList<QByteArray> out;
    const QByteArray uid = QByteArray::number(::getuid());
    // The shared trash is only trusted when it is a real sticky directory;
    // anyone may create in it, so the user's folder there must be the user's.
    const QByteArray shared = JoinPath(top, ".Trash");
    struct stat st;
    if (::lstat(shared.constData(), &st) == 0 && S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX)
        && IsOwnDirectory(JoinPath(shared, uid)) && TrashPartsSound(JoinPath(shared, uid)))
        out.append(JoinPath(shared, uid));
    const QByteArray own = JoinPath(top, ".Trash-" + uid);
    if (IsOwnDirectory(own) && TrashPartsSound(own)) out.append(own);
    return out;
}

namespace {

// One trash directory and the top directory its relative paths start from.
struct TTrashDir
{
    QByteArray path;
    QByteArray top; // empty for the home trash (its paths are absolute)
};

QList<TTrashDir> TrashDirs(const QByteArray &homeTrash)
{
    QList<TTrashDir> out;
    if (TrashPartsSound(homeTrash)) out.append({homeTrash, {}});
    for (const TVolume &v : Volumes()) {
        if (v.network) continue; // never touch a mount that may not answer
        for (const QByteArray &dir : VolumeTrashDirs(v.mountPoint)) out.append({dir, v.mountPoint});
    }
    return out;
}

QByteArray TrashBaseName(PCItemIDList e)
{
    QByteArray files, original;
    ReadTrashElement(e, files, original);
    const QByteArray &p = original.isEmpty() ? files : original;
    return p.mid(p.lastIndexOf('/') + 1);
}

class TTrashFolder : public TShellFolder
{
public:
    explicit TTrashFolder(QByteArray homeTrash)
        : FHomeTrash(std::move(homeTrash)), FAbsolute(MakeVirtualItemID(vfTrash))
    {}
    ~TTrashFolder() override { FreeItemID(FAbsolute); }

    PCItemIDList AbsoluteID() const override { return FAbsolute; }
    QByteArray PathBytes() const override { return {}; }
    PItemIDList ParseDisplayName(const QString &) const override { return nullptr; }

    bool EnumObjects(quint32 flags, const TEnumSink &onItem, const std::atomic_bool *stop) const override
    {
        if (!(flags & SHCONTF_NONFOLDERS)) return true;
        bool go = true;
        QSet<QByteArray> seen;
        for (const TTrashDir &t : TrashDirs(FHomeTrash)) {
            if (!go || seen.contains(t.path)) continue;
            seen.insert(t.path);
            const QByteArray filesDir = JoinPath(t.path, "files");
            EnumFsDirectory(
                filesDir, SHCONTF_FOLDERS | SHCONTF_NONFOLDERS | SHCONTF_INCLUDEHIDDEN,
                [&](PItemIDList id) {
                    TFsData d;
                    ReadFsData(id, d);
                    const QByteArray name = ElementName(id);
                    FreeItemID(id);
                    QByteArray original;
                    ReadTrashInfo(JoinPath(filesDir, name), &original);
                    const QByteArray base = original.isEmpty() ? name : original.mid(original.lastIndexOf('/') + 1);
                    if (!(flags & SHCONTF_INCLUDEHIDDEN) && base.startsWith('.')) return true;
                    PItemIDList item = MakeFsItemID(ikTrashItem, d, JoinPath(filesDir, name) + '\0' + original);
                    if (item && !onItem(item)) go = false;
                    return go;
                },
                stop);
        }
        return true;
    }

protected:
    quint32 ElementAttributes(PCItemIDList e, quint32) const override
    {
        TFsData d;
        if (!ReadFsData(e, d) || d.kind != ikTrashItem) return 0;
        quint32 a = iaFileSystem | iaCanCopy | iaCanMove | iaCanDelete | iaHasPropSheet;
        // A trashed folder is shown, not browsed.
        a |= S_ISDIR(d.mode) ? (iaFolder | iaBrowsable) : iaStream;
        if (d.flags & efLink) a |= iaLink;
        if ((d.flags & efStat) && !(d.flags & efLink) && !(d.mode & S_IWUSR)) a |= iaReadOnly;
        if (TrashBaseName(e).startsWith('.')) a |= iaHidden | iaGhosted;
        return a;
    }

    QString ElementDisplayName(PCItemIDList e, quint32 flags) const override
    {
        if (ElementKind(e) != ikTrashItem) return {};
        if ((flags & SHGDN_FORPARSING) && !(flags & SHGDN_INFOLDER)) return DecodeFileName(ElementPathBytes(e));
        return DecodeFileName(TrashBaseName(e));
    }

    PShellFolder BindToChild(PCItemIDList) const override { return {}; }

private:
    QByteArray FHomeTrash;
    PItemIDList FAbsolute;
};

} // namespace

PShellFolder ShellNs::MakeTrashFolder(const QByteArray &homeTrash)
{
    return PShellFolder(new TTrashFolder(homeTrash));
}
