// The break settings and the random flag as a test sets them.
#pragma once

#include <cstdint>

#include "playback/core/schedule_settings.h"

class FakeScheduleSettings : public ScheduleSettings {
 public:
  std::int32_t n = 1000;
  std::int32_t m = 1;
  bool random = false;
  std::int32_t TracksBetweenBreaks() const override { return n; }
  std::int32_t AnnouncementsPerBreak() const override { return m; }
  bool RandomOrder() const override { return random; }
};
