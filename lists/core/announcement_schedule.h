// When an announcement may air: a campaign from a first to a last date (either
// may be open), on some weekdays, within some ranges of the day. A spot
// without a schedule is always within it. The programme plays a spot only
// while it is within its schedule; the rows of the announcement list show one
// that is not in italics, with DescribeSchedule in its tooltip.
//
// A range never crosses midnight (ParseDayRange refuses "22:00-02:00"): a
// campaign of the night is two ranges, "22:00-24:00" and "00:00-02:00", and
// its weekdays are those of each range's own day. Everything is read at the
// machine's local time, so a clock set back or forward by daylight saving
// time is followed as the wall clock reads it.
#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "lists/core/calendar.h"

// The weekdays as a set: bit 0 Monday (L) .. bit 6 Sunday (D).
inline constexpr std::uint8_t AllWeekdays = 0x7f;
inline constexpr std::uint8_t WeekdayBit(int weekday) { return static_cast<std::uint8_t>(1u << weekday); }

struct AnnouncementSchedule {
  std::optional<CalendarDate> From, To;  // either may be open
  std::uint8_t Weekdays = AllWeekdays;
  std::vector<DayRange> Ranges;  // none: all day
  // No limit at all: the spot always runs (a schedule that says "Siempre").
  bool Always() const { return !From && !To && Weekdays == AllWeekdays && Ranges.empty(); }
  friend bool operator==(const AnnouncementSchedule&, const AnnouncementSchedule&) = default;
};

// Whether a spot with `schedule` may air at `now`: its date within From..To
// (both days included), its weekday one of Weekdays, its minute within one of
// the Ranges (or no range).
bool WithinSchedule(const AnnouncementSchedule& schedule, const LocalTime& now);

// When the spot runs, in the words of the tooltip after "Fuera de
// programación: ", e.g. "del 01/07/2027 al 31/08/2027, de lunes a viernes,
// 10:00-13:00 y 17:00-20:00". Windows-1252 bytes, like the core's other
// texts. Empty for a schedule without any limit.
std::string DescribeSchedule(const AnnouncementSchedule& schedule);

// Why a schedule is refused (Windows-1252 bytes, a whole sentence): the last
// date before the first, a range that ends before it starts or lies outside
// the day, no weekday at all. nullopt when it is accepted.
std::optional<std::string> ScheduleFault(const AnnouncementSchedule& schedule);

// The next minute boundary after `now` at which WithinSchedule may change,
// for redrawing the rows; nullopt when it never changes again (no limit, a
// campaign that has ended). A schedule whose next change lies further ahead
// than a week gives the boundary a week ahead, for the caller to ask again.
std::optional<std::time_t> NextScheduleChange(const AnnouncementSchedule& schedule, std::time_t now);
