/*
 * Checks that dates and day ranges are read strictly and written back to the same text, and that
 * UTC seconds become the right local minute and weekday around a clock change. The last test
 * changes the process's TZ and puts it back itself.
 */
#include "lists/core/calendar.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

struct DateCase {
  const char* text;
  bool valid;
};

// Reading wants two-digit days and months, slashes and nothing after the year; 1969 is refused
// although the date is real.
TEST(CalendarText, DatesAreReadOnlyWhenRealAndWrittenBackAlike) {
  const DateCase cases[] = {
      {"01/07/2027", true},  {"31/08/2027", true},  {"29/02/2028", true},  {"29/02/2027", false},
      {"31/04/2027", false}, {"00/01/2027", false}, {"01/13/2027", false}, {"1/7/2027", false},
      {"01-07-2027", false}, {"01/07/1969", false}, {"", false},           {"01/07/2027 ", false},
  };
  for (const DateCase& c : cases) {
    const auto date = ParseCalendarDate(c.text);
    EXPECT_EQ(date.has_value(), c.valid) << c.text;
    if (date) {
      EXPECT_EQ(FormatCalendarDate(*date), c.text);
    }
  }
}

struct RangesCase {
  const char* text;
  bool valid;
  std::size_t count;
};

TEST(CalendarText, RangesEndAfterTheyStartAndNeverCrossMidnight) {
  // An empty text is a valid list of no ranges, unlike a bad text, which gives no list at all. In
  // the valid rows 24:00 stands only as an end.
  const RangesCase cases[] = {
      {"", true, 0},
      {"10:00-13:00", true, 1},
      {"10:00-13:00,17:00-20:00", true, 2},
      {"20:50-24:00", true, 1},
      {"00:00-24:00", true, 1},
      {"13:00-10:00", false, 0},  // ends before it starts
      {"10:00-10:00", false, 0},  // empty
      {"22:00-02:00", false, 0},  // crosses midnight: two ranges instead
      {"24:00-24:00", false, 0},
      {"10:60-11:00", false, 0},
      {"9:00-10:00", false, 0},
      {"10:00-13:00,", false, 0},
      {"10:00-13:00;17:00-20:00", false, 0},
  };
  for (const RangesCase& c : cases) {
    const auto ranges = ParseDayRanges(c.text);
    EXPECT_EQ(ranges.has_value(), c.valid) << c.text;
    if (!ranges) continue;
    EXPECT_EQ(ranges->size(), c.count) << c.text;
    EXPECT_EQ(FormatDayRanges(*ranges), c.text);
  }
}

TEST(CalendarLocalTime, FollowsTheZonesDaylightSavingChanges) {
  const char* before = std::getenv("TZ");
  // Copied because setenv may invalidate the pointer from getenv; afterwards the pointer serves
  // only to tell whether TZ was set.
  const std::string saved = before ? before : "";
  setenv("TZ", "Europe/Madrid", 1);
  tzset();
  // On Sunday 28 March 2027 the clocks go from 02:00 CET to 03:00 CEST at
  // 01:00 UTC.
  const LocalTime winter = LocalTimeAt(1806195599);  // 2027-03-28 00:59:59 UTC
  const LocalTime summer = LocalTimeAt(1806195600);  // 2027-03-28 01:00:00 UTC
  if (before)
    setenv("TZ", saved.c_str(), 1);
  else
    unsetenv("TZ");
  tzset();
  EXPECT_EQ(winter.Date, (CalendarDate{2027, 3, 28}));
  EXPECT_EQ(winter.Weekday, 6);
  EXPECT_EQ(winter.Minute, 1 * 60 + 59);
  // One second after 01:59:59 the minute goes from 119 to 180.
  EXPECT_EQ(summer.Minute, 3 * 60);
  EXPECT_EQ(summer.Weekday, 6);
}

}  // namespace
