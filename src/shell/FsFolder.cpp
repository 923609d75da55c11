/*
 * Exposes a real directory as a shell folder. It names children by parsing relative paths, lists
 * them through the shared directory pass, renames them without replacing, and reports their
 * attributes. Each instance owns its absolute item-id list and frees it on destruction, and
 * MakeFsFolder builds one for a child. Whether the directory is writable is asked of the disk once
 * per instance and then cached. Below the network place, subfolder probing is skipped.
 */
#include "shell/ShellNamespacePrivate.h"

#include "util/PathText.h"

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

using namespace ShellNs;

namespace {

class TFsFolder : public TShellFolder
{
public:
    TFsFolder(PItemIDList absolute, QByteArray path) : FAbsolute(absolute), FPath(std::move(path))
    {
        // Below ネットワーク nothing is asked of the disk unless needed.
        FNetwork = ElementKind(absolute) == ikVirtual && ItemIDBytes(absolute)[3] == vfNetwork;
    }
    ~TFsFolder() override { FreeItemID(FAbsolute); }

    PCItemIDList AbsoluteID() const override { return FAbsolute; }
    QByteArray PathBytes() const override { return FPath; }

    // Walks a relative name one component at a time and stats each one, so every element holds
    // real data. Empty and "." parts are skipped, while an absolute name, a "..", or a missing
    // component gives nothing. For "a/./b" the result has two elements, a then b.
    PItemIDList ParseDisplayName(const QString &name) const override
    {
        const QByteArray rel = EncodeFileName(name);
        if (rel.isEmpty() || rel[0] == '/') return nullptr;
        PItemIDList out = AllocItemID(2);
        QByteArray path = FPath;
        for (const QByteArray &part : rel.split('/')) {
            if (part.isEmpty() || part == ".") continue;
            if (part == "..") {
                FreeItemID(out);
                return nullptr;
            }
            path = JoinPath(path, part);
            PItemIDList e = StatFsItemID(path, part);
            if (!e) {
                FreeItemID(out);
                return nullptr;
            }
            out = AppendItemID(out, e);
        }
        // A name made only of separators or dots yields no elements; FreeItemID nulls out, so
        // nothing is returned.
        if (ItemIDCount(out) == 0) FreeItemID(out);
        return out;
    }

    bool EnumObjects(quint32 flags, const TEnumSink &onItem, const std::atomic_bool *stop) const override
    {
        return EnumFsDirectory(FPath, flags, onItem, stop);
    }
    bool ListsPlainEntries() const override { return true; }

    PItemIDList SetNameOf(PCItemIDList item, const QString &newName, int *error) const override
    {
        return RenameChild(FPath, item, newName, error);
    }

    static PItemIDList RenameChild(const QByteArray &dir, PCItemIDList item, const QString &newName, int *error)
    {
        int err = EINVAL;
        PItemIDList out = nullptr;
        const quint8 kind = ElementKind(item);
        // Only a single folder or file element is renamed; anything else ends with EINVAL.
        if ((kind == ikFolder || kind == ikFile) && !NextItemID(item) && !dir.isEmpty()) {
            const QByteArray oldName = ElementName(item), name = EncodeFileName(newName);
            if (IsValidEntryName(name) && IsValidEntryName(oldName)) {
                // An unchanged name skips the rename but is still statted, so the caller still
                // gets a fresh element.
                err = oldName == name ? 0 : RenameNoReplace(dir, oldName, name);
                if (err == 0) {
                    out = StatFsItemID(JoinPath(dir, name), name);
                    // StatFsItemID clears errno before building the element, so a failure that
                    // leaves errno at zero is reported as ENOENT.
                    if (!out) err = errno ? errno : ENOENT;
                }
            }
        }
        if (error) *error = err;
        return out;
    }

protected:
    quint32 ElementAttributes(PCItemIDList e, quint32 mask) const override
    {
        const quint8 kind = ElementKind(e);
        if (kind != ikFolder && kind != ikFile) return 0;
        bool writable = false;
        // The disk is asked only when a bit that depends on writability is requested. Relaxed
        // order is enough here, because at worst two threads both ask the disk and store a result.
        if (mask & (iaCanMove | iaCanRename | iaCanDelete)) {
            qint8 w = FWritable.load(std::memory_order_relaxed);
            if (w < 0) {
                w = FolderWritable(FPath) ? 1 : 0;
                FWritable.store(w, std::memory_order_relaxed);
            }
            writable = w;
        }
        // The path is only needed to look for subfolders: the views ask
        // the other bits of every row when they lay them out.
        const bool precise = !FNetwork;
        return FsEntryAttributes(e, precise && (mask & iaHasSubFolder) ? ElementPathBytes(e) : QByteArray(), writable,
                                 precise, mask);
    }

    QString ElementDisplayName(PCItemIDList e, quint32 flags) const override
    {
        const quint8 kind = ElementKind(e);
        if (kind != ikFolder && kind != ikFile) return {};
        return WantsFullPath(flags) ? DecodeFileName(ElementPathBytes(e)) : FsNameOf(e);
    }

    PShellFolder BindToChild(PCItemIDList e) const override
    {
        if (ElementKind(e) != ikFolder) return {};
        return MakeFsFolder(FAbsolute, e, ElementPathBytes(e));
    }

private:
    PItemIDList FAbsolute;
    QByteArray FPath;
    bool FNetwork = false;
    // Holds -1 until the first check, then 0 or 1.
    mutable std::atomic<qint8> FWritable{-1};
};

} // namespace

PShellFolder ShellNs::MakeFsFolder(PCItemIDList parentAbsolute, PCItemIDList element, const QByteArray &path)
{
    // Only the first element of element is appended, so a deeper list still makes a folder for its
    // first level.
    PItemIDList first = CopyFirstItemID(element);
    PItemIDList abs = ConcatItemIDs(parentAbsolute, first);
    FreeItemID(first);
    return PShellFolder(new TFsFolder(abs, path));
}

PItemIDList ShellNs::RenameFsChild(const QByteArray &dir, PCItemIDList item, const QString &newName, int *error)
{
    return TFsFolder::RenameChild(dir, item, newName, error);
}
