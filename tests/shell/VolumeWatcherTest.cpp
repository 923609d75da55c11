/*
 * Tests DiffVolumes on two mount lists, and that a TVolumeWatcher can be built and destroyed. Vol
 * fills a volume with ext4 on /dev/sda1 by default, and Mounts reduces a result list to its mount
 * points for comparison.
 */
#include "shell/VolumeWatcher.h"

#include <gtest/gtest.h>

namespace {

TVolume Vol(const char *mount, const char *type = "ext4", const char *device = "/dev/sda1", bool network = false)
{
    TVolume v;
    v.mountPoint = mount;
    v.fsType = type;
    v.device = device;
    v.network = network;
    return v;
}

QList<QByteArray> Mounts(const QList<TVolume> &volumes)
{
    QList<QByteArray> out;
    for (const TVolume &v : volumes) out << v.mountPoint;
    return out;
}

} // namespace

TEST(VolumeWatcher, DiffTellsArrivalsAndRemovals)
{
    const QList<TVolume> before{Vol("/"), Vol("/media/usb", "vfat", "/dev/sdb1"),
                                Vol("/mnt/nas", "nfs", "nas:/x", true)};
    // Unplugged, another stick in, and the same mount point now another device.
    const QList<TVolume> after{Vol("/"), Vol("/mnt/nas", "nfs", "nas:/y", true),
                               Vol("/media/other", "exfat", "/dev/sdc1")};
    // /mnt/nas keeps its mount point but changes device from nas:/x to nas:/y. It is therefore
    // expected both as removed and as arrived, while the unchanged "/" is in neither list.
    const TVolumeChanges changes = DiffVolumes(before, after);
    EXPECT_EQ(Mounts(changes.Arrived), (QList<QByteArray>{"/mnt/nas", "/media/other"}));
    EXPECT_EQ(Mounts(changes.Removed), (QList<QByteArray>{"/media/usb", "/mnt/nas"}));
    // Diffing a list against itself must give no changes at all.
    EXPECT_TRUE(DiffVolumes(after, after).IsEmpty());

    // The watcher starts and stops without a change to report.
    TVolumeWatcher watcher;
}
