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

// A file could not be created, written, synced, closed or put in place. The
// text is the path of the state file (the file system's bytes) followed by ": "
// and the system's own text, e.g. "/srv/tienda/config.ini: No space left on
// device"; the UI shows it as it is.
class StateFileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Line 4 or 5 of config.ini is not an integer: "'%s' is not a valid integer
// value" with the line's raw bytes (Windows-1252) in place of %s; the UI
// decodes it before showing it.
class ConversionError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// After a failed save the UI shows the error, then asks this (Windows-1252
// bytes, like the other texts of the core; buttons Yes and No, "No" the
// default). Yes closes the program without saving.
inline constexpr const char* QuitWithoutSavingQuestion =
    "No se han podido guardar las listas y la configuraci\xF3n. \xBF" "Desea salir sin guardar?";

// Whether a list file can hold `path` on one line that reads back as it was
// written: a line feed or a carriage return would split the line or shift
// the lines after it, and a byte 1A ends the file when it is read. Rows read
// from a list file are never held to this; it is for names that would be
// added to a list.
bool ListFileCanHold(const std::string& path);

// Why files were left out of what a browser adds (Windows-1252 bytes); the
// names follow it, one a line.
inline constexpr const char* UnstorableNamesText =
    "No se han a\xF1" "adido estos archivos: su nombre lleva un salto de l\xEDnea, un retorno de carro "
    "o el car\xE1" "cter 1A, y las listas no pueden guardarlo:";

// Writes config.ini, then lista_1.dat and lista_2.dat (a list without rows
// leaves its file untouched) into `directory`. Each file is written to a
// hidden temporary file beside it, synced, and renamed over the old one, so it
// is replaced whole or not at all, even if the program is killed half-way;
// temporaries left by such a kill are removed by the next save. Throws
// StateFileError at the first failing step, after removing the temporary file;
// the files completed before it stay written and no later file is written.
void SaveState(const std::string& directory, const ScheduleSettings& settings,
               const PlayList& tracks, const PlayList& announcements);

// What a load found beyond what it applied.
struct LoadReport {
  bool listTruncated = false;  // a list file held more rows than a list takes
};

// Reads the three files from `directory` once at start-up. A file that cannot
// be opened is skipped without a message; ConfigLoaded is set when config.ini
// opened. Lines end at LF or CR LF (a lone CR belongs to the line), a byte 1A
// ends the data, and a missing line reads as empty. Rows go to each list in one
// append; rows beyond MaxListRows are dropped and reported. Throws ConversionError for a line 4 or 5 that is not an integer, with
// the settings partly applied and no list read.
LoadReport LoadState(const std::string& directory, PlaybackState& state, EditableSettings& settings,
                     PlayList& tracks, PlayList& announcements);
