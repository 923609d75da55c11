/*
 * Tests two trash helpers. TrashInfoFileOf maps an entry of a trash's files folder to its
 * .trashinfo path in the sibling info folder. VolumeTrashDirs lists a volume's per-user trash
 * folders that pass the shared-folder and link checks. The second test builds real directory trees
 * in temporary folders and compares the returned list in order.
 */
#include "shell/ShellNamespace.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

TEST(TrashInfo, InfoFileOfAFilesEntry)
{
    EXPECT_EQ(TrashInfoFileOf("/h/.local/share/Trash/files/a b"), "/h/.local/share/Trash/info/a b.trashinfo");
    EXPECT_EQ(TrashInfoFileOf("/v/.Trash-1000/files/x"), "/v/.Trash-1000/info/x.trashinfo");
    // A path outside any files folder, and a files folder with no entry name after it, both give
    // an empty result.
    EXPECT_EQ(TrashInfoFileOf("/h/elsewhere/x"), "");
    EXPECT_EQ(TrashInfoFileOf("/h/Trash/files/"), "");
}

// The per-volume trash folders are used only when they pass the freedesktop.org
// trash checks; a shared .Trash that is a link, lacks the sticky
// bit, or holds a $uid folder that is a link, is skipped.
TEST(TrashInfo, VolumeTrashFoldersAreChecked)
{
    const QByteArray uid = QByteArray::number(::getuid());
    // mkdir's mode passes through the umask, so chmod then sets the exact bits, the sticky bit of
    // 01777 included.
    const auto make = [](const QByteArray &path, mode_t mode) {
        EXPECT_EQ(::mkdir(path.constData(), mode), 0) << path.constData();
        ::chmod(path.constData(), mode);
    };
    enum Shared { Good, NotSticky, Link, UidLink };
    for (Shared shared : {Good, NotSticky, Link, UidLink}) {
        for (bool ownTrashIsLink : {false, true}) {
            QTemporaryDir dir;
            const QByteArray top = QFile::encodeName(dir.path());
            const QByteArray elsewhere = top + "/elsewhere";
            // elsewhere is a well-formed shared trash with its own uid folder and is the target of
            // every link case, so a refused folder is refused for being a link and not for a bad
            // target.
            make(elsewhere, 01777);
            make(elsewhere + "/" + uid, 0700);
            if (shared == Link) {
                ASSERT_EQ(::symlink(elsewhere.constData(), (top + "/.Trash").constData()), 0);
            } else {
                make(top + "/.Trash", shared == NotSticky ? 0777 : 01777);
                if (shared == UidLink)
                    ASSERT_EQ(::symlink((elsewhere + "/" + uid).constData(), (top + "/.Trash/" + uid).constData()), 0);
                else make(top + "/.Trash/" + uid, 0700);
            }
            if (ownTrashIsLink) ASSERT_EQ(::symlink(elsewhere.constData(), (top + "/.Trash-" + uid).constData()), 0);
            else make(top + "/.Trash-" + uid, 0700);

            // The order is the shared .Trash/uid first, then .Trash-uid. For example, NotSticky
            // with ownTrashIsLink true expects an empty list.
            QList<QByteArray> expected;
            if (shared == Good) expected << top + "/.Trash/" + uid;
            if (!ownTrashIsLink) expected << top + "/.Trash-" + uid;
            EXPECT_EQ(VolumeTrashDirs(top), expected) << shared << ownTrashIsLink;
        }
    }
    // Another user's $topdir/.Trash-$uid (root can make one) is skipped.
    if (::getuid() == 0) {
        QTemporaryDir dir;
        const QByteArray own = QFile::encodeName(dir.path()) + "/.Trash-0";
        make(own, 0700);
        // Handing the folder to a uid other than 0 makes .Trash-0 owned by someone other than the
        // running root user.
        ASSERT_EQ(::chown(own.constData(), 65534, 65534), 0);
        EXPECT_TRUE(VolumeTrashDirs(QFile::encodeName(dir.path())).isEmpty());
    }
}
