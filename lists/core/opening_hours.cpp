/*
 * Looks up the weekday's ranges and tells whether one holds the minute; a weekday outside 0..6
 * counts as closed.
 */
#include "lists/core/opening_hours.h"

#include <algorithm>

bool OpeningHours::IsOpen(const LocalTime& now) const {
  if (now.Weekday < 0 || now.Weekday >= DaysInWeek) return false;
  const std::vector<DayRange>& ranges = Days[static_cast<std::size_t>(now.Weekday)];
  return std::any_of(ranges.begin(), ranges.end(),
                     [&](const DayRange& range) { return range.Holds(now.Minute); });
}
