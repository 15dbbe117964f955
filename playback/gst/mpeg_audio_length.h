// The length of an MPEG audio file (.mp3) read from its first frames, so that
// opening a file does not mean reading all of it.
//
// A file that counts its frames in a header (Xing, Info or VBRI in its first
// frame) gives frames x samples per frame / sample rate. A file without one
// whose frames all have the same bitrate gives its audio bytes (the file
// without its ID3v2, APE and ID3v1 tags) x 8 / bitrate. Frames are looked at
// at the start and at a few places further on, so a variable-bitrate file
// without a header is told apart and left to be scanned.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace mpeg_audio {

// The length in nanoseconds, or nothing when the file is not MPEG audio, its
// frames' bitrate varies and no header counts them, or it cannot be read.
// Reads at most a few tens of kilobytes, wherever the file is.
std::optional<std::int64_t> LengthFromHeaders(const std::string& path);

}  // namespace mpeg_audio
