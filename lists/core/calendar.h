// Dates, times of day and the machine's local time, as the announcements'
// schedules and the shop's opening hours use them. Plain values: the texts are
// "dd/mm/aaaa" for a date and "HH:MM-HH:MM" for a range of the day, weekdays
// are counted from Monday (0) to Sunday (6), as the shop's calendar is.
#pragma once

#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct CalendarDate {
  int Year = 0;
  int Month = 0;  // 1..12
  int Day = 0;    // 1..31, valid for its month
  friend auto operator<=>(const CalendarDate&, const CalendarDate&) = default;
};

// A range within one day, in minutes from midnight: Start < End, End at most
// 24:00. A range that would cross midnight is two ranges, one on each day.
struct DayRange {
  int Start = 0;  // 0..1439
  int End = 0;    // 1..1440
  bool Holds(int minute) const { return minute >= Start && minute < End; }
  friend bool operator==(const DayRange&, const DayRange&) = default;
};

// The machine's local time at one moment, broken down as the rules read it.
struct LocalTime {
  CalendarDate Date;
  int Weekday = 0;  // 0 Monday .. 6 Sunday
  int Minute = 0;   // minutes since local midnight, 0..1439
  int Second = 0;
};

// The local time of the machine at `when` (localtime_r: the zone and its
// daylight-saving rules are the system's).
LocalTime LocalTimeAt(std::time_t when);

// "dd/mm/aaaa", a real date of years 1970..9999; nullopt otherwise.
std::optional<CalendarDate> ParseCalendarDate(std::string_view text);
std::string FormatCalendarDate(const CalendarDate& date);

// "HH:MM-HH:MM" with the end after the start ("24:00" allowed as an end);
// nullopt otherwise, also for a range that crosses midnight.
std::optional<DayRange> ParseDayRange(std::string_view text);
std::string FormatDayRange(const DayRange& range);
// Ranges joined by ",": "" is no range; nullopt when any part is not a range.
std::optional<std::vector<DayRange>> ParseDayRanges(std::string_view text);
std::string FormatDayRanges(const std::vector<DayRange>& ranges);
