#include "library/core/safe_replace.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>
#include <system_error>
#include <utility>
#include <vector>

#include "text/core/file_path.h"
#include "text/core/windows1252.h"

namespace {

[[noreturn]] void Fail(const std::string& path, int error) {
  throw FileReplaceError(PathToUtf8(path) + ": " + std::system_category().message(error));
}

// The folder of a path ("." for a bare name) and its last name.
std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The text of the link at `path`; false, with errno set, when it cannot be read.
bool ReadLink(const std::string& path, std::string& text) {
  std::string buffer(256, '\0');
  for (;;) {
    const ssize_t got = readlink(path.c_str(), buffer.data(), buffer.size());
    if (got < 0) return false;
    if (static_cast<std::size_t>(got) < buffer.size()) {
      buffer.resize(static_cast<std::size_t>(got));
      text = std::move(buffer);
      return true;
    }
    buffer.resize(buffer.size() * 2);
  }
}

// As many links as the system follows in one path before it gives up.
constexpr int MaxLinks = 40;

// The file `path` names once its symbolic links are followed; it may not
// exist. A relative link is read from the folder that holds it.
std::string FollowLinks(const std::string& path) {
  std::string current = path;
  for (int followed = 0;; ++followed) {
    struct stat info {};
    // What cannot be looked at here is reported by the steps that need it.
    if (lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return current;
    if (followed == MaxLinks) Fail(path, ELOOP);
    std::string text;
    if (!ReadLink(current, text)) Fail(path, errno);
    const bool fromHere = text.empty() || text.front() == '/' || current.find('/') == std::string::npos;
    current = fromHere ? text : JoinPath(FolderOf(current), text);
  }
}

// Temporaries are hidden files named after the file they will replace, so a
// replace killed half-way leaves nothing that looks like the file, and the
// next replace of the same file can recognise and remove what was left.
std::string TemporaryPrefix(const std::string& name) { return "." + name + ".saving-"; }

void RemoveLeftoverTemporaries(const std::string& folder, const std::string& name) {
  const std::string prefix = TemporaryPrefix(name);
  DIR* dir = opendir(folder.c_str());
  if (!dir) return;  // the replace itself will report what is wrong with the folder
  std::vector<std::string> leftovers;
  while (const dirent* entry = readdir(dir)) {
    if (std::strncmp(entry->d_name, prefix.c_str(), prefix.size()) == 0)
      leftovers.emplace_back(entry->d_name);
  }
  closedir(dir);
  for (const std::string& leftover : leftovers) unlink(JoinPath(folder, leftover).c_str());
}

// Writes all of `bytes` at the descriptor's offset; false, with errno set,
// when a write fails.
bool WriteAll(int fd, const std::string& bytes) {
  const char* data = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    const ssize_t written = ::write(fd, data, left);
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += written;
    left -= static_cast<std::size_t>(written);
  }
  return true;
}

// Errors of a folder that lets the process write its files but not add to
// it: no write permission on the folder, or a sticky folder and another
// user's file.
bool FolderRefusesNewFiles(int error) { return error == EACCES || error == EPERM; }

// The temporary being written; removed unless it was put in place.
class TemporaryFile {
 public:
  // Makes a new temporary for the file `name` in `folder`; Open() tells
  // whether that worked, errno why not.
  TemporaryFile(const std::string& folder, const std::string& name, mode_t mode) {
    static std::mt19937_64 generator{std::random_device{}()};
    const std::string prefix = JoinPath(folder, TemporaryPrefix(name));
    for (int attempt = 0; attempt < 100; ++attempt) {
      path_ = prefix + std::to_string(getpid()) + "-" + std::to_string(generator() % 1000000000ull);
      fd_ = open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
      if (fd_ >= 0 || errno != EEXIST) return;
    }
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;
  ~TemporaryFile() { Remove(); }

  bool Open() const { return fd_ >= 0; }
  int Descriptor() const { return fd_; }

  // The old file's owner and group, as far as the process may give them (only
  // root may give a file to another user, a member of its group that group),
  // then its mode, which a change of owner would have cleared of the set-user
  // and set-group bits. A file system that keeps neither leaves them as they come.
  void TakeOwnerAndMode(const struct stat& old) {
    if (fchown(fd_, old.st_uid, old.st_gid) != 0) (void)fchown(fd_, static_cast<uid_t>(-1), old.st_gid);
    (void)fchmod(fd_, old.st_mode & 07777);
  }

  // Each returns false, with errno set, when its step fails.
  bool SyncAndClose() {
    if (fsync(fd_) != 0) return false;
    return close(std::exchange(fd_, -1)) == 0;
  }
  bool PutInPlace(const std::string& target) {
    if (rename(path_.c_str(), target.c_str()) != 0) return false;
    placed_ = true;
    return true;
  }

  void Remove() {
    if (fd_ >= 0) close(std::exchange(fd_, -1));
    if (!placed_ && !path_.empty()) unlink(path_.c_str());
    path_.clear();
  }

 private:
  std::string path_;
  int fd_ = -1;
  bool placed_ = false;
};

class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() {
    if (fd_ >= 0) close(fd_);
  }
  int Get() const { return fd_; }
  int Release() { return std::exchange(fd_, -1); }

 private:
  int fd_;
};

// Writes `content` over the file itself. The room the new content needs
// beyond the old size is taken first, so a full disk fails before any old
// byte is overwritten; a failing write after that leaves a file part new and
// part old.
void WriteInPlace(const std::string& path, const std::string& target, const std::string& content) {
  Descriptor file(open(target.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY));
  if (file.Get() < 0) Fail(path, errno);
  struct stat info {};
  if (fstat(file.Get(), &info) != 0) Fail(path, errno);
  const off_t size = static_cast<off_t>(content.size());
  if (size > info.st_size) {
    int error;
    while ((error = posix_fallocate(file.Get(), info.st_size, size - info.st_size)) == EINTR) {
    }
    // A file system that cannot reserve room is written without it.
    if (error != 0 && error != EOPNOTSUPP) Fail(path, error);
  }
  if (!WriteAll(file.Get(), content)) Fail(path, errno);
  if (ftruncate(file.Get(), size) != 0) Fail(path, errno);
  if (fsync(file.Get()) != 0) Fail(path, errno);
  if (close(file.Release()) != 0) Fail(path, errno);
}

void SyncFolder(const std::string& folder) {
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) Fail(folder, errno);
  // Some file systems cannot sync a folder; the rename is then as durable as
  // they make it.
  if (fsync(fd) != 0 && errno != EINVAL) {
    const int error = errno;
    close(fd);
    Fail(folder, error);
  }
  close(fd);
}

}  // namespace

void ReplaceFileWhole(const std::string& path, const std::string& content) {
  const std::string target = FollowLinks(path);
  const std::string folder = FolderOf(target), name = NameOf(target);
  struct stat old {};
  const bool exists = stat(target.c_str(), &old) == 0;
  if (!exists && errno != ENOENT) Fail(path, errno);
  if (exists && S_ISDIR(old.st_mode)) Fail(path, EISDIR);
  // As a write of the file would fail; the rename alone would not ask.
  if (exists && faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) Fail(path, errno);
  const bool inPlacePossible = exists && S_ISREG(old.st_mode);

  RemoveLeftoverTemporaries(folder, name);
  // 0600 until the old file's mode is given to it, so that its content is
  // never open to more users than the old file's; a new file is made as any
  // other, 0666 under the umask.
  TemporaryFile temporary(folder, name, exists ? 0600 : 0666);
  if (!temporary.Open()) {
    const int error = errno;
    if (inPlacePossible && FolderRefusesNewFiles(error)) return WriteInPlace(path, target, content);
    Fail(path, error);
  }
  if (exists) temporary.TakeOwnerAndMode(old);
  if (!WriteAll(temporary.Descriptor(), content) || !temporary.SyncAndClose()) Fail(path, errno);
  if (!temporary.PutInPlace(target)) {
    const int error = errno;
    if (inPlacePossible && FolderRefusesNewFiles(error)) {
      temporary.Remove();
      return WriteInPlace(path, target, content);
    }
    Fail(path, error);
  }
  SyncFolder(folder);
}
