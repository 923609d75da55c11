/*
 * Reads /proc/self/mountinfo and turns it into the mount table and the list of visible volumes,
 * caching both under one mutex. Volumes() and MountTable() read the file outside the lock, then
 * RefreshLocked re-parses only when the text differs from the cached text or InvalidateVolumes
 * cleared the valid flag, so both lists come from the same text. A label comes from scanning the
 * label-link folder for a link to the volume's device, and a lookup by path picks the longest
 * mount-point prefix.
 */
#include "shell/Volumes.h"

#include "util/PathText.h"
#include "util/uSub.h"

#include <QDir>
#include <QSet>
#include <QStringList>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <memory>
#include <mutex>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

// mountinfo escapes space, tab, newline and backslash as \ooo.
QByteArray Unescape(const QByteArray &field)
{
    // Text without a backslash is returned as is.
    if (!field.contains('\\')) return field;
    QByteArray out;
    out.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        const char c = field[i];
        // Needs three more characters after the backslash; a shorter or non-octal tail is copied
        // literally. Example: "\040" gives 0*64 + 4*8 + 0 = 32.
        if (c == '\\' && i + 3 < field.size()) {
            const char a = field[i + 1], b = field[i + 2], d = field[i + 3];
            // A first digit of at most 3 keeps the value within one byte: 3*64 + 7*8 + 7 = 255.
            if (a >= '0' && a <= '3' && b >= '0' && b <= '7' && d >= '0' && d <= '7') {
                out.append(char(((a - '0') << 6) | ((b - '0') << 3) | (d - '0')));
                i += 3;
                continue;
            }
        }
        out.append(c);
    }
    return out;
}

bool IsUnder(const QByteArray &path, const char *prefix)
{
    const QByteArray p(prefix);
    // Matches the prefix itself or a path below it, so "/sys" covers "/sys/fs" but not "/system".
    return path == p || path.startsWith(p + '/');
}

bool IsDiskFsType(const QByteArray &t)
{
    static const QSet<QByteArray> kDisk = {"ext2",    "ext3", "ext4",  "xfs",          "btrfs",     "vfat", "msdos",
                                           "exfat",   "ntfs", "ntfs3", "fuseblk",      "f2fs",      "jfs",  "reiserfs",
                                           "iso9660", "udf",  "hfs",   "hfsplus",      "apfs",      "zfs",  "bcachefs",
                                           "nilfs2",  "ufs",  "minix", "fuse.ntfs-3g", "fuse.exfat"};
    // Exact names only; ParseMountInfo drops any type that is not in this set, not a network type
    // and not a tmpfs in the listed places, except for "/".
    return kDisk.contains(t);
}

QByteArray ReadMountInfo()
{
    QByteArray text;
    const int fd = ::open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC);
    // An unreadable table yields empty text, which parses to a list holding only the added "/".
    if (fd < 0) return text;
    char buf[16384];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        // Interrupted reads are retried; a read error or end of file stops with what was read so
        // far.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        text.append(buf, n);
    }
    ::close(fd);
    return text;
}

// udev writes unsafe characters of a label as "\xNN".
QByteArray UnescapeHex(const QByteArray &name)
{
    QByteArray out;
    out.reserve(name.size());
    for (qsizetype i = 0; i < name.size(); ++i) {
        // Hex digits of either case count: "\x4A" gives 4*16 + 10 = 74, because (c | 0x20) turns
        // an upper-case letter into a lower-case one first.
        if (name[i] == '\\' && i + 3 < name.size() && name[i + 1] == 'x') {
            const char a = name[i + 2], b = name[i + 3];
            if (std::isxdigit(static_cast<unsigned char>(a)) && std::isxdigit(static_cast<unsigned char>(b))) {
                auto hex = [](char c) {
                    return std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : (c | 0x20) - 'a' + 10;
                };
                out += char(hex(a) * 16 + hex(b));
                i += 3;
                continue;
            }
        }
        out += name[i];
    }
    return out;
}

QByteArray RealPathBytes(const QByteArray &path)
{
    // Empty when the path cannot be resolved, such as a mount source that is no file.
    char *resolved = ::realpath(path.constData(), nullptr);
    if (!resolved) return {};
    const QByteArray result(resolved);
    std::free(resolved);
    return result;
}

// The label of the last mount at root in a table.
QString LabelOfMountPoint(const QList<TMountEntry> &table, const QString &root, const QString &labelDir)
{
    if (root.isEmpty()) return {};
    // cleanPath drops a trailing slash, so "/mnt/data/" and "/mnt/data" look up the same entry.
    const QByteArray wanted = EncodeFileName(QDir::cleanPath(root));
    // Scans from the end, so the mount that hides earlier ones on the same point supplies the
    // label.
    for (qsizetype i = table.size() - 1; i >= 0; --i)
        if (table[i].mountPoint == wanted) return VolumeLabelOf(table[i].deviceNumber, table[i].device, labelDir);
    return {};
}

std::mutex g_lock;
QByteArray g_text;          // guarded by g_lock
QList<TMountEntry> g_table; // guarded by g_lock
QList<TVolume> g_volumes;   // guarded by g_lock
bool g_valid = false;       // guarded by g_lock

// Brings the cached table up to date; called with g_lock held.
void RefreshLocked(const QByteArray &text)
{
    // Both lists are rebuilt only when the text changed or the cache was invalidated; equal text
    // keeps them as they are.
    if (g_valid && text == g_text) return;
    g_table = ParseMountTable(text);
    g_volumes = ParseMountInfo(text);
    g_text = text;
    g_valid = true;
}

} // namespace

bool IsNetworkFsType(const QByteArray &t)
{
    static const QSet<QByteArray> kNet = {"nfs",         "nfs4",           "cifs",
                                          "smb3",        "smbfs",          "ncpfs",
                                          "afs",         "ceph",           "glusterfs",
                                          "9p",          "davfs",          "fuse.sshfs",
                                          "fuse.rclone", "fuse.davfs2",    "fuse.gvfsd-fuse",
                                          "fuse.s3fs",   "fuse.glusterfs", "lustre",
                                          "gfs2",        "ocfs2",          "coda"};
    return kNet.contains(t);
}

QList<TMountEntry> ParseMountTable(const QByteArray &text)
{
    QList<TMountEntry> table;
    for (const QByteArray &line : text.split('\n')) {
        // id parent major:minor root mountpoint options [optional...] - fstype source superoptions
        const QList<QByteArray> f = line.split(' ');
        // The separator's position locates fstype and source past the variable number of optional
        // fields.
        const qsizetype dash = f.indexOf("-");
        // Rejects lines that lack the six fields before the separator or the type and source after
        // it; the empty piece after the final newline also ends here.
        if (f.size() < 5 || dash < 6 || dash + 2 >= f.size()) continue;
        TMountEntry e;
        e.root = Unescape(f[3]);
        e.mountPoint = Unescape(f[4]);
        e.fsType = Unescape(f[dash + 1]);
        e.device = Unescape(f[dash + 2]);
        const QList<QByteArray> numbers = f[2].split(':');
        bool okMajor = false, okMinor = false;
        const uint major = numbers.size() == 2 ? numbers[0].toUInt(&okMajor) : 0;
        const uint minor = numbers.size() == 2 ? numbers[1].toUInt(&okMinor) : 0;
        // A malformed "major:minor" leaves deviceNumber at 0, which VolumeLabelOf treats as
        // unknown.
        if (okMajor && okMinor) e.deviceNumber = makedev(major, minor);
        table.append(e);
    }
    return table;
}

QList<TVolume> ParseMountInfo(const QByteArray &text)
{
    QList<TVolume> all;
    for (const TMountEntry &e : ParseMountTable(text)) {
        TVolume v;
        const QByteArray &root = e.root;
        v.mountPoint = e.mountPoint;
        v.fsType = e.fsType;
        v.device = e.device;
        v.deviceNumber = e.deviceNumber;
        // Entries whose mount point is not an absolute path are skipped.
        if (v.mountPoint.isEmpty() || v.mountPoint[0] != '/') continue;
        v.network = IsNetworkFsType(v.fsType);
        const bool isRoot = v.mountPoint == "/";
        if (!isRoot) {
            // Only "/" escapes the filters below; every other mount must cover its whole file
            // system.
            if (root != "/") continue; // a bind mount of a sub-tree (or of a single file)
            if (IsUnder(v.mountPoint, "/proc") || IsUnder(v.mountPoint, "/sys") || IsUnder(v.mountPoint, "/dev")
                || IsUnder(v.mountPoint, "/snap") || IsUnder(v.mountPoint, "/boot/efi")
                || (IsUnder(v.mountPoint, "/run") && !IsUnder(v.mountPoint, "/run/media")))
                continue;
            const bool tmpVisible = v.fsType == "tmpfs"
                                    && (v.mountPoint.startsWith("/media/") || v.mountPoint.startsWith("/run/media/")
                                        || v.mountPoint.startsWith("/mnt/"));
            // Pseudo file systems fail here: only network types, the listed disk types and tmpfs
            // below /media, /run/media or /mnt pass.
            if (!v.network && !IsDiskFsType(v.fsType) && !tmpVisible) continue;
        }
        // Removable is judged by location alone.
        v.removable = IsUnder(v.mountPoint, "/media") || IsUnder(v.mountPoint, "/run/media");
        // A later mount on the same point hides the earlier one.
        all.erase(
            std::remove_if(all.begin(), all.end(), [&](const TVolume &o) { return o.mountPoint == v.mountPoint; }),
            all.end());
        all.append(v);
    }
    // "/" is always present, even when the table lacked it or was empty.
    if (std::none_of(all.begin(), all.end(), [](const TVolume &v) { return v.mountPoint == "/"; })) {
        TVolume root;
        root.mountPoint = "/";
        all.append(root);
    }
    // Example: "/mnt/b", "/", "/media/a" sorts to "/", "/media/a", "/mnt/b"; the sort is stable,
    // so equal keys keep their order.
    std::stable_sort(all.begin(), all.end(), [](const TVolume &a, const TVolume &b) {
        if ((a.mountPoint == "/") != (b.mountPoint == "/")) return a.mountPoint == "/";
        return a.mountPoint < b.mountPoint;
    });
    return all;
}

QList<TVolume> Volumes()
{
    // The file is read before taking the lock, so only the comparison and the parse are
    // serialized.
    const QByteArray text = ReadMountInfo();
    std::lock_guard lock(g_lock);
    RefreshLocked(text);
    // The caller gets its own list, copied while the lock is held.
    return g_volumes;
}

QStringList DriveEntriesOf(const QList<TVolume> &volumes)
{
    QStringList entries;
    entries.reserve(volumes.size());
    for (const TVolume &volume : volumes) entries.append(DecodeFileName(volume.mountPoint));
    return entries;
}

QStringList DriveEntries()
{
    return DriveEntriesOf(Volumes());
}

QList<TMountEntry> MountTable()
{
    const QByteArray text = ReadMountInfo();
    std::lock_guard lock(g_lock);
    RefreshLocked(text);
    return g_table;
}

void InvalidateVolumes()
{
    std::lock_guard lock(g_lock);
    g_valid = false;
}

QString VolumeLabelOf(quint64 deviceNumber, const QByteArray &device, const QString &labelDir)
{
    // A source that is not an absolute path leaves only the device-number test.
    const QByteArray realDevice = device.startsWith('/') ? RealPathBytes(device) : QByteArray();
    const QByteArray dirBytes = EncodeFileName(labelDir);
    std::unique_ptr<DIR, int (*)(DIR *)> dir(::opendir(dirBytes.constData()), ::closedir);
    if (!dir) return {};
    QStringList labels;
    while (const dirent *d = ::readdir(dir.get())) {
        // Skips ".", ".." and other names starting with a dot.
        if (d->d_name[0] == '.') continue;
        const QByteArray name(d->d_name);
        const QByteArray link = dirBytes.endsWith('/') ? dirBytes + name : dirBytes + '/' + name;
        struct stat st;
        bool same = false;
        // A deviceNumber of 0 skips the stat test; then only a link resolving to the same file as
        // the source counts.
        if (deviceNumber != 0 && ::stat(link.constData(), &st) == 0 && S_ISBLK(st.st_mode)
            && st.st_rdev == deviceNumber)
            same = true;
        else if (!realDevice.isEmpty() && RealPathBytes(link) == realDevice) same = true;
        if (same) labels.append(DecodeFileName(UnescapeHex(name)));
    }
    if (labels.isEmpty()) return {};
    // Sorting makes the choice among several matching links independent of directory order.
    std::sort(labels.begin(), labels.end());
    return labels.first();
}

// The label helpers.

QString GetVolumeLabel(const QString &root)
{
    return LabelOfMountPoint(MountTable(), root, QStringLiteral("/dev/disk/by-label"));
}

QString VolumeLabelFrom(const QString &root, const QByteArray &mountInfo, const QString &labelDir)
{
    return LabelOfMountPoint(ParseMountTable(mountInfo), root, labelDir);
}

bool VolumeOfPath(const QByteArray &path, TVolume &out)
{
    // An empty or relative path fails here without reading the table.
    if (path.isEmpty() || path[0] != '/') return false;
    return VolumeOfPathIn(Volumes(), path, out);
}

bool VolumeOfPathIn(const QList<TVolume> &all, const QByteArray &path, TVolume &out)
{
    if (path.isEmpty() || path[0] != '/') return false;
    int best = -1;
    qsizetype bestLength = -1;
    for (int i = 0; i < all.size(); ++i) {
        const QByteArray &m = all[i].mountPoint;
        // The '/' check rejects partial components: with "/media/usb" mounted, "/media/usbx" falls
        // to "/" while "/media/usb/a" matches with length 10. path[m.size()] is in range because
        // path == m was tested first.
        const bool match = m == "/" || path == m || (path.startsWith(m) && path[m.size()] == '/');
        if (match && m.size() > bestLength) {
            best = i;
            bestLength = m.size();
        }
    }
    // Reached only when nothing matched, as with an empty list; the result is a bare "/" volume,
    // still reported as success.
    if (best < 0) {
        out = TVolume();
        out.mountPoint = "/";
        return true;
    }
    out = all[best];
    return true;
}

QString VolumeDisplayName(const TVolume &volume)
{
    const QString mount = DecodeFileName(volume.mountPoint);
    // Labels come from the device links, never from the mount itself.
    const QString label = volume.network ? QString() : VolumeLabelOf(volume.deviceNumber, volume.device);
    if (!label.isEmpty()) return label + QStringLiteral(" (") + mount + u')';
    if (volume.mountPoint == "/") return QStringLiteral("ルート (/)");
    const qsizetype slash = mount.lastIndexOf(u'/');
    // "/mnt/data" has its last slash at index 4, so the name is "data (/mnt/data)".
    return mount.mid(slash + 1) + QStringLiteral(" (") + mount + u')';
}
