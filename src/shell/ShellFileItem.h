#pragma once
// One entry of the file list (TShellFileList). A folder of 100,000 entries
// holds 100,000 of these, so the item stays small: it keeps its relative
// list (whose element already carries the entry's stat data: that is the
// item's find record), a few 32-bit caches and its owner, and makes every
// text (caption, type, date, size) only when asked.
//
// Threads: an item is made on the list's worker thread and from then on
// belongs to the user-interface thread; only its icon slot is filled by a
// background lookup (see TIconSlot).

#include "shell/ShellDataItem.h"

#include <QDateTime>

#include <limits>

class TShellFileList;

// The entry's find record, read from the stat data of its element.
struct TFindData
{
    bool Valid = false;     // stat data was captured (false: times and size are 0)
    quint32 Attributes = 0; // TFileAttribute bits
    quint32 Mode = 0;       // st_mode (lstat)
    qint64 Size = 0;        // bytes; 0 for folders
    qint64 LastWrite = 0;   // ns since the Unix epoch
    qint64 LastAccess = 0;
    qint64 Creation = 0; // birth time, else status-change time
    QString FileName;
};

class TShellFileItem : public TShellDataItem
{
public:
    // Takes ownership of part (a one-element relative list). folder is the
    // list's folder, shared.
    TShellFileItem(TShellFileList *owner, PItemIDList part, PShellFolder folder = {});

    TShellFileList *Owner() const { return FOwner; }

    // Position in the owner list (kept up to date by the list), -1 without
    // an owner.
    int GetIndex() const override;
    // The owner folder's level + 1.
    int GetLevel() const override;
    // The owner's folder list (not a copy, owned by the list).
    PCItemIDList GetParentItemID() const override;
    // Made on first need from the owner's folder list and the relative list.
    PCItemIDList GetRootItemID() const override;
    // Not cached separately: the icon cache has one index for every size
    // and state of a file-list entry.
    int GetSelectedIndex() override;
    bool IsValid() const override { return FOwner && FPartItemID; }

    // The icon in large-icon view. The icon cache gives one index for both
    // sizes, so the small slot serves both and no second lookup runs.
    int LargeImageIndex() { return GetImageIndex(); }

    TFindData GetFindData() const;
    using TShellDataItem::Attributes;
    // TFileAttribute bits (R, H, D).
    quint32 Attributes() const;
    // Bytes; 0 for folders and for entries that could not be statted.
    qint64 Size() const;
    // Last modification, ns since the epoch; kUnknownTime when unknown (a
    // file dated at the epoch itself has 0).
    static constexpr qint64 kUnknownTime = std::numeric_limits<qint64>::min();
    qint64 LastWriteTime() const;
    // Local short date and time ("2024/05/01 9:30"); an unknown time reads
    // as the zero date (1899/12/30).
    QString LastWrite() const;
    static QString FormatLastWrite(qint64 nsSinceEpoch);
    // The type text, looked up by extension on first need and kept as an
    // index into the process-wide type table.
    QString TypeName();
    int TypeIndex();
    // "1,234KB": the size in KiB rounded up; empty for folders and for items
    // outside the file system.
    QString SizeText() const;
    static QString FormatSizeKB(qint64 bytes);
    // True for a browsable folder (iaFolder without iaBrowsable).
    bool IsFolder() const;

    // Stores freshly read stat data (the element keeps its kind and name).
    void UpdateFindData(const TFsData &data);

protected:
    void ResetCache() override;

private:
    friend class TShellFileList;
    friend struct TFileListSorter;
    friend class TItemStore;

    TShellFileList *FOwner;
    qint32 FIndex = -1;
    qint32 FTypeIndex = -1;
    // The name's sort key in the owner's key store (see TShellFileList).
    quint32 FKeyOffset = 0;
    quint16 FKeyLength = 0;
    bool FHasKey = false;
};
