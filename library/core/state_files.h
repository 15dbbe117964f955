// The three state files kept in the start directory: config.ini (the break
// settings and the random flag), lista_1.dat (the tracks) and lista_2.dat (the
// announcements).
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "lists/core/play_list.h"
#include "lists/core/schedule_settings.h"

inline constexpr const char* ConfigFileName = "config.ini";
inline constexpr const char* TrackListFileName = "lista_1.dat";
inline constexpr const char* AnnouncementListFileName = "lista_2.dat";

// A file could not be created, written, synced, closed or put in place, or
// may not be written. The text is the path of the state file (the file
// system's bytes) followed by ": " and the system's own text, e.g.
// "/srv/tienda/config.ini: No space left on device"; the UI shows it as it is.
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
    "No se han podido guardar las listas y la configuraci\xF3n. \xBF"
    "Desea salir sin guardar?";
// When the save has not ended in time (a start folder that does not answer),
// the UI shows what it knows after it and asks this: Yes closes the program
// without waiting for the save.
inline constexpr const char* QuitUnsavedQuestion =
    "\xBF"
    "Desea salir sin guardar?";

// Whether a list file can hold `path` on one line that reads back as it was
// written: a line feed or a carriage return would split the line or shift
// the lines after it, and a byte 1A ends the file when it is read. Rows read
// from a list file are never held to this; it is for names that would be
// added to a list.
bool ListFileCanHold(const std::string& path);

// Why files were left out of what a browser adds (Windows-1252 bytes); the
// names follow it, one a line.
inline constexpr const char* UnstorableNamesText =
    "No se han a\xF1"
    "adido estos archivos: su nombre lleva un salto de l\xEDnea, un retorno de carro "
    "o el car\xE1"
    "cter 1A, y las listas no pueden guardarlo:";

// A whole file of the start folder as a load reads it: its bytes; or none,
// with the system's text in `failure` when it is there but could not be
// read (access denied, a folder or a pipe of that name, a failing read), and
// without one when there is no such file. It never waits on a pipe.
struct WholeFile {
  std::optional<std::string> bytes;
  std::string failure = {};
};
WholeFile ReadFileAsLoaded(const std::string& path);

// A state file that was there at start-up but could not be read.
struct UnreadableFile {
  std::string name;    // ConfigFileName, TrackListFileName or AnnouncementListFileName
  std::string reason;  // the system's own text
};

// What a load found beyond what it applied. Every save of the run is given
// it, so that nothing the user did not remove is lost from the disk.
struct LoadReport {
  // The rows of lista_1.dat and lista_2.dat beyond what their list takes, in
  // file order. They are neither shown nor played; every save writes them
  // back after the rows of their list, with their markers as read until a
  // Play clears them (ClearHiddenMarkers).
  std::vector<ListEntry> hiddenTracks, hiddenAnnouncements;
  // What lista_1.dat and lista_2.dat hold from their end-of-file byte (1A)
  // on, that byte included, as the files hold it. The load reads no row of
  // it; every save writes it back after all the rows of its list.
  std::string tracksTail, announcementsTail;
  // Each save leaves these files as they are: their content was never
  // loaded, and writing the session's state over it would lose it.
  std::vector<UnreadableFile> unreadable;
  bool listTruncated = false;  // a list file held more rows than a list takes

  bool LeftAsItWas(const std::string& name) const;
};

// Writes config.ini, then lista_1.dat and lista_2.dat (a list without rows
// leaves its file untouched) into `directory`. A list file is written with
// its list's rows, then the rows the load kept hidden, then what the file held
// from its end-of-file byte on; a file `loaded` names
// as unreadable is left as it is. Each file is replaced by ReplaceFileWhole
// (library/core/safe_replace.h): written to a hidden temporary beside it,
// synced, and renamed over the old one, so it is replaced whole or not at all,
// even if the program is killed half-way; a link is saved through to the file
// it names, the mode and owner are kept, a file the user may not write is not
// replaced, and a folder that takes no new files has its files written in
// place. Throws StateFileError at the first failing step, after removing the
// temporary file; the files completed before it stay written and no later
// file is written.
void SaveState(const std::string& directory, const ScheduleSettings& settings, const PlayList& tracks,
               const PlayList& announcements, const LoadReport& loaded = LoadReport());

// Reads the three files from `directory` once at start-up. A file that cannot
// be opened or read is skipped without a message (a missing one) or noted in
// the report (one that is there); the settings' ConfigLoaded is set when
// config.ini was read. N and M are written into the settings as the file holds
// them: the settings window's fields bound them to 1..999 when they take them.
// Lines end at LF or CR LF (a lone CR belongs to the line), a byte 1A ends the
// data (what a list file holds from it on is kept in the report), and a
// missing line reads as empty. Rows go to each list in one append;
// rows beyond MaxListRows are kept hidden in the report. Throws ConversionError
// for a line 4 or 5 that is not an integer, with the settings partly written
// and no list read.
LoadReport LoadState(const std::string& directory, ScheduleSettings& settings, PlayList& tracks,
                     PlayList& announcements);
// LoadState in two steps, which a caller may run apart (so that two full
// lists are not read in one go): config.ini and lista_1.dat, then
// lista_2.dat into the same report. A ConversionError in the first means the
// second is not to be run.
LoadReport LoadConfigAndTracks(const std::string& directory, ScheduleSettings& settings, PlayList& tracks);
void LoadAnnouncements(const std::string& directory, PlayList& announcements, LoadReport& report);

// The rows kept hidden are never played: a Play, which clears every marker
// of the lists, clears theirs too, so that the saves write them as not played.
void ClearHiddenMarkers(LoadReport& loaded);

// What the load tells about rows kept hidden, one line a list file; empty
// when none were. UTF-8, for the error box.
std::string HiddenRowsMessage(const LoadReport& loaded, const PlayList& tracks,
                              const PlayList& announcements);

// What the close tells about files it left as they were, one line a file,
// with the system's text; empty when there are none. UTF-8, for the error box.
std::string LeftAsTheyWereMessage(const LoadReport& loaded);
