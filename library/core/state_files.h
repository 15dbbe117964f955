// The three state files kept in the start directory: config.ini (the break
// settings and the random flag), lista_1.dat (the tracks) and lista_2.dat (the
// announcements).
#pragma once

#include <stdexcept>
#include <string>

#include "playback/core/play_list.h"
#include "playback/core/playback_state.h"
#include "playback/core/schedule_settings.h"

inline constexpr const char* ConfigFileName = "config.ini";
inline constexpr const char* TrackListFileName = "lista_1.dat";
inline constexpr const char* AnnouncementListFileName = "lista_2.dat";

// A file could not be created, written, synced, closed or put in place; the
// text is the system's own.
class StateFileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Line 4 or 5 of config.ini is not an integer: "'%s' is not a valid integer value".
class ConversionError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Writes config.ini, then lista_1.dat and lista_2.dat (a list without rows
// leaves its file untouched) into `directory`. Each file is replaced whole or
// not at all. Throws StateFileError at the first failing step; the files
// completed before it stay written.
void SaveState(const std::string& directory, const ScheduleSettings& settings,
               const PlayList& tracks, const PlayList& announcements);

// What a load found beyond what it applied.
struct LoadReport {
  bool listTruncated = false;  // a list file held more rows than a list takes
};

// Reads the three files from `directory` once at start-up. A file that cannot
// be opened is skipped without a message; ConfigLoaded is set when config.ini
// opened. Throws ConversionError for a line 4 or 5 that is not an integer, with
// the settings partly applied and no list read.
LoadReport LoadState(const std::string& directory, PlaybackState& state, EditableSettings& settings,
                     PlayList& tracks, PlayList& announcements);
