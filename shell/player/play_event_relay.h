// Between the scheduler and the proof-of-play log: every event goes on to the
// log, and a start that failed has its row's file looked at again, so the row
// greys at once when its file has gone since the list was loaded.
#pragma once

#include "playback/core/play_event.h"

class PlayListModel;

class PlayEventRelay : public PlayLogSink {
 public:
  PlayEventRelay(PlayLogSink& log, PlayListModel& tracks, PlayListModel& announcements)
      : log_(log),
        tracks_(tracks),
        announcements_(announcements) {}

  // On the GUI thread, as the scheduler's ticks run.
  void Record(const PlayEvent& event) noexcept override;

 private:
  PlayLogSink& log_;
  PlayListModel& tracks_;
  PlayListModel& announcements_;
};
