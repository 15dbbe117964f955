// One event of the programme as the proof-of-play log records it, and the
// interface through which the scheduler hands such events on.
#pragma once

#include <cstdint>
#include <string>

#include "display/core/tag_reader.h"
#include "lists/core/play_list.h"

enum class PlayEventList {
  None,          // the event names no item (a Stop with nothing sounding)
  Track,         // "tema"
  Announcement,  // "locución"
};

enum class PlayEventResult {
  // A start.
  Played,      // "emitido": the file plays, and its sound goes to a real output
  Silent,      // "sin salida de sonido": the file plays into no output, nobody hears it
  OpenFailed,  // "no se pudo abrir: " and the device's text
  // What ended the item that sounded (with `end` set), or, for Stop and the
  // jump, nothing when nothing sounded.
  Finished,        // "fin": it played to its end
  Stopped,         // "parado": Stop was pressed
  Jumped,          // "salto": the double-click jump
  Closed,          // "cierre": the program ended
  BreakInterrupt,  // "pausa para locuciones": without saved settings, the break came
  OutputLost,      // "sin salida de sonido: " and the output's words
  PlayFailed,      // "error al reproducir: " and the device's text
  Stalled,         // "interrumpido: " and why: it played, then its file stopped answering
  OutOfHours,      // "fuera de horario": the shop's closing time came
  AiredNow,        // "emisión inmediata": a spot was asked to play at once
};

// How an item that sounded ended, on its end line.
enum class PlayEnd {
  None,         // not an end line (a start, or Stop with nothing sounding)
  InFull,       // "completo": heard from where it started to its end
  Interrupted,  // "interrumpido": cut short, or not heard at all
};

struct PlayEvent {
  PlayEventResult result = PlayEventResult::Played;
  PlayEventList list = PlayEventList::None;
  // The row's path, as the file system's own bytes.
  std::string path;
  // The title and the artist of the now-playing text (Windows-1252 bytes);
  // empty for an announcement.
  std::string title;
  std::string artist;
  // With OpenFailed, OutputLost, PlayFailed and Stalled: the device's error
  // text (UTF-8).
  std::string error;
  // On an end line: how it ended, and the seconds of it that went to a real
  // output (0 for an item that played into nothing).
  PlayEnd end = PlayEnd::None;
  std::int32_t seconds = 0;
  // The row in its list (NoRow: none), for the list view to look at the
  // row's file again after a failed start; not written to the log.
  std::uint16_t row = NoRow;

  // A track's event, with the title and the artist of its tag record as the
  // now-playing text shows them (the untagged marker for a file without one),
  // without the blanks that pad a field.
  static PlayEvent ForTrack(PlayEventResult result, std::string path, const TagBytes& tag,
                            std::string error = {});
  static PlayEvent ForAnnouncement(PlayEventResult result, std::string path, std::string error = {});
};

// Where the scheduler hands its events. Record is called on the thread that
// runs the programme, never fails and never waits for the disk: a log that
// cannot be written must not stop or delay playback.
class PlayLogSink {
 public:
  virtual ~PlayLogSink() = default;
  virtual void Record(const PlayEvent& event) noexcept = 0;
};
