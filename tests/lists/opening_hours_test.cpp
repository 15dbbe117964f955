// Whether the shop is open at a local time: its weekday's ranges, their
// edges, a night split over two days, and the clock's daylight-saving jumps.
#include "lists/core/opening_hours.h"

#include <gtest/gtest.h>

#include <ctime>

#include "tests/support/scoped_environment.h"

namespace {

DayRange Range(const char* text) { return *ParseDayRange(text); }

// Monday to Friday 10:00-14:00 and 17:00-20:30, Friday also 22:00-24:00 with
// the night going on to Saturday 00:00-02:00, Sunday closed.
OpeningHours Week() {
  OpeningHours hours;
  hours.Follow = true;
  for (int day = 0; day < 5; ++day) hours.Days[day] = {Range("10:00-14:00"), Range("17:00-20:30")};
  hours.Days[4].push_back(Range("22:00-24:00"));
  hours.Days[5] = {Range("00:00-02:00")};
  return hours;
}

LocalTime At(int weekday, int hour, int minute) {
  return LocalTime{{2027, 1, 4 + weekday}, weekday, hour * 60 + minute, 0};
}

struct OpenCase {
  const char* what;
  int weekday, hour, minute;
  bool open;
};

TEST(OpeningHours, OpenWithinTheDaysRangesFromTheirStartToBeforeTheirEnd) {
  const OpeningHours hours = Week();
  // clang-format off
  const OpenCase cases[] = {
      {"Monday before opening",          0,  9, 59, false},
      {"Monday at the opening",          0, 10,  0, true},
      {"Monday's last open minute",      0, 13, 59, true},
      {"Monday at the closing",          0, 14,  0, false},
      {"between the two ranges",         2, 16, 59, false},
      {"Wednesday afternoon",            2, 17,  0, true},
      {"Thursday after the evening",     3, 20, 30, false},
      {"Thursday night: no night range", 3, 23,  0, false},
      {"Friday night",                   4, 23, 59, true},
      {"the night goes on Saturday",     5,  0,  0, true},
      {"Saturday at 02:00",              5,  2,  0, false},
      {"Saturday at noon",               5, 12,  0, false},
      {"Sunday: closed all day",         6, 12,  0, false},
  };
  // clang-format on
  for (const OpenCase& c : cases) EXPECT_EQ(hours.IsOpen(At(c.weekday, c.hour, c.minute)), c.open) << c.what;
  // The ranges say when the shop opens whether or not they are followed.
  OpeningHours notFollowed = hours;
  notFollowed.Follow = false;
  EXPECT_TRUE(notFollowed.IsOpen(At(0, 10, 0)));
  EXPECT_FALSE(OpeningHours{}.IsOpen(At(0, 10, 0)));
}

struct ClockCase {
  const char* what;
  std::time_t utc;
  bool open;
};

// Sunday 02:00-03:00 in Europe/Madrid: on 28 March 2027 the clock goes from
// 02:00 CET straight to 03:00 CEST, so that hour never comes; on 31 October
// 2027 it goes back from 03:00 CEST to 02:00 CET, and it comes twice.
TEST(OpeningHours, FollowTheClockThroughDaylightSavingChanges) {
  OpeningHours hours;
  hours.Follow = true;
  hours.Days[6] = {Range("02:00-03:00")};
  // clang-format off
  const ClockCase cases[] = {
      {"28 March, 01:59:59 CET",  1806195599, false},
      {"28 March, 03:00 CEST",    1806195600, false},
      {"31 October, 01:59 CEST",  1824940740, false},
      {"31 October, 02:00 CEST",  1824940800, true},
      {"31 October, 02:59 CEST",  1824944340, true},
      {"31 October, 02:00 CET",   1824944400, true},
      {"31 October, 02:59 CET",   1824947940, true},
      {"31 October, 03:00 CET",   1824948000, false},
  };
  // clang-format on
  bool open[std::size(cases)];
  {
    ScopedEnvironment zone;
    zone.Set("TZ", "Europe/Madrid");
    tzset();
    for (std::size_t i = 0; i < std::size(cases); ++i) open[i] = hours.IsOpen(LocalTimeAt(cases[i].utc));
  }
  tzset();
  for (std::size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(open[i], cases[i].open) << cases[i].what;
}

}  // namespace
