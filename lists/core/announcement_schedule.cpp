/*
 * Tests a schedule's dates, weekdays and day ranges against a local time, puts them into Spanish
 * words, finds why a schedule must be refused and looks for the minute at which the test's answer
 * flips. WithinSchedule is the single rule for airing: NextScheduleChange works out no boundaries
 * from the ranges but asks it again for one minute after another. The describing functions collect
 * fragments and then join them, as Windows-1252 bytes.
 */
#include "lists/core/announcement_schedule.h"

namespace {

// The weekdays' names (Windows-1252, "\341" is "á"), Monday first, and their plurals.
constexpr const char* DayNames[] = {"lunes",   "martes",    "mi\xE9rcoles", "jueves",
                                    "viernes", "s\341bado", "domingo"};
constexpr const char* DayPlurals[] = {"lunes",   "martes",     "mi\xE9rcoles", "jueves",
                                      "viernes", "s\341bados", "domingos"};

// "a", "a y b", "a, b y c".
std::string JoinWithY(const std::vector<std::string>& parts) {
  std::string text;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) text += i + 1 == parts.size() ? " y " : ", ";
    text += parts[i];
  }
  return text;
}

std::string DescribeWeekdays(std::uint8_t days) {
  std::vector<int> chosen;
  for (int d = 0; d < 7; ++d) {
    if (days & WeekdayBit(d)) chosen.push_back(d);
  }
  // Leaves before front() and back() below, which need at least one day. The literal is split
  // because a hex escape takes in every hex digit that follows it, and the "a" would become part
  // of \xED.
  if (chosen.empty())
    return "ning\xFAn d\xED"
           "a";
  // The days are in ascending order, so first and last span exactly their count when there is no
  // gap: Monday to Wednesday gives 2 - 0 + 1 = 3. Saturday, Sunday and Monday are 0, 5 and 6, a
  // span of 7, and are listed by name.
  const bool run = chosen.back() - chosen.front() + 1 == static_cast<int>(chosen.size());
  if (run && chosen.size() >= 3) {
    return std::string("de ") + DayNames[chosen.front()] + " a " + DayNames[chosen.back()];
  }
  std::vector<std::string> names;
  for (const int d : chosen) names.emplace_back(DayPlurals[d]);
  return "los " + JoinWithY(names);
}

bool RangeFits(const DayRange& range) {
  return range.Start >= 0 && range.End <= 24 * 60 && range.Start < range.End;
}

}  // namespace

bool WithinSchedule(const AnnouncementSchedule& schedule, const LocalTime& now) {
  if (schedule.From && now.Date < *schedule.From) return false;
  if (schedule.To && *schedule.To < now.Date) return false;
  // The bounds are tested first so that the shift in WeekdayBit never gets a negative or too large
  // count.
  if (now.Weekday < 0 || now.Weekday > 6 || !(schedule.Weekdays & WeekdayBit(now.Weekday))) return false;
  if (schedule.Ranges.empty()) return true;
  for (const DayRange& range : schedule.Ranges) {
    if (range.Holds(now.Minute)) return true;
  }
  return false;
}

std::string DescribeSchedule(const AnnouncementSchedule& schedule) {
  std::vector<std::string> parts;
  if (schedule.From && schedule.To) {
    parts.push_back("del " + FormatCalendarDate(*schedule.From) + " al " + FormatCalendarDate(*schedule.To));
  } else if (schedule.From) {
    parts.push_back("desde el " + FormatCalendarDate(*schedule.From));
  } else if (schedule.To) {
    parts.push_back("hasta el " + FormatCalendarDate(*schedule.To));
  }
  if ((schedule.Weekdays & AllWeekdays) != AllWeekdays) parts.push_back(DescribeWeekdays(schedule.Weekdays));
  if (!schedule.Ranges.empty()) {
    std::vector<std::string> ranges;
    for (const DayRange& range : schedule.Ranges) ranges.push_back(FormatDayRange(range));
    parts.push_back(JoinWithY(ranges));
  }
  std::string text;
  for (const std::string& part : parts) {
    if (!text.empty()) text += ", ";
    text += part;
  }
  return text;
}

std::optional<std::string> ScheduleFault(const AnnouncementSchedule& schedule) {
  if (schedule.From && schedule.To && *schedule.To < *schedule.From) {
    return "La fecha final (" + FormatCalendarDate(*schedule.To) + ") es anterior a la inicial (" +
           FormatCalendarDate(*schedule.From) + ").";
  }
  if ((schedule.Weekdays & AllWeekdays) == 0)
    return std::string(
        "No se ha elegido ning\xFAn d\xED"
        "a de la semana.");
  for (const DayRange& range : schedule.Ranges) {
    if (!RangeFits(range)) {
      return "El tramo " + FormatDayRange(range) +
             " termina antes de empezar: un tramo va de una hora a otra posterior del mismo d\xED"
             "a (para "
             "pasar de la medianoche, use dos tramos, hasta 24:00 y desde 00:00).";
    }
  }
  return std::nullopt;
}

std::optional<std::time_t> NextScheduleChange(const AnnouncementSchedule& schedule, std::time_t now) {
  // Without this, an unlimited schedule would be scanned for a week and give the week's end
  // instead of nullopt.
  if (schedule.Always()) return std::nullopt;
  const LocalTime local = LocalTimeAt(now);
  // A campaign that has ended never runs again.
  if (schedule.To && *schedule.To < local.Date) return std::nullopt;
  const bool within = WithinSchedule(schedule, local);
  // The next boundary of a minute, then each minute for a week: the local
  // time of each is asked for, so a day of 23 or 25 hours is read as it is.
  std::time_t at = now - local.Second + 60;
  const std::time_t end = at + 7 * 24 * 60 * 60;
  for (; at < end; at += 60) {
    // Compares answers, not range edges: seen from 11:00, 10:00-12:00 followed by 12:00-13:00
    // gives no change at 12:00, and 13:00 is returned.
    if (WithinSchedule(schedule, LocalTimeAt(at)) != within) return at;
  }
  return end;
}
