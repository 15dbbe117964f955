// The measurements kept between runs, so that a restart does not measure its
// files again: one line per file in niveles.dat in the start folder, with the
// file's size and modification time when it was measured. A record counts
// only for a file whose size and time are still those; a file that was
// changed, replaced or moved is measured again.
//
// The file starts with a line of its own and ends with a line that counts
// the records and holds a checksum of everything before it: a file that is
// cut short, damaged or someone else's is not read at all (it is rebuilt
// from new measurements), never trusted in part. A whole file is no proof of
// its numbers either: a record whose numbers no file can give
// (PlausibleMeasurement) is dropped, and its file measured again.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "levelling/core/level_gain.h"

inline constexpr const char* LoudnessCacheFileName = "niveles.dat";

// What identifies the content a measurement is of.
struct FileStamp {
  std::uint64_t size = 0;
  std::int64_t modifiedNanoseconds = 0;
  bool operator==(const FileStamp&) const = default;
};

struct LoudnessRecord {
  std::string path;  // the file system's bytes
  FileStamp stamp;
  LoudnessMeasurement measured;
};

std::string FormatLoudnessCache(const std::vector<LoudnessRecord>& records);
// The records; none when the text is not a whole cache of this program's.
// Records that are not plausible are left out.
std::optional<std::vector<LoudnessRecord>> ParseLoudnessCache(const std::string& text);

// The records of `folder`/niveles.dat; an empty list when it is missing,
// unreadable, damaged or foreign.
std::vector<LoudnessRecord> ReadLoudnessCache(const std::string& folder);
// Writes it whole (ReplaceFileWhole). Throws FileReplaceError.
void WriteLoudnessCache(const std::string& folder, const std::vector<LoudnessRecord>& records);
