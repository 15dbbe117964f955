// Reads the 128-byte ID3v1 trailer at the end of a track file.
#pragma once

#include <array>
#include <cstdint>
#include <string>

using TagBytes = std::array<std::uint8_t, 128>;

// The untagged marker that fills the fields of a file without a trailer.
inline constexpr const char* UntaggedMarker = "no identificado";

// The file's last 128 bytes when they start with "TAG", else the untagged
// record. One open, one positioning and one read; never fails, shows nothing.
TagBytes ReadTagTrailer(const std::string& path);
