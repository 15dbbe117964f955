// The whole of a settings file of a few bytes, read without waiting on a
// file that is not a regular one (a FIFO left at its name).
#pragma once

#include <cstddef>
#include <string>

struct SmallFile {
  enum class Kind {
    Missing,     // no file of that name
    Read,        // `text` holds it whole
    Unreadable,  // there, but not a regular file, larger than asked for, or a read failed
  } kind = Kind::Missing;
  std::string text;
};

SmallFile ReadSmallFile(const std::string& path, std::size_t maxBytes);
