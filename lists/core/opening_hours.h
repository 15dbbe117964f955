// The shop's opening hours: whether the player follows them, and each
// weekday's opening ranges, from Monday (0) to Sunday (6). A day without
// ranges is a day the shop is closed. A shop open across midnight gives the
// evening's range to one day ("22:00-24:00") and the night's to the next
// ("00:00-02:00"): a range never crosses midnight (DayRange).
#pragma once

#include <array>
#include <vector>

#include "lists/core/calendar.h"

struct OpeningHours {
  static constexpr int DaysInWeek = 7;

  // Off by default: the player plays whenever it is started.
  bool Follow = false;
  std::array<std::vector<DayRange>, DaysInWeek> Days;

  // Whether the shop is open at `now` by its ranges (whether or not they
  // are followed). The local time is read as the clock shows it, so an hour
  // that daylight-saving time skips is never open and one it repeats is
  // open twice when a range holds it.
  bool IsOpen(const LocalTime& now) const;

  friend bool operator==(const OpeningHours&, const OpeningHours&) = default;
};
