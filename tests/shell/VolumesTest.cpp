#include "shell/Volumes.h"
#include "util/PathText.h"

#include <gtest/gtest.h>

TEST(Volumes, MountInfoTable)
{
    const QByteArray text = "22 28 0:21 / /proc rw,relatime - proc proc rw\n"
                            "28 1 254:0 / / rw,relatime - ext4 /dev/vda rw\n"
                            "29 28 0:26 / /mnt/sandbox ro - tmpfs none ro\n"
                            "30 28 8:1 / /media/me/USB\\040Stick rw - vfat /dev/sdb1 rw\n"
                            "31 28 0:40 / /mnt/nas rw shared:1 - nfs4 server:/export rw\n"
                            "32 28 254:0 /var/lib/x /etc/hosts rw - ext4 /dev/vda rw\n"
                            "33 28 8:2 / /data rw - xfs /dev/sdc1 rw\n"
                            "34 28 8:3 / /data rw - btrfs /dev/sdd1 rw\n"
                            "35 28 0:50 / /run/user/1000 rw - tmpfs tmpfs rw\n"
                            "36 28 0:51 / /home/me/remote rw - fuse.sshfs me@host: rw\n"
                            "garbage line\n";
    const QList<TVolume> v = ParseMountInfo(text);
    QList<QByteArray> points;
    for (const TVolume &x : v) points << x.mountPoint;
    EXPECT_EQ(points,
              (QList<QByteArray>{"/", "/data", "/home/me/remote", "/media/me/USB Stick", "/mnt/nas", "/mnt/sandbox"}));
    EXPECT_EQ(v[1].fsType, "btrfs"); // the later mount hides the earlier one
    EXPECT_TRUE(v[2].network);
    EXPECT_TRUE(v[3].removable);
    EXPECT_TRUE(v[4].network);
    EXPECT_FALSE(v[0].network);
    EXPECT_EQ(VolumeDisplayName(v[3]), QStringLiteral("USB Stick (/media/me/USB Stick)"));
    // A path belongs to the volume with the longest mount-point prefix.
    const struct
    {
        const char *path, *volume;
    } owners[] = {
        {"/", "/"},        {"/data", "/data"},         {"/data/x/y", "/data"},
        {"/data2/x", "/"}, {"/mnt/nas/a", "/mnt/nas"}, {"/media/me/USB Stick/d", "/media/me/USB Stick"},
    };
    for (const auto &o : owners) {
        TVolume found;
        ASSERT_TRUE(VolumeOfPathIn(v, o.path, found));
        EXPECT_EQ(found.mountPoint, QByteArray(o.volume)) << o.path;
    }
    TVolume none;
    EXPECT_FALSE(VolumeOfPathIn(v, "relative", none));
    // "/" is always there, even from an unreadable table.
    EXPECT_EQ(ParseMountInfo(QByteArray()).size(), 1);

    // Drive entries: the mount points as paths, pseudo file systems left out;
    // a name that is not UTF-8 keeps its bytes.
    EXPECT_EQ(DriveEntriesOf(v), (QStringList{"/", "/data", "/home/me/remote", QStringLiteral("/media/me/USB Stick"),
                                              "/mnt/nas", "/mnt/sandbox"}));
    const QStringList odd = DriveEntriesOf(ParseMountInfo("40 1 8:5 / /media/caf\\351 rw - vfat /dev/sde1 rw\n"));
    ASSERT_EQ(odd.size(), 2);
    EXPECT_EQ(EncodeFileName(odd[1]), QByteArray("/media/caf\xe9"));
}

// ---- the 30 ms icon rule ---------------------------------------------------
