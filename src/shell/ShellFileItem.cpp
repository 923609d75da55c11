/*
 * Implements a file-list entry whose level, parent list and absolute list come from its owning
 * TShellFileList. Its size, times and kind are read from the file-system data stored in its
 * relative list. Without an owner, the index and level are -1 and it has no parent list. It also
 * formats sizes as rounded-up kilobytes with thousands commas and last-write times as short locale
 * text, and caches the type index until ResetCache.
 */
#include "shell/ShellFileItem.h"

#include "shell/ShellFileList.h"
#include "util/PathText.h"

#include <QLocale>
#include <QTimeZone>

#include <sys/stat.h>

TShellFileItem::TShellFileItem(TShellFileList *owner, PItemIDList part, PShellFolder folder)
    : TShellDataItem(part, std::move(folder)), FOwner(owner)
{}

int TShellFileItem::GetIndex() const
{
    return FOwner ? FIndex : -1;
}

int TShellFileItem::GetLevel() const
{
    if (!FOwner) return -1;
    const int level = FOwner->Level();
    // Example: an owner at level 0 makes the item level 1; an owner with an unknown level of -1
    // keeps it at -1.
    return level < 0 ? -1 : level + 1;
}

PCItemIDList TShellFileItem::GetParentItemID() const
{
    return FOwner ? FOwner->RootItemID() : nullptr;
}

PCItemIDList TShellFileItem::GetRootItemID() const
{
    if (!FRootItemID && FPartItemID && FOwner && FOwner->RootItemID()) {
        // Under the level-0 owner, the item's own first element serves as its absolute list
        // instead of being concatenated to the owner's list.
        if (FOwner->Level() == 0) FRootItemID = CopyFirstItemID(FPartItemID);
        else FRootItemID = ConcatItemIDs(FOwner->RootItemID(), FPartItemID);
    }
    return FRootItemID;
}

int TShellFileItem::GetSelectedIndex()
{
    // In the file list, the selected icon is the same as the normal one.
    return GetImageIndex();
}

TFindData TShellFileItem::GetFindData() const
{
    TFindData f;
    TFsData d;
    // Without file-system data, the default record is returned.
    if (!ReadFsData(FPartItemID, d)) return f;
    f.Valid = d.flags & efStat;
    f.Attributes = TShellFolder::FileAttributesOf(FPartItemID);
    f.Mode = d.mode;
    f.Size = Size();
    f.LastWrite = d.mtime;
    f.LastAccess = d.atime;
    f.Creation = d.crtime;
    const char *name;
    int length;
    if (ElementNameView(FPartItemID, name, length)) f.FileName = DecodeFileName(name, length);
    return f;
}

quint32 TShellFileItem::Attributes() const
{
    return TShellFolder::FileAttributesOf(FPartItemID);
}

qint64 TShellFileItem::Size() const
{
    TFsData d;
    if (!ReadFsData(FPartItemID, d) || !(d.flags & efStat)) return 0;
    // Folders carry no size of their own, as in a find record.
    if (IsFolderElement(FPartItemID) || S_ISDIR(d.mode)) return 0;
    return d.size;
}

qint64 TShellFileItem::LastWriteTime() const
{
    TFsData d;
    if (!ReadFsData(FPartItemID, d) || !(d.flags & efStat)) return kUnknownTime;
    return d.mtime;
}

QString TShellFileItem::FormatLastWrite(qint64 ns)
{
    // The zero date-time value stands for an unknown time.
    QDateTime when(QDate(1899, 12, 30), QTime(0, 0));
    if (ns != kUnknownTime) {
        qint64 ms = ns / 1000000;
        // Integer division truncates toward zero, so negative times are stepped down one to floor
        // them. Example: -1,500,000 ns gives -1 by division, then -2 ms.
        if (ns < 0 && ns % 1000000) --ms;
        when = QDateTime::fromMSecsSinceEpoch(ms).toLocalTime();
    }
    const QLocale locale;
    return locale.toString(when.date(), QLocale::ShortFormat) + u' '
           + locale.toString(when.time(), QLocale::ShortFormat);
}

QString TShellFileItem::LastWrite() const
{
    return FormatLastWrite(LastWriteTime());
}

int TShellFileItem::TypeIndex()
{
    // A lookup that still gives -1 leaves the cache empty, so the next call asks the folder again.
    if (FTypeIndex < 0) {
        PShellFolder folder = GetShellFolder();
        if (folder && FPartItemID) FTypeIndex = folder->TypeIndexOf(FPartItemID);
    }
    return FTypeIndex;
}

QString TShellFileItem::TypeName()
{
    return TShellFolder::TypeNameText(TypeIndex());
}

QString TShellFileItem::FormatSizeKB(qint64 bytes)
{
    if (bytes < 0) bytes = 0;
    // Sizes round up to whole kilobytes: 1024 gives 1, 1025 gives 2, and 0 gives 0.
    const qint64 kb = bytes / 1024 + (bytes % 1024 ? 1 : 0);
    const QString digits = QString::number(kb);
    QString out;
    out.reserve(digits.size() + digits.size() / 3 + 2);
    for (qsizetype i = 0; i < digits.size(); ++i) {
        // A comma goes before every group of three digits counted from the right. Example: for
        // 1234567 commas fall before i = 1 and i = 4, giving 1,234,567.
        if (i && (digits.size() - i) % 3 == 0) out += u',';
        out += digits[i];
    }
    return out + QStringLiteral("KB");
}

QString TShellFileItem::SizeText() const
{
    const quint8 kind = ElementKind(FPartItemID);
    if (kind == ikFolder) return {};
    // For elements that are neither file nor folder, the folder's attributes decide. Only
    // file-system items that are not folders show a size.
    if (kind != ikFile) {
        const quint32 a = TShellDataItem::Attributes(iaFileSystem | iaFolder);
        if (!(a & iaFileSystem) || (a & iaFolder)) return {};
    }
    return FormatSizeKB(Size());
}

bool TShellFileItem::IsFolder() const
{
    const quint8 kind = ElementKind(FPartItemID);
    if (kind == ikFolder) return true;
    if (kind == ikFile) return false;
    // The element kind settles most cases without asking the folder; other kinds fall back to the
    // folder's attributes.
    return IsBrowsableFolder(TShellDataItem::Attributes(iaFolder | iaBrowsable));
}

void TShellFileItem::UpdateFindData(const TFsData &data)
{
    WriteFsData(FPartItemID, data);
    // The cached absolute list ends with its own element for this item, so that element is written
    // too, keeping the two in step.
    if (FRootItemID) WriteFsData(const_cast<PItemIDList>(LastElement(FRootItemID)), data);
}

void TShellFileItem::ResetCache()
{
    TShellDataItem::ResetCache();
    // The type index, like the base class caches, is looked up again on next use.
    FTypeIndex = -1;
    FHasKey = false;
}

// A folder of 100,000 entries holds 100,000 of these.
static_assert(sizeof(void *) != 8 || sizeof(TShellFileItem) <= 104, "TShellFileItem grew past 104 bytes");
