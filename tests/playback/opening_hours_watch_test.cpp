// What following the opening hours does to the programme: a closing stops
// what plays, the opening after it plays again, an unattended start while
// closed waits for the opening, a press while closed plays until the next
// closing, and a clock that jumps is followed by whether the shop is open.
#include "playback/core/opening_hours_watch.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Open 10:00-14:00 every day.
OpeningHours Hours(bool follow = true) {
  OpeningHours hours;
  hours.Follow = follow;
  for (auto& day : hours.Days) day = {*ParseDayRange("10:00-14:00")};
  return hours;
}

LocalTime At(int day, int hour, int minute) {
  return LocalTime{{2027, 1, 4 + day}, day, hour * 60 + minute, 0};
}

// One check: the clock, and what the user does just before it.
struct Check {
  int day, hour, minute;
  enum Press { None, Play, Stop } press = None;
};

struct WatchCase {
  const char* what;
  bool follow;
  int startDay, startHour, startMinute;  // the first check, with the programme stopped
  bool unattended;                       // the start is --reproducir's
  std::vector<Check> checks;
  std::vector<HoursStep> steps;  // what each check asked for
};

using S = HoursStep;
constexpr Check::Press Pl = Check::Play;
constexpr Check::Press St = Check::Stop;

TEST(OpeningHoursWatch, StopsAtTheClosingAndPlaysAgainAtTheOpeningAfterIt) {
  // clang-format off
  const WatchCase cases[] = {
      {"played by hand while open: the closing stops it, the opening brings it back", true, 0, 12, 0, false,
       {{0, 12, 1, Pl}, {0, 13, 59}, {0, 14, 0}, {0, 20, 0}, {1, 10, 0}, {1, 11, 0}},
       {S::Nothing, S::Nothing, S::Stop, S::Nothing, S::Play, S::Nothing}},
      {"stopped by hand before the closing: nothing comes back", true, 0, 12, 0, false,
       {{0, 12, 1, Pl}, {0, 13, 0, St}, {0, 14, 0}, {1, 10, 0}},
       {S::Nothing, S::Nothing, S::Nothing, S::Nothing}},
      {"PARAR after a press while closed: the opening leaves it stopped", true, 0, 12, 0, false,
       {{0, 12, 1, Pl}, {0, 14, 0}, {0, 15, 0, Pl}, {0, 16, 0, St}, {1, 10, 0}},
       {S::Nothing, S::Stop, S::Nothing, S::Nothing, S::Nothing}},
      {"REPRODUCIR while closed plays through the opening to the next closing", true, 0, 8, 0, false,
       {{0, 8, 1, Pl}, {0, 10, 0}, {0, 13, 0}, {0, 14, 0}},
       {S::Nothing, S::Nothing, S::Nothing, S::Stop}},
      {"an unattended start while closed waits for the opening", true, 0, 8, 0, true,
       {{0, 9, 0}, {0, 10, 0}},
       {S::Nothing, S::Play}},
      {"a clock set forward over the closing", true, 0, 12, 0, false,
       {{0, 12, 1, Pl}, {0, 17, 0}, {1, 10, 30}},
       {S::Nothing, S::Stop, S::Play}},
      {"a clock set back from after the closing into the opening hours", true, 0, 12, 0, false,
       {{0, 12, 1, Pl}, {0, 14, 0}, {0, 13, 0}},
       {S::Nothing, S::Stop, S::Play}},
      {"a clock that jumps within the hours changes nothing", true, 0, 12, 0, false,
       {{0, 12, 1, Pl}, {0, 10, 0}, {0, 13, 30}},
       {S::Nothing, S::Nothing, S::Nothing}},
      {"not followed: nothing, ever", false, 0, 12, 0, true,
       {{0, 12, 1, Pl}, {0, 14, 0}, {1, 10, 0}},
       {S::Nothing, S::Nothing, S::Nothing}},
  };
  // clang-format on
  for (const WatchCase& c : cases) {
    SCOPED_TRACE(c.what);
    const OpeningHours hours = Hours(c.follow);
    OpeningHoursWatch watch;
    bool playing = false;
    const LocalTime start = At(c.startDay, c.startHour, c.startMinute);
    if (c.unattended) {
      playing = watch.PressAtStart(hours, start);
      EXPECT_EQ(playing, !c.follow || hours.IsOpen(start));
    } else {
      EXPECT_EQ(watch.Check(hours, start, playing), S::Nothing);
    }
    ASSERT_EQ(c.checks.size(), c.steps.size());
    for (std::size_t i = 0; i < c.checks.size(); ++i) {
      const Check& check = c.checks[i];
      if (check.press == Check::Play) playing = true;
      if (check.press == Check::Stop) {
        playing = false;
        watch.StoppedByUser();
      }
      const HoursStep step = watch.Check(hours, At(check.day, check.hour, check.minute), playing);
      EXPECT_EQ(step, c.steps[i]) << "check " << i;
      if (step == S::Stop) playing = false;
      if (step == S::Play) playing = true;
    }
  }
}

// Turning the following on, or a load of the hours, is no closing: what plays
// goes on until the next one; an edit of the hours that closes the shop now
// is one.
TEST(OpeningHoursWatch, TurningTheFollowingOnIsNoChangeButAnEditThatClosesNowIs) {
  OpeningHoursWatch watch;
  const LocalTime evening = At(0, 20, 0);
  EXPECT_EQ(watch.Check(Hours(false), At(0, 12, 0), true), S::Nothing);
  EXPECT_EQ(watch.Check(Hours(true), evening, true), S::Nothing);
  EXPECT_EQ(watch.Check(Hours(true), At(1, 10, 0), true), S::Nothing);
  EXPECT_EQ(watch.Check(Hours(true), At(1, 14, 0), true), S::Stop);

  OpeningHoursWatch edited;
  OpeningHours hours = Hours(true);
  EXPECT_EQ(edited.Check(hours, At(0, 12, 0), true), S::Nothing);
  hours.Days[0] = {*ParseDayRange("10:00-11:00")};
  EXPECT_EQ(edited.Check(hours, At(0, 12, 0), true), S::Stop);
  EXPECT_TRUE(edited.PlayOwed());
}

}  // namespace
