// Small track-file fixtures for the tag reader tests.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "display/core/tag_reader.h"
#include "support/temp_folder.h"

// A 128-byte record built field by field; each field is copied as given, so a
// test can put zero bytes and blanks exactly where it wants them.
struct TrailerBuilder {
  TagBytes bytes{};
  TrailerBuilder() { std::memcpy(bytes.data(), "TAG", 3); }
  TrailerBuilder& Id(const std::string& id) { return Put(0, 3, id); }
  TrailerBuilder& Title(const std::string& v) { return Put(3, 30, v); }
  TrailerBuilder& Artist(const std::string& v) { return Put(33, 30, v); }
  TrailerBuilder& Album(const std::string& v) { return Put(63, 30, v); }
  TrailerBuilder& Year(const std::string& v) { return Put(93, 4, v); }
  TrailerBuilder& Comment(const std::string& v) { return Put(97, 30, v); }
  TrailerBuilder& Genre(std::uint8_t g) {
    bytes[127] = g;
    return *this;
  }
  TrailerBuilder& Put(std::size_t offset, std::size_t width, const std::string& v) {
    std::memset(bytes.data() + offset, 0, width);
    std::memcpy(bytes.data() + offset, v.data(), std::min(width, v.size()));
    return *this;
  }
  std::string Str() const { return std::string(bytes.begin(), bytes.end()); }
};

// The record that ReadTagTrailer returns for a file without a trailer, apart
// from bytes 0 to 2.
inline TagBytes UntaggedFill() {
  TagBytes r{};
  for (std::size_t offset : {3u, 33u, 63u, 97u}) std::memcpy(r.data() + offset, "no identificado", 15);
  std::memcpy(r.data() + 93, "no i", 4);
  return r;
}
