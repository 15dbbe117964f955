#include "lists/core/announcement_schedule.h"

bool WithinSchedule(const AnnouncementSchedule& schedule, const LocalTime& now) {
  (void)schedule;
  (void)now;
  return true;
}

std::string DescribeSchedule(const AnnouncementSchedule&) { return {}; }

std::optional<std::string> ScheduleFault(const AnnouncementSchedule&) { return std::nullopt; }

std::optional<std::time_t> NextScheduleChange(const AnnouncementSchedule&, std::time_t) {
  return std::nullopt;
}
