/*
 * Reads a regular file whole up to a byte limit, and tells a missing file from one that is there
 * but cannot be used.
 */
#include "library/core/small_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

SmallFile ReadSmallFile(const std::string& path, std::size_t maxBytes) {
  SmallFile file;
  // Without O_NONBLOCK, opening a FIFO that has no writer would wait here, before fstat can refuse
  // it.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    if (errno != ENOENT) file.kind = SmallFile::Kind::Unreadable;
    return file;
  }
  // Every early return below reports this; only a complete read changes it.
  file.kind = SmallFile::Kind::Unreadable;
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    return file;
  }
  std::string text;
  char buffer[4096];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      ::close(fd);
      return file;
    }
    if (got == 0) break;
    text.append(buffer, static_cast<std::size_t>(got));
    // Stops a huge file within one buffer past the limit; exactly maxBytes is still accepted.
    if (text.size() > maxBytes) break;
  }
  ::close(fd);
  if (text.size() > maxBytes) return file;
  file.kind = SmallFile::Kind::Read;
  file.text = std::move(text);
  return file;
}
