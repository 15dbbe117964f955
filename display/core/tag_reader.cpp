#include "display/core/tag_reader.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

constexpr std::size_t TrailerSize = 128;

// Reads exactly the last 128 bytes into record; false when the file is shorter
// than that or the read comes up short (a record that is only partly the
// file's would be neither a trailer nor the untagged fill).
bool ReadLastBytes(int fd, TagBytes& record) {
  if (::lseek(fd, -static_cast<off_t>(TrailerSize), SEEK_END) < 0) return false;
  std::size_t got = 0;
  while (got < TrailerSize) {
    const ssize_t n = ::read(fd, record.data() + got, TrailerSize - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    got += static_cast<std::size_t>(n);
  }
  return true;
}

void FillField(TagBytes& record, std::size_t offset) {
  std::memset(record.data() + offset, 0, 30);
  std::memcpy(record.data() + offset, UntaggedMarker, 15);
}

void FillUntagged(TagBytes& record) {
  FillField(record, 3);   // title
  FillField(record, 33);  // artist
  FillField(record, 63);  // album
  // year: "no i", no terminator
  std::memcpy(record.data() + 93, UntaggedMarker, 4);
  FillField(record, 97);  // comment
  record[127] = 0;        // genre
}

}  // namespace

TagBytes ReadTagTrailer(const std::string& path) {
  TagBytes record{};
  bool complete = false;
  // The path is handed to the file system as the bytes it is. A list may name
  // a named pipe: opening without blocking keeps the tick from waiting for a
  // writer, and the pipe then counts as untagged, since it cannot be positioned.
  // A path holding a NUL byte names no file: the bytes before it would name another.
  const bool namesNoFile = path.find('\0') != std::string::npos;
  const int fd = namesNoFile ? -1 : ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    record[0] = '*';
    record[1] = 0;
    record[2] = 0;
  } else {
    complete = ReadLastBytes(fd, record);
    ::close(fd);
  }
  if (complete && record[0] == 'T' && record[1] == 'A' && record[2] == 'G') return record;
  FillUntagged(record);
  return record;
}
