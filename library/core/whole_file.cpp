/*
 * Gathers a file's bytes in reads of up to 65536 until the file ends, and gives all of them or
 * none.
 */
#include "library/core/whole_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

std::optional<std::string> ReadWholeFile(const std::string& path, int* error) {
  int failure = 0;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    if (error) *error = errno;
    return std::nullopt;
  }
  std::string bytes;
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n > 0) {
      bytes.append(buffer, static_cast<std::size_t>(n));
      continue;
    }
    // A signal cut the read short before any byte came; it is tried again.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) failure = errno;
    break;
  }
  ::close(fd);
  if (error) *error = failure;
  if (failure != 0) return std::nullopt;
  return bytes;
}
