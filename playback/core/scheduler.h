// The playback scheduler: turns the two lists into a programme of tracks and
// announcement breaks. It never waits for the device: every tick asks whether
// the device still plays and, when it does not, starts the next item.
#pragma once

#include <cstdint>
#include <functional>
#include <set>
#include <string>

#include "display/core/strip_surface.h"
#include "playback/core/media_device.h"
#include "playback/core/play_list.h"
#include "playback/core/playback_state.h"
#include "playback/core/schedule_settings.h"

class Scheduler {
 public:
  // Returns a uniform whole number from 0 to n - 1 (n >= 1).
  using RandomSource = std::function<std::uint32_t(std::uint32_t n)>;

  Scheduler(PlaybackState& state, PlayList& tracks, PlayList& announcements, MediaDevice& device,
            const ScheduleSettings& settings, StripSurface& strip, RandomSource random,
            std::int32_t interruptTicks);

  // Play: resets the play state and arms the scheduler; opens nothing itself.
  // Returns false (and changes nothing) when the track list is empty.
  bool Play();
  // Stop: stops and closes the device, ignoring its failures. Returns false
  // when playback was not running.
  bool Stop();
  // The double-click jump to `itemIndex` (-1: no row selected, which does
  // nothing). Throws MediaError when the device has no file open; the jump
  // still takes effect at the next tick.
  void Jump(int itemIndex);
  // One tick of Timer1. Throws MediaError when a device operation fails.
  void Tick();

 private:
  PlaybackState& state_;
  PlayList& tracks_;
  PlayList& announcements_;
  MediaDevice& device_;
  const ScheduleSettings& settings_;
  StripSurface& strip_;
  RandomSource random_;
  std::int32_t interruptTicks_;
};
