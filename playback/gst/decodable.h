// Whether GStreamer can play a file's sound: the look the engine makes at a
// queued file before it is handed over, so that a file that exists but is no
// sound (random bytes, a text file named .mp3) is not set on the playbin while
// the item before it still plays; its own start fails later, as usual.
#pragma once

#include <chrono>
#include <string>

// The file's type is found, its streams parsed up to their first frames, and
// one of them is raw audio or audio that an installed decoder takes (a sound
// font is not needed for MIDI: the synthesiser is only looked up, not made).
// False for anything else, and when that is not known by `deadline`. Nothing
// is decoded, and the read of a file that never returns holds this call up
// (the caller runs it on a thread that may be left to it).
bool FileDecodes(const std::string& path, std::chrono::steady_clock::time_point deadline);
