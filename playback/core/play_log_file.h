// The proof-of-play log's file: one file a month, `registro-AAAA-MM.csv`, in
// the start folder, only ever appended to. It is made for a spreadsheet set to
// Spanish: UTF-8 with a byte-order mark, `;` between fields, CR LF line ends,
// a header line, and each text field as CsvField writes it (csv_field.h).
#pragma once

#include <ctime>
#include <string>

#include "playback/core/play_event.h"
#include "text/core/csv_field.h"

// The first line of a new file, with its line end. The last two columns came
// later: a file begun before them has the header without them, and its
// older lines end at "resultado"; readers take a missing field as empty.
inline constexpr const char* PlayLogHeader =
    "fecha;hora;lista;archivo;t\xC3\xADtulo;artista;resultado;segundos;final\r\n";

// The words of the log that its readers look for (UTF-8).
namespace play_log_words {
inline constexpr const char* Track = "tema";
inline constexpr const char* Announcement = "locuci\xC3\xB3n";
inline constexpr const char* Played = "emitido";
inline constexpr const char* Silent = "sin salida de sonido";
inline constexpr const char* OpenFailed = "no se pudo abrir";  // then ": " and why
inline constexpr const char* InFull = "completo";
inline constexpr const char* Interrupted = "interrumpido";
}  // namespace play_log_words
inline constexpr const char* Utf8ByteOrderMark = "\xEF\xBB\xBF";

// "registro-2025-03.csv" for a local time in March 2025.
std::string PlayLogFileName(const std::tm& local);

// The event's line, with its line end: date (dd/mm/aaaa), time (hh:mm:ss),
// list ("tema", "locución" or empty), path, title, artist, result, and on an
// item's end line the whole seconds it was heard and how it ended
// ("completo" or "interrumpido"), empty on the other lines. Every field
// is UTF-8: the path as it is when it is UTF-8 and decoded from Windows-1252
// when it is not (one too long for the system cut to a readable head and
// tail, ShownPath), the tag texts decoded from Windows-1252.
std::string PlayLogLine(const std::tm& local, const PlayEvent& event);

// Appends `line` to the file `name` in `folder` (empty: the current folder)
// with one write(2) on a descriptor opened with O_APPEND, so that a crash
// loses at most the line being written and never touches the lines before it.
// A new or empty file gets the byte-order mark and the header line in the same
// write. With `mendCutLine`, a file whose last line was cut short (a crash in
// the middle of a write) gets a line end first, so the new line starts on a
// line of its own: the log asks for it at its first line to each file in a
// run, when no other writer of the folder can be half-way through a line.
// Returns the empty text on success, else the path and the system's text, as
// "/srv/tienda/registro-2025-03.csv: No space left on device". A write that
// came up short is cut back off the file. A named pipe whose reader has gone
// gives "Broken pipe" the same way, never a SIGPIPE.
std::string AppendPlayLogLine(const std::string& folder, const std::string& name, const std::string& line,
                              bool mendCutLine = false);
