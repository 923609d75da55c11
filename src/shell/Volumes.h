#pragma once
// The volumes of コンピューター and ネットワーク: the mounted, user-visible file
// systems read from /proc/self/mountinfo. "/" always comes first, then the
// others by mount point. Pseudo file systems (proc, sysfs, cgroup, devpts,
// container overlays other than "/", ...), bind mounts of sub-trees and
// mounts under /proc, /sys, /dev, /run (except /run/media) and /snap are
// left out; tmpfs only counts below /media, /run/media and /mnt. Network
// file systems (nfs, cifs, smb3, sshfs, ...) are flagged and shown under
// ネットワーク.
//
// Nothing here touches the mounted file systems themselves (no statfs), so
// a dead network mount cannot block a caller. Thread-safe.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

struct TVolume
{
    QByteArray mountPoint; // absolute path bytes
    QByteArray fsType;
    QByteArray device; // mount source
    bool network = false;
    bool removable = false;
    quint64 deviceNumber = 0; // the mount's device (st_dev of its files), 0 when unknown
};

// One line of the mount table, escapes undone.
struct TMountEntry
{
    QByteArray mountPoint;
    QByteArray root; // the part of the file system mounted ("/" for all of it)
    QByteArray fsType;
    QByteArray device; // mount source
    quint64 deviceNumber = 0;
};

// Every well-formed line of a mountinfo text, in the table's order.
QList<TMountEntry> ParseMountTable(const QByteArray &text);
// The current mount table, read and cached together with Volumes().
QList<TMountEntry> MountTable();
// The label of a volume: the name of a link in labelDir (udev's
// /dev/disk/by-label) that points at the volume's device (a block device of
// that number, or the same file as the mount source), udev's \xNN escapes
// undone; the first in text order when several do. Empty when none.
// Reads only labelDir, never the mounted file system.
QString VolumeLabelOf(quint64 deviceNumber, const QByteArray &device,
                      const QString &labelDir = QStringLiteral("/dev/disk/by-label"));

// Parses the text of a mountinfo file into the visible volumes (ordered as
// above; a mount point mounted over keeps only its last mount).
QList<TVolume> ParseMountInfo(const QByteArray &text);
// The current volumes; re-read when the mount table changed (a cheap check
// of the file's contents), at most once per call.
QList<TVolume> Volumes();
// Forces the next Volumes() to re-read the table.
void InvalidateVolumes();
// The volume with the longest mount-point prefix of an absolute path ("/"
// when nothing longer matches). False only for a relative path.
bool VolumeOfPath(const QByteArray &path, TVolume &out);
// The same over a given volume list.
bool VolumeOfPathIn(const QList<TVolume> &volumes, const QByteArray &path, TVolume &out);
// The drive entries of the drive bar and the drive menus: the mount point
// of each volume, in the order above. A drive's caption and hint are both
// this path, which is also what a tab on the drive stores.
QStringList DriveEntriesOf(const QList<TVolume> &volumes);
QStringList DriveEntries();
// True for file-system types reached over the network.
bool IsNetworkFsType(const QByteArray &fsType);
// Label of the volume mounted exactly at the root (trailing "/" optional):
// the name of the /dev/disk/by-label link that points at the mount's
// device. Empty when the root is no mount point or the volume has no label.
QString GetVolumeLabel(const QString &root);
// The same from given inputs, for tests: the text of a mountinfo file and
// the folder holding the label links.
QString VolumeLabelFrom(const QString &root, const QByteArray &mountInfo, const QString &labelDir);
//
// Display name: "<label> (<mount point>)" for a local volume with a label;
// otherwise "/" is "ルート (/)" and others "<last component> (<mount point>)".
QString VolumeDisplayName(const TVolume &volume);
