/*
 * Turns the text of the kernel's mount table into sorted lists of mount points, and finds which of
 * them holds a path. Both lists come from one parser, MountPointsOf, and differ only in the test
 * it is given for the file system's type. The text is passed in by the caller, ReadMountTable
 * being the one function here that opens a file, so the rest works on strings alone and keeps no
 * state between calls.
 */
#include "system/core/mount_table.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <sstream>
#include <string_view>

namespace {

// Whether `path` is `folder` or lies inside it.
bool IsIn(std::string_view path, std::string_view folder) {
  if (path.substr(0, folder.size()) != folder) return false;
  // A shared beginning is not enough: "/media/usb2" starts with "/media/usb", but its next byte is
  // '2', not '/'. The root needs its own case because its name already ends in the slash: in
  // "/home" the byte after it is 'h'.
  return path.size() == folder.size() || path[folder.size()] == '/' || folder == "/";
}

bool IsKernelFileSystem(std::string_view type) {
  static constexpr std::array<std::string_view, 23> kinds = {
      "autofs",   "binfmt_misc", "bpf",        "cgroup",     "cgroup2",   "configfs", "debugfs", "devpts",
      "devtmpfs", "efivarfs",    "fusectl",    "hugetlbfs",  "mqueue",    "nfsd",     "nsfs",    "proc",
      "pstore",   "rootfs",      "rpc_pipefs", "securityfs", "selinuxfs", "sysfs",    "tracefs"};
  return std::find(kinds.begin(), kinds.end(), type) != kinds.end();
}

bool IsRemoteFileSystem(std::string_view type) {
  static constexpr std::array<std::string_view, 14> kinds = {"nfs",   "nfs4", "cifs",      "smb3",  "smbfs",
                                                             "ncpfs", "9p",   "afs",       "ceph",  "coda",
                                                             "davfs", "fuse", "glusterfs", "lustre"};
  // "fuseblk" is a local disc's (ntfs-3g); "fuse.<daemon>" is a daemon's.
  return std::find(kinds.begin(), kinds.end(), type) != kinds.end() || type.substr(0, 5) == "fuse.";
}

bool IsOctal(char c) { return c >= '0' && c <= '7'; }

// Undoes the kernel's "\ooo" escapes of a mount point.
std::string Unescape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A backslash without three octal digits after it is copied as it stands; the length test
    // keeps the look ahead inside the text.
    if (text[i] == '\\' && i + 3 < text.size() && IsOctal(text[i + 1]) && IsOctal(text[i + 2]) &&
        IsOctal(text[i + 3])) {
      // Each digit gives three bits: "\040" is 0, 4 << 3 and 0, that is 32, a space.
      out += static_cast<char>(((text[i + 1] - '0') << 6) | ((text[i + 2] - '0') << 3) | (text[i + 3] - '0'));
      i += 3;
    } else {
      out += text[i];
    }
  }
  return out;
}

// The mount points of `mountinfo` whose type `keep` takes, each once, in
// byte order.
template <typename Keep>
std::vector<std::string> MountPointsOf(const std::string& mountinfo, Keep keep) {
  std::vector<std::string> points;
  std::istringstream lines(mountinfo);
  for (std::string line; std::getline(lines, line);) {
    // id parent major:minor root mount-point options [optional...] - type source super-options
    std::istringstream fields(line);
    std::string id, parent, device, root, point;
    if (!(fields >> id >> parent >> device >> root >> point)) continue;
    std::string field, type;
    // The number of optional fields varies from line to line, so the type can't be found by
    // counting: it is the word after the lone "-". A line that ends before it is skipped below.
    while (fields >> field && field != "-") {
    }
    if (field != "-" || !(fields >> type)) continue;
    // Unescaped only after the line was split at its spaces, or a mount point with a space in its
    // name would break in two.
    const std::string path = Unescape(point);
    if (path.empty() || path[0] != '/' || !keep(type)) continue;
    if (IsIn(path, "/dev") || IsIn(path, "/proc") || IsIn(path, "/sys") || IsIn(path, "/var/run") ||
        IsIn(path, "/var/lock"))
      continue;
    points.push_back(path);
  }
  // Sorting first puts equal points side by side, the only duplicates std::unique drops; a point
  // mounted over twice has two lines.
  std::sort(points.begin(), points.end());
  points.erase(std::unique(points.begin(), points.end()), points.end());
  return points;
}

}  // namespace

std::vector<std::string> MountPoints(const std::string& mountinfo) {
  return MountPointsOf(mountinfo, [](std::string_view type) { return !IsKernelFileSystem(type); });
}

std::vector<std::string> RemoteMountPoints(const std::string& mountinfo) {
  return MountPointsOf(mountinfo, IsRemoteFileSystem);
}

std::string MountPointOf(const std::string& path, const std::vector<std::string>& mountPoints) {
  std::string best;
  for (const std::string& point : mountPoints) {
    // The longest match wins whatever the order of the list: for "/mnt/nas/a.mp3", "/mnt/nas"
    // beats "/mnt" and "/".
    if (point.size() > best.size() && IsIn(path, point)) best = point;
  }
  return best;
}

std::string ReadMountTable() {
  const int fd = ::open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  std::string text;
  char buffer[8192];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    // A signal that interrupts the read is not the end of the table, so the read is made again.
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    text.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(fd);
  return text;
}
