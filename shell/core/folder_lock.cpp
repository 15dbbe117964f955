#include "shell/core/folder_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <sys/un.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <string>
#include <system_error>
#include <thread>

namespace {

// Readable by every user, so that another user who starts the player in a
// shared folder opens this same file and sees the lock.
constexpr mode_t LockFileMode = 0644;
// Never waits in the open (a named pipe would, for a writer) and never follows
// a symbolic link somewhere else.
constexpr int OpenFlags = O_CLOEXEC | O_NOCTTY | O_NOFOLLOW | O_NONBLOCK;

// The lock file, made when missing; -1 when it can be neither made nor opened,
// or is no regular file (a named pipe, a device, a folder, a link).
int OpenLockFile(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | OpenFlags, LockFileMode);
  if (fd >= 0) {
    // Made here: its mode whatever the umask.
    (void)::fchmod(fd, LockFileMode);
    return fd;
  }
  fd = ::open(path.c_str(), O_RDWR | OpenFlags);
  if (fd < 0) fd = ::open(path.c_str(), O_RDONLY | OpenFlags);
  if (fd < 0) return -1;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return -1;
  }
  // Made by an earlier run under a strict umask: opened up by its owner.
  constexpr mode_t ReadByAll = S_IRUSR | S_IRGRP | S_IROTH;
  if (st.st_uid == ::geteuid() && (st.st_mode & ReadByAll) != ReadByAll)
    (void)::fchmod(fd, (st.st_mode & 07777) | ReadByAll);
  return fd;
}

// The process that holds a flock on `fd`'s file, from the system's table of
// locks (which asks the folder nothing); 0 when none is found.
long LockHolder(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return 0;
  std::FILE* locks = std::fopen("/proc/locks", "re");
  if (!locks) return 0;
  long holder = 0;
  char line[256];
  while (holder == 0 && std::fgets(line, sizeof line, locks)) {
    // "1: FLOCK  ADVISORY  WRITE 1234 00:2a:5678 0 EOF"; a waiter's line
    // has "->" after its number.
    char kind[16];
    long pid = 0;
    unsigned devMajor = 0, devMinor = 0;
    unsigned long inode = 0;
    if (std::sscanf(line, "%*d: %15s %*s %*s %ld %x:%x:%lu", kind, &pid, &devMajor, &devMinor, &inode) != 5)
      continue;
    if (std::string(kind) == "FLOCK" && devMajor == major(st.st_dev) && devMinor == minor(st.st_dev) &&
        inode == st.st_ino)
      holder = pid;
  }
  std::fclose(locks);
  return holder;
}

// Whether process `pid`'s main thread has ended: a zombie, or gone.
bool MainThreadEnded(long pid) {
  char path[64];
  std::snprintf(path, sizeof path, "/proc/%ld/stat", pid);
  std::FILE* stat = std::fopen(path, "re");
  if (!stat) return false;  // not ours to see, or just gone: not known
  char text[512] = {};
  const std::size_t n = std::fread(text, 1, sizeof text - 1, stat);
  std::fclose(stat);
  const std::string line(text, n);
  const std::size_t close = line.rfind(") ");
  return close != std::string::npos && close + 2 < line.size() &&
         (line[close + 2] == 'Z' || line[close + 2] == 'X');
}

}  // namespace

FolderLock::FolderLock(const std::string& folder) {
  const std::string dir = folder.empty() ? std::string(".") : folder;
  const std::string path = dir + (dir.back() == '/' ? "" : "/") + LockFileName;
  fd_ = OpenLockFile(path);
  // A read-only folder without a lock file, or a lock file that is no regular
  // file: the folder itself is locked.
  if (fd_ < 0) fd_ = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd_ < 0) return;
  if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) {
    state_ = State::Held;
    return;
  }
  state_ = errno == EWOULDBLOCK ? State::TakenByOther : State::Unavailable;
  if (state_ == State::TakenByOther) {
    const long holder = LockHolder(fd_);
    holderEnded_ = holder > 0 && MainThreadEnded(holder);
    return;  // kept for TakeWhenFree
  }
  ::close(fd_);
  fd_ = -1;
}

void FolderLock::TakeWhenFree() {
  if (state_ != State::TakenByOther || fd_ < 0) return;
  const int fd = fd_;
  try {
    // Woken when the holder lets go; left waiting to the process's end.
    // Not a BoundedCall: it waits for the holder on purpose, with no deadline, one per process.
    std::thread([fd] { (void)::flock(fd, LOCK_EX); }).detach();
  } catch (const std::system_error&) {
  }
}

FolderLock::~FolderLock() { LetGo(); }

void FolderLock::LetGo() {
  if (fd_ < 0) return;
  const int fd = fd_;
  fd_ = -1;
  auto closed = std::make_shared<std::atomic<bool>>(false);
  try {
    // Not a BoundedCall: one close, once, at the lock's end, waited for below with its own bound.
    std::thread([fd, closed] {
      ::close(fd);
      *closed = true;
    }).detach();
  } catch (const std::system_error&) {
    return;
  }
  // Our own thread taking the descriptor is waited for, never the folder: a
  // thread is made and run within this bound on any machine that runs. Then
  // a close that answers has let go of the lock within a moment more (a
  // taker in this process sees it free); one held by the folder is left.
  constexpr int TakenWithinMilliseconds = 500;
  constexpr int ClosedWithinMilliseconds = 20;
  for (int i = 0; i < TakenWithinMilliseconds && !*closed && ::fcntl(fd, F_GETFD) != -1; ++i) ::usleep(1000);
  for (int i = 0; i < ClosedWithinMilliseconds && !*closed; ++i) ::usleep(1000);
}

std::string RunningCopySocketPath(const std::string& folder, const char* runtimeDir) {
  if (!runtimeDir || runtimeDir[0] != '/') return {};
  struct stat runtime {};
  if (::stat(runtimeDir, &runtime) != 0 || !S_ISDIR(runtime.st_mode) || runtime.st_uid != ::geteuid() ||
      (runtime.st_mode & (S_IRWXG | S_IRWXO)) != 0)
    return {};
  struct stat start {};
  if (::stat(folder.empty() ? "." : folder.c_str(), &start) != 0) return {};
  char name[64];
  std::snprintf(name, sizeof name, "tandemia-%llx-%llx.sock", static_cast<unsigned long long>(start.st_dev),
                static_cast<unsigned long long>(start.st_ino));
  std::string path = runtimeDir;
  if (path.back() != '/') path += '/';
  path += name;
  if (path.size() >= sizeof(sockaddr_un{}.sun_path)) return {};
  return path;
}
