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
  Played,      // "emitido": the device opened the file and was told to play it
  OpenFailed,  // "no se pudo abrir: " and the device's text
  Stopped,     // "parado": Stop was pressed
  Jumped,      // "salto": the double-click jump
  Stalled,     // "interrumpido: " and why: it played, then its file stopped answering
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
  // With OpenFailed and Stalled: the device's error text (UTF-8).
  std::string error;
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
