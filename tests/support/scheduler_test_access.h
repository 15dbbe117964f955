// Puts a scheduler's row numbers where a test of a removal needs them, which
// playing would reach slowly or, for some pairs, never; and tells which start
// the scheduler waits for.
#pragma once

#include <cstdint>

#include "playback/core/scheduler.h"

class SchedulerTestAccess {
 public:
  static void SetTrackRows(Scheduler& scheduler, std::uint16_t next, std::uint16_t shown) {
    scheduler.state_.NextTrack = next;
    scheduler.state_.ShownTrackRow = shown;
  }
  static void SetAnnouncementRows(Scheduler& scheduler, std::uint16_t next, std::uint16_t shown) {
    scheduler.state_.NextAnnouncement = next;
    scheduler.state_.ShownAnnouncementRow = shown;
  }
  // The item whose Started or Failed the scheduler would take now; 0: none.
  static PlayItemId StartAwaited(const Scheduler& scheduler) {
    return scheduler.Starting() ? scheduler.start_.item : 0;
  }
};
