// The drive list's volumes, from the text of /proc/self/mountinfo.
#include "system/core/mount_table.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using ::testing::ElementsAre;

// clang-format off
const char* const Table =
    "22 1 0:21 / /proc rw,nosuid shared:5 - proc proc rw\n"
    "23 1 0:22 / /sys rw,nosuid shared:6 - sysfs sysfs rw\n"
    "24 1 0:5 / /dev rw,nosuid shared:2 - devtmpfs udev rw,size=8G\n"
    "25 24 0:23 / /dev/pts rw shared:3 - devpts devpts rw\n"
    "26 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
    "27 23 0:26 / /sys/fs/cgroup rw shared:9 - cgroup2 cgroup2 rw\n"
    "28 26 0:27 / /run rw,nosuid shared:12 - tmpfs tmpfs rw\n"
    "29 26 0:28 / /var/lock rw - tmpfs tmpfs rw\n"
    "30 26 0:29 / /mnt/nas rw,relatime shared:40 - autofs systemd-1 rw,fd=50\n"
    "31 30 0:52 / /mnt/nas rw,relatime shared:41 - nfs4 nas:/musica rw,vers=4.2\n"
    "32 26 8:17 / /media/usb/M\\303\\272sica\\040de\\040tienda rw master:1 - vfat /dev/sdb1 rw\n"
    "33 26 8:17 /sub /srv/bind rw - vfat /dev/sdb1 rw\n"
    "34 26 0:30 / /home/dj/red rw,nosuid - fuse.sshfs dj@host: rw\n"
    "35 26 0:31 / /tmp rw - rootfs rootfs rw\n"
    "not a mount line\n"
    "36 26 0:32 / /cut rw\n";
// clang-format on

TEST(MountTableTest, ListsTheVolumesOfUserFilesOnceEachWithTheirNamesUnescaped) {
  // Each line the result leaves out shows a rule: nothing under /proc, /sys or /dev is listed, nor
  // the rootfs line, nor the two lines without the " - " part. The type alone does not decide,
  // since of two tmpfs lines /run stays and /var/lock goes. /mnt/nas has two lines (autofs, then
  // nfs4) and comes out once, while device 8:17 is listed at both of its places. The order is by
  // name, not by table line.
  EXPECT_THAT(MountPoints(Table), ElementsAre("/", "/home/dj/red", "/media/usb/M\xC3\xBAsica de tienda",
                                              "/mnt/nas", "/run", "/srv/bind"));
  EXPECT_TRUE(MountPoints("").empty());
}

TEST(MountTableTest, AnEscapeCutShortIsKeptAsWritten) {
  // An escape needs three octal digits: \04 has two before the space, and a backslash followed by
  // another backslash or an x has none, so the bytes stay as they came.
  EXPECT_THAT(MountPoints("1 0 8:1 / /a\\04 rw - ext4 /dev/sda1 rw\n1 0 8:1 / /b\\\\x rw - ext4 x rw\n"),
              ElementsAre("/a\\04", "/b\\\\x"));
}

TEST(MountTableTest, AFolderBelongsToTheDeepestMountPointThatHoldsIt) {
  // "/media/usb" is a prefix of "/media/usb2", so comparing text alone could choose the wrong one;
  // the match has to end at a slash or at the end of the path.
  const std::vector<std::string> points{"/", "/media/usb", "/media/usb2", "/mnt/nas"};
  struct Case {
    const char* path;
    const char* mountPoint;
  };
  const Case cases[] = {
      {"/", "/"},
      {"/home/dj", "/"},
      {"/media/usb", "/media/usb"},
      {"/media/usb/temas", "/media/usb"},
      {"/media/usb2/temas", "/media/usb2"},
      {"/media/usb3", "/"},  // a name that only starts like a mount point
      {"/mnt/nas/a/b", "/mnt/nas"},
  };
  for (const Case& c : cases) EXPECT_EQ(MountPointOf(c.path, points), c.mountPoint) << c.path;
  // With no root among the points nothing may hold the folder, and the answer is then the empty
  // string.
  EXPECT_EQ(MountPointOf("/home", {"/media/usb"}), "");
}

TEST(MountTableTest, TheRunningSystemsTableHasTheRoot) {
  // Reads the real table of the machine that runs the test, so only the root is expected.
  EXPECT_THAT(MountPoints(ReadMountTable()), ::testing::Contains("/"));
}

}  // namespace
