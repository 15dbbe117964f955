/*
 * Checks when a spot may run, how its schedule is put into words, which schedules are refused and
 * when the answer next changes. The tables hand WithinSchedule a local time built by At, so they
 * need no zone; the daylight-saving and next-change tests start from UTC seconds and depend on the
 * C library's zone, which ScopedZone has to set first. Weekdays count from Monday as 0, times are
 * minutes since midnight, a range excludes its end, and the first and last dates are both
 * included.
 */
#include "lists/core/announcement_schedule.h"

#include <gtest/gtest.h>

#include <ctime>
#include <optional>

#include "tests/support/scoped_environment.h"

namespace {

// The machine's zone for the length of a test.
class ScopedZone {
 public:
  explicit ScopedZone(const char* zone) {
    environment_.emplace();
    environment_->Set("TZ", zone);
    // Changing TZ alone is not enough: localtime_r need not look at the variable again until tzset
    // has read it.
    tzset();
  }
  // The order matters: the environment object has to end before tzset, or the C library would read
  // the test's zone once more and keep it for the tests that follow.
  ~ScopedZone() {
    environment_.reset();
    tzset();
  }

 private:
  // Optional so that the destructor's body can end it by hand; a plain member would be destroyed
  // only after the body, too late for the tzset there.
  std::optional<ScopedEnvironment> environment_;
};

// Bit i stands for weekday i of LocalTime, so Saturday is 1 << 5 and goes with weekday 5 in the
// calls of At.
constexpr std::uint8_t Monday = 1 << 0, Friday = 1 << 4, Saturday = 1 << 5, Sunday = 1 << 6;
// Bits 0 to 4, Monday to Friday.
constexpr std::uint8_t Weekdays = 0x1f;

// The ranges are 600-780 and 1020-1200 in minutes. 1 July 2027 is a Thursday and 31 August a
// Tuesday, so both edge dates fall on permitted weekdays and the edge cases test the dates alone.
AnnouncementSchedule Summer() {
  AnnouncementSchedule s;
  s.From = CalendarDate{2027, 7, 1};
  s.To = CalendarDate{2027, 8, 31};
  s.Weekdays = Weekdays;
  s.Ranges = {{10 * 60, 13 * 60}, {17 * 60, 20 * 60}};
  return s;
}

// The weekday is taken as given, not worked out from the date, so a new case must pass the one the
// calendar has: 1 July 2027 goes with 3. 19:59 becomes minute 1199, the last one below a range end
// of 1200.
LocalTime At(CalendarDate date, int weekday, int hour, int minute) {
  return {date, weekday, hour * 60 + minute, 0};
}

struct WithinCase {
  const char* what;
  AnnouncementSchedule schedule;
  LocalTime now;
  bool within;
};

TEST(AnnouncementScheduleWithin, DatesWeekdaysAndRangesAtTheirEdges) {
  AnnouncementSchedule onlyFrom;
  onlyFrom.From = CalendarDate{2027, 7, 1};
  AnnouncementSchedule onlyTo;
  onlyTo.To = CalendarDate{2027, 7, 1};
  AnnouncementSchedule weekend;
  weekend.Weekdays = Saturday | Sunday;
  AnnouncementSchedule closing;
  // Midnight as an end is 1440, not 0: 23:59 is minute 1439 and still inside, while 00:00 is
  // minute 0 of the next day and outside.
  closing.Ranges = {{20 * 60 + 50, 24 * 60}};
  const WithinCase cases[] = {
      {"no limit", AnnouncementSchedule{}, At({2030, 1, 1}, 1, 3, 0), true},
      {"first day, first minute", Summer(), At({2027, 7, 1}, 3, 10, 0), true},
      {"day before the first", Summer(), At({2027, 6, 30}, 2, 11, 0), false},
      {"last day, last minute of a range", Summer(), At({2027, 8, 31}, 1, 19, 59), true},
      {"a range's end is out", Summer(), At({2027, 8, 31}, 1, 20, 0), false},
      {"day after the last", Summer(), At({2027, 9, 1}, 2, 11, 0), false},
      {"between two ranges", Summer(), At({2027, 7, 5}, 0, 13, 30), false},
      {"a minute before a range", Summer(), At({2027, 7, 5}, 0, 9, 59), false},
      {"another weekday (Saturday)", Summer(), At({2027, 7, 3}, 5, 11, 0), false},
      {"open start, any early date", onlyTo, At({1999, 1, 1}, 4, 0, 0), true},
      {"open start, its last day", onlyTo, At({2027, 7, 1}, 3, 23, 59), true},
      {"open start, the day after", onlyTo, At({2027, 7, 2}, 4, 0, 0), false},
      {"open end, years later", onlyFrom, At({2040, 7, 1}, 6, 0, 0), true},
      {"open end, the day before", onlyFrom, At({2027, 6, 30}, 2, 23, 59), false},
      {"weekend on Sunday", weekend, At({2027, 7, 4}, 6, 12, 0), true},
      {"weekend on Monday", weekend, At({2027, 7, 5}, 0, 12, 0), false},
      {"until midnight, its last minute", closing, At({2027, 7, 5}, 0, 23, 59), true},
      {"until midnight, just after midnight", closing, At({2027, 7, 6}, 1, 0, 0), false},
      {"until midnight, before it begins", closing, At({2027, 7, 5}, 0, 20, 49), false},
  };
  for (const WithinCase& c : cases) EXPECT_EQ(WithinSchedule(c.schedule, c.now), c.within) << c.what;
}

TEST(AnnouncementScheduleWithin, FollowsTheWallClockAcrossDaylightSavingInMadrid) {
  ScopedZone zone("Europe/Madrid");
  AnnouncementSchedule night;
  night.Ranges = {{2 * 60, 3 * 60}};
  // Both clock changes fall on a Sunday, so the weekday never decides the results below; only the
  // hour does.
  night.Weekdays = Sunday;
  // 28 March 2027: 02:00 CET becomes 03:00 CEST, so 02:00-03:00 never comes.
  EXPECT_FALSE(WithinSchedule(night, LocalTimeAt(1806195599)));  // 01:59:59 CET
  EXPECT_FALSE(WithinSchedule(night, LocalTimeAt(1806195600)));  // 03:00:00 CEST
  // 31 October 2027: 03:00 CEST becomes 02:00 CET, so 02:30 comes twice and
  // the spot runs both times.
  EXPECT_TRUE(WithinSchedule(night, LocalTimeAt(1824942600)));  // 02:30 CEST
  // 3600 seconds after the instant before, yet the same wall minute, 150.
  EXPECT_TRUE(WithinSchedule(night, LocalTimeAt(1824946200)));  // 02:30 CET
  // The date's edge is the local midnight, not the UTC one: 23:30 UTC on
  // 30 June is already 1 July in Madrid.
  AnnouncementSchedule july;
  july.From = CalendarDate{2027, 7, 1};
  // In Madrid this is 01:30 on 1 July; read as UTC it would still be 30 June and the check would
  // fail.
  EXPECT_TRUE(WithinSchedule(july, LocalTimeAt(1814743800)));  // 2027-06-30 23:30 UTC
}

struct DescribeCase {
  AnnouncementSchedule schedule;
  const char* words;
};

TEST(AnnouncementScheduleWords, SayWhenTheSpotRuns) {
  AnnouncementSchedule from;
  from.From = CalendarDate{2027, 7, 1};
  AnnouncementSchedule to;
  to.To = CalendarDate{2027, 8, 31};
  AnnouncementSchedule days;
  days.Weekdays = Monday | Friday | Saturday;
  AnnouncementSchedule twoDays;
  twoDays.Weekdays = Saturday | Sunday;
  twoDays.Ranges = {{20 * 60 + 50, 24 * 60}};
  AnnouncementSchedule threeRanges;
  threeRanges.Ranges = {{9 * 60, 10 * 60}, {12 * 60, 13 * 60}, {19 * 60, 20 * 60}};
  // The parts come as dates, weekdays, ranges, and a part without a limit is left out, down to an
  // empty text. The á is the single byte E1, as in Latin-1, and the literal is split after it
  // because a hex escape takes in every hex digit that follows, here the b, a and d of "bados".
  const DescribeCase cases[] = {
      {Summer(), "del 01/07/2027 al 31/08/2027, de lunes a viernes, 10:00-13:00 y 17:00-20:00"},
      {from, "desde el 01/07/2027"},
      {to, "hasta el 31/08/2027"},
      {days,
       "los lunes, viernes y s\xE1"
       "bados"},
      {twoDays,
       "los s\xE1"
       "bados y domingos, 20:50-24:00"},
      {threeRanges, "09:00-10:00, 12:00-13:00 y 19:00-20:00"},
      {AnnouncementSchedule{}, ""},
  };
  for (const DescribeCase& c : cases) EXPECT_EQ(DescribeSchedule(c.schedule), c.words);
}

TEST(AnnouncementScheduleFault, RefusesWhatCanNeverRunAndAcceptsTheRest) {
  AnnouncementSchedule backwards;
  backwards.From = CalendarDate{2027, 9, 1};
  backwards.To = CalendarDate{2027, 8, 31};
  AnnouncementSchedule oneDay;
  // Equal dates are a valid span of one day, because the last date is included.
  oneDay.From = oneDay.To = CalendarDate{2027, 8, 31};
  AnnouncementSchedule reversed;
  // The first range is good and the second is not, so a check that looked only at the first would
  // miss the fault.
  reversed.Ranges = {{10 * 60, 13 * 60}, {13 * 60, 10 * 60}};
  AnnouncementSchedule empty;
  empty.Ranges = {{10 * 60, 10 * 60}};
  AnnouncementSchedule noDay;
  noDay.Weekdays = 0;
  EXPECT_EQ(ScheduleFault(backwards), "La fecha final (31/08/2027) es anterior a la inicial (01/09/2027).");
  // With value_or a missing fault becomes an empty text, in which find gives npos, so the check
  // fails instead of reading an empty optional.
  EXPECT_NE(ScheduleFault(reversed).value_or("").find("13:00-10:00 termina antes de empezar"),
            std::string::npos);
  EXPECT_TRUE(ScheduleFault(empty).has_value());
  EXPECT_TRUE(ScheduleFault(noDay).has_value());
  EXPECT_EQ(ScheduleFault(oneDay), std::nullopt);
  EXPECT_EQ(ScheduleFault(Summer()), std::nullopt);
  EXPECT_EQ(ScheduleFault(AnnouncementSchedule{}), std::nullopt);
}

TEST(AnnouncementScheduleChange, IsTheNextMinuteAtWhichARangeBeginsOrEnds) {
  ScopedZone zone("Europe/Madrid");
  // Monday 5 July 2027, 10:00 CEST is 08:00 UTC.
  const std::time_t tenOClock = 1814774400;
  const AnnouncementSchedule summer = Summer();
  // Asked at 09:58:30, the answer is the full minute 10:00:00, not a time counted in whole minutes
  // from the question.
  EXPECT_EQ(NextScheduleChange(summer, tenOClock - 90), tenOClock);
  // A change at the very moment of asking does not count: at 10:00 sharp the answer is already the
  // end at 13:00.
  EXPECT_EQ(NextScheduleChange(summer, tenOClock), tenOClock + 3 * 3600);                 // 13:00
  EXPECT_EQ(NextScheduleChange(summer, tenOClock + 3 * 3600 + 1), tenOClock + 7 * 3600);  // 17:00
  EXPECT_EQ(NextScheduleChange(AnnouncementSchedule{}, tenOClock), std::nullopt);
  AnnouncementSchedule ended;
  // The last day was yesterday, so no change is left to come.
  ended.To = CalendarDate{2027, 7, 4};
  EXPECT_EQ(NextScheduleChange(ended, tenOClock), std::nullopt);
  // Far ahead: asked again a week later.
  AnnouncementSchedule later;
  later.From = CalendarDate{2028, 1, 1};
  // The result need not be a change: when none is found near enough, it is the moment to ask
  // again, here 10:01 a week later.
  EXPECT_EQ(NextScheduleChange(later, tenOClock), tenOClock + 60 + 7 * 24 * 3600);
  // The spring change: at 01:30 CET a range from 03:00 begins half an hour
  // later, when 02:00 CET is read as 03:00 CEST.
  AnnouncementSchedule three;
  three.Ranges = {{3 * 60, 4 * 60}};
  // The start is 1800 seconds away. Adding the 90 minutes between 01:30 and 03:00 on the clock
  // face would land on 04:00 CEST.
  EXPECT_EQ(NextScheduleChange(three, 1806193800), 1806195600);
}

}  // namespace
