#pragma once
// File attributes and time stamps as the program shows them on Linux:
// R (read-only) is "the owner has no write permission": setting it takes
// every write permission away, clearing it gives the owner write
// permission. H (hidden) is a name that begins with "."; setting or
// clearing it renames the entry, never replacing another one. D is a
// folder. S (system) and A (archive) have no meaning here: they read clear
// and writing them changes nothing.
//
// Time stamps follow the old packed date format: two-second resolution and
// years 1980 to 2107 only.
//
// Any thread; paths are byte strings.

#include "shell/FileOperation.h"
#include "shell/ShellFolder.h" // faReadOnly, faHidden, faDirectory

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QPair>

#include <optional>

// The two bits with no meaning here, beside the file list's R, H and D.
inline constexpr int faSystem = 0x04;
inline constexpr int faArchive = 0x20;

// The attributes of a path (R and D of the entry a link leads to, H of the
// name itself); -1 when it cannot be read (errno is set).
int ReadFileAttributes(const QByteArray &path);
// Writes R and H (the other bits are ignored). 0 or an errno value;
// *newPath is the entry's path afterwards (renamed when H changed).
int WriteFileAttributes(const QByteArray &path, int attributes, QByteArray *newPath = nullptr);

enum TAttributeChoice { acLeave, acSet, acClear };
struct TAttributeChange
{
    TAttributeChoice readOnly = acLeave, hidden = acLeave, archive = acLeave, system = acLeave;
    int Apply(int attributes) const;
};

// The packed date rule: seconds rounded down to an even number, the
// fraction dropped; nothing for a year outside 1980-2107.
std::optional<QDateTime> PackedDateTime(const QDateTime &local);

// Sets the last-write time of a path (following links) and leaves the
// access time; folders keep theirs (EISDIR). 0 or an errno value.
int SetLastWriteTime(const QByteArray &path, const QDateTime &time);

// Changes the attributes and/or the time stamp of the given entries, in
// order; with subFolders, the contents of folders first, depth first
// (within a folder each entry is stamped, then changed, then its own
// contents follow). Entries that cannot be changed are skipped and listed
// in Failures().
class TAttributeJob : public TFileJob
{
    Q_OBJECT
public:
    // time: the packed time to set, or nothing to leave the times.
    TAttributeJob(const QList<QByteArray> &paths, bool changeAttributes, const TAttributeChange &change,
                  std::optional<QDateTime> time, bool subFolders, QObject *parent = nullptr);

    // (path, errno) of every entry that could not be changed.
    QList<QPair<QByteArray, int>> Failures() const { return FFailures; }

protected:
    void Execute() override;

private:
    // Returns the path afterwards; a folder's R is left to *pendingReadOnly
    // when given (set after its contents, which need it writable).
    QByteArray ChangeAttributes(const QByteArray &path, int *pendingReadOnly = nullptr);
    void ChangeTime(const QByteArray &path);
    void ProcessContents(const QByteArray &folder);
    void Failed(const QByteArray &path, int error);

    QList<QByteArray> FPaths;
    bool FChangeAttributes;
    TAttributeChange FChange;
    std::optional<QDateTime> FTime;
    bool FSubFolders;
    QList<QPair<QByteArray, int>> FFailures;
};
