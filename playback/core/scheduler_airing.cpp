// Which announcement of the break airs: the one in turn, or the next one
// within its schedule.
#include "playback/core/scheduler.h"

// Walks the list once round from the given row, testing each announcement's path against a single
// reading of the clock; with no schedules or no clock every row airs, and the count below follows
// the same rule.
std::optional<std::uint16_t> Scheduler::AiringFrom(std::uint16_t from) const {
  const std::size_t count = announcements_.RowCount();
  if (count == 0) return std::nullopt;
  if (schedules_ == nullptr || schedules_->Entries().empty() || !clock_) return from;
  const LocalTime now = clock_();
  for (std::size_t i = 0; i < count; ++i) {
    // Wraps past the last row: with 5 rows and from 3, the order tried is 3, 4, 0, 1, 2.
    const auto row = static_cast<std::uint16_t>((std::size_t{from} + i) % count);
    if (schedules_->Within(announcements_.Row(row).SubItems[0], now)) return row;
  }
  return std::nullopt;
}

std::size_t Scheduler::AnnouncementsAiring() const {
  const std::size_t count = announcements_.RowCount();
  if (schedules_ == nullptr || schedules_->Entries().empty() || !clock_) return count;
  const LocalTime now = clock_();
  std::size_t airing = 0;
  for (std::size_t row = 0; row < count; ++row)
    airing += schedules_->Within(announcements_.Row(row).SubItems[0], now);
  return airing;
}
