/*
 * Acts on changes between checks; a start held back while closed, or playback cut by a closing, is
 * owed to the next opening.
 */
#include "playback/core/opening_hours_watch.h"

bool OpeningHoursWatch::PressAtStart(const OpeningHours& hours, const LocalTime& now) {
  const bool open = hours.IsOpen(now);
  if (hours.Follow) wasOpen_ = open;
  owed_ = hours.Follow && !open;
  return !owed_;
}

HoursStep OpeningHoursWatch::Check(const OpeningHours& hours, const LocalTime& now, bool playing) {
  const bool open = hours.IsOpen(now);
  if (!hours.Follow) {
    wasOpen_.reset();
    owed_ = false;
    return HoursStep::Nothing;
  }
  const std::optional<bool> before = wasOpen_;
  wasOpen_ = open;
  // The first check only sets the baseline, unless PressAtStart already did.
  if (!before || *before == open) return HoursStep::Nothing;
  if (!open) {
    // Only what the closing stopped comes back at the opening.
    owed_ = playing;
    return playing ? HoursStep::Stop : HoursStep::Nothing;
  }
  const bool owed = owed_;
  // The opening spends the debt even when something already plays.
  owed_ = false;
  return owed && !playing ? HoursStep::Play : HoursStep::Nothing;
}
