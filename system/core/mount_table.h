// The volumes a browser offers in its drive list, read from the text of
// /proc/self/mountinfo, which the kernel gives without touching any mounted
// file system: a share that no longer answers is listed like any other.
#pragma once

#include <string>
#include <vector>

// The mount points in `mountinfo` that a user would pick a folder from, each
// once, in byte order. Left out: those in /dev, /proc, /sys, /var/run and
// /var/lock, and the kernel's own file systems (proc, sysfs, cgroup, autofs
// and the like), which hold no user files. The kernel's escapes (\040 for a
// space, \011, \012, \134) are undone; the bytes are the file system's own.
std::vector<std::string> MountPoints(const std::string& mountinfo);

// The mount points in `mountinfo` whose file system is reached over the
// network or through FUSE (nfs, cifs, sshfs, a desktop's gvfs and the like):
// those that can stop answering for good while the machine runs, their
// server gone or their daemon hung. A local disc's are not among them.
std::vector<std::string> RemoteMountPoints(const std::string& mountinfo);

// The mount point among `mountPoints` that holds the absolute, clean `path`:
// the longest one that is `path` or one of its ancestors. Empty when none is.
// Only the names are compared; nothing is read.
std::string MountPointOf(const std::string& path, const std::vector<std::string>& mountPoints);

// The text of /proc/self/mountinfo; empty when it cannot be read.
std::string ReadMountTable();
