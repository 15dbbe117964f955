// "Emitir ahora": a spot played out of turn. A track is cut at once and goes
// on from where it stopped; an announcement that plays is never cut; while
// stopped the spot plays alone; the programme around it is the one it would
// have been without it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "lists/core/markers.h"
#include "tests/playback/scheduler_test_rig.h"

namespace {

using ::testing::Contains;
using ::testing::ElementsAreArray;
using ::testing::Not;
using Tokens = std::vector<std::string>;

// A script: "." a periodic tick followed by a second of play, "*2" the
// spot of row 2 asked for (no time passes), "^2" the same while a start is
// under way (asked for between the tick and the engine's answer).
struct OutOfTurn {
  const char* name;
  bool configLoaded;
  int tracks;
  std::int32_t trackMs;  // every track's length
  int announcements;     // a0 lasts a0Ms, the others one second
  std::int32_t a0Ms;
  std::int32_t n, m;
  bool playing;  // Play before the script
  Tokens script;
  Tokens expected;
  // The play state after the script.
  const char* snapshot;
};

void PrintTo(const OutOfTurn& c, std::ostream* os) { *os << c.name; }

class SpotOutOfTurn : public ::testing::TestWithParam<std::tuple<OutOfTurn, bool>> {};

TEST_P(SpotOutOfTurn, PlaysTheExpectedProgramme) {
  const auto& [c, handOvers] = GetParam();
  SchedulerRig rig(c.configLoaded);
  rig.engine.handOvers = handOvers;
  rig.AddTracks(c.tracks);
  for (int i = 0; i < c.tracks; ++i) rig.engine.lengths["t" + std::to_string(i)] = c.trackMs;
  rig.AddAnnouncements(c.announcements);
  rig.engine.lengths["a0"] = c.a0Ms;
  rig.settings.TracksBetweenBreaks = c.n;
  rig.settings.AnnouncementsPerBreak = c.m;
  if (c.playing) ASSERT_TRUE(rig.scheduler.Play());
  Tokens tokens;
  std::size_t asked = 0;  // the engine's calls before the spot was asked for
  for (const std::string& step : c.script) {
    if (step != ".") asked = rig.engine.calls.size();
    if (step == ".") {
      tokens.push_back(rig.Step());
    } else if (step[0] == '*') {
      const int row = std::stoi(step.substr(1));
      tokens.push_back(rig.Do([&] { rig.scheduler.AirNow(row); }));
    } else {
      // The tick's start is asked of the engine, and the spot comes before
      // the engine's answer.
      const int row = std::stoi(step.substr(1));
      rig.scheduler.Tick();
      rig.scheduler.AirNow(row);
      tokens.push_back(rig.Call(nullptr));
      rig.Advance();
    }
  }
  EXPECT_THAT(tokens, ElementsAreArray(c.expected));
  EXPECT_EQ(rig.Snapshot(), c.snapshot);
  // What was queued to follow the item that played is never taken over in
  // place of the spot.
  for (std::size_t i = asked; i < rig.engine.calls.size() && rig.engine.calls[i].rfind("Start=", 0) != 0; ++i)
    EXPECT_THAT(rig.engine.calls[i], Not(::testing::StartsWith("TakeOver="))) << i;
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Programmes, SpotOutOfTurn,
    ::testing::Combine(::testing::Values(
        // The track is cut at 2 s, the spot plays, the track goes on at 2 s;
        // the spot's row shows its duration, then the played marker.
        OutOfTurn{"DuringATrackWithSettings", true, 2, 10000, 3, 1000, 1000, 1, true,
                  {".", ".", "*2", ".", ".", "."},
                  {"t0", "-", "a2 cut", "-", "t0@2000", "-"},
                  "playing 1 break 0 next 1/0 counts 1/0 cycle 0 shown 0/65535 resume @0 captions "
                  "[00:10,,] [,, ,]"},
        // The break after t0 is still due, and still has its two
        // announcements in turn: the spot counts for neither.
        OutOfTurn{"DuringATrackBeforeItsBreak", true, 1, 3000, 3, 1000, 1, 2, true,
                  {".", "*2", ".", ".", ".", ".", ".", "."},
                  {"t0", "a2 cut", "-", "t0@1000", "-", "a0", "a1", "t0"},
                  "playing 1 break 1 next 0/2 counts 0/0 cycle 0 shown 0/65535 resume @0 captions "
                  "[00:03,] [ , , ,]"},
        // The announcement that plays is heard to its end, then the spot,
        // then the rest of the break in its turn and the next track.
        OutOfTurn{"DuringABreak", true, 2, 1000, 3, 3000, 1, 2, true,
                  {".", ".", "*2", ".", ".", ".", ".", "."},
                  {"t0", "a0", "-", "-", "-", "a2", "a1", "t1"},
                  "playing 1 break 1 next 0/2 counts 0/0 cycle 0 shown 1/65535 resume @0 captions "
                  "[ ,00:01,] [ , , ,]"},
        // A track that was starting is cut as soon as it has started.
        OutOfTurn{"WhileATrackStarts", true, 2, 10000, 3, 1000, 1000, 1, true,
                  {"^2", ".", ".", "."},
                  {"t0 a2 cut", "t0@0", "-", "-"},
                  "playing 1 break 0 next 1/0 counts 1/0 cycle 0 shown 0/65535 resume @0 captions "
                  "[00:10,,] [,, ,]"},
        // Stopped: the spot plays alone and nothing follows it.
        OutOfTurn{"WhileStopped", true, 2, 10000, 3, 1000, 1000, 1, false,
                  {"*1", ".", ".", "."},
                  {"a1", "-", "-", "-"},
                  "playing 0 break 0 next 0/0 counts 0/0 cycle 0 shown 0/1 resume @0 captions "
                  "[,,] [,00:01,,]"},
        // Two spots asked for during a track play one after the other.
        OutOfTurn{"TwoSpotsOneAfterTheOther", true, 2, 10000, 3, 1000, 1000, 1, true,
                  {".", "*2", "*1", ".", ".", ".", "."},
                  {"t0", "a2 cut", "-", "-", "a1", "t0@1000", "-"},
                  "playing 1 break 0 next 1/0 counts 1/0 cycle 0 shown 0/65535 resume @0 captions "
                  "[00:10,,] [, , ,]"},
        // Without saved settings: the ticks towards the interrupting break
        // stand still while the spot plays, so the break still cuts t0
        // after three seconds of its play.
        OutOfTurn{"DuringATrackWithoutSettings", false, 1, 20000, 3, 1000, 1, 1, true,
                  {".", ".", "*2", ".", ".", ".", ".", ".", "."},
                  {"t0", "-", "a2 cut", "-", "t0@2000", "-", "cut", "a0", "t0@4000"},
                  "playing 1 break 0 next 0/1 counts 0/1 cycle 0 shown 0/65535 resume t0@4000 captions "
                  "[00:20,] [ ,, ,]"},
        // Without saved settings, during the interrupting break: after its
        // announcement, then the track comes back where the break cut it.
        OutOfTurn{"DuringABreakWithoutSettings", false, 1, 20000, 3, 2000, 1, 1, true,
                  {".", ".", ".", ".", ".", "*2", ".", ".", "."},
                  {"t0", "-", "-", "cut", "a0", "-", "-", "a2", "t0@3000"},
                  "playing 1 break 0 next 0/1 counts 0/1 cycle 0 shown 0/65535 resume t0@3000 captions "
                  "[00:20,] [ ,, ,]"}),
        ::testing::Bool()),
    [](const auto& info) {
      return std::string(std::get<0>(info.param).name) + (std::get<1>(info.param) ? "HandOvers" : "");
    });
// clang-format on

TEST(SpotOutOfTurnTest, StopOrAJumpGivesUpTheTrackItCut) {
  for (const bool jump : {false, true}) {
    SCOPED_TRACE(jump ? "jump" : "stop");
    SchedulerRig rig;
    rig.AddTracks(2);
    rig.engine.lengths["t0"] = rig.engine.lengths["t1"] = 10000;
    rig.AddAnnouncements(2);
    ASSERT_TRUE(rig.scheduler.Play());
    EXPECT_EQ(rig.Step(), "t0");
    EXPECT_EQ(rig.Do([&] { rig.scheduler.AirNow(1); }), "a1 cut");
    if (jump) {
      rig.scheduler.Jump(1);
    } else {
      ASSERT_TRUE(rig.scheduler.Stop());
      ASSERT_TRUE(rig.scheduler.Play());
    }
    EXPECT_EQ(rig.Step(), jump ? "t1" : "t0");
    EXPECT_THAT(rig.engine.calls, Not(Contains(::testing::HasSubstr("@"))));
  }
}

TEST(SpotOutOfTurnTest, ASpotThatFailsIsReportedAndTheTrackGoesOn) {
  SchedulerRig rig;
  rig.AddTracks(1);
  rig.engine.lengths["t0"] = 10000;
  rig.AddAnnouncements(2);
  rig.Missing("a1");
  ASSERT_TRUE(rig.scheduler.Play());
  EXPECT_EQ(rig.Step(), "t0");
  EXPECT_EQ(rig.Do([&] { rig.scheduler.AirNow(1); }), "!a1 cut");
  EXPECT_EQ(rig.Step(), "t0@1000");
  EXPECT_EQ(rig.announcements.Row(1).Caption, "");
}

TEST(SpotOutOfTurnTest, RowsPastTheEndDoNothingAndARemovedRowStillPlaysItsFile) {
  SchedulerRig rig;
  rig.AddTracks(1);
  rig.engine.lengths["t0"] = 10000;
  rig.AddAnnouncements(2);
  ASSERT_TRUE(rig.scheduler.Play());
  EXPECT_EQ(rig.Step(), "t0");
  for (const int row : {-1, 2}) EXPECT_EQ(rig.Do([&] { rig.scheduler.AirNow(row); }), "-");

  // Asked for during another spot, then its row is removed.
  EXPECT_EQ(rig.Do([&] { rig.scheduler.AirNow(0); }), "a0 cut");
  rig.scheduler.AirNow(1);
  rig.announcements.RemoveRows({false, true});
  rig.scheduler.RowsRemoved(rig.announcements);
  EXPECT_EQ(rig.Step(), "-");
  EXPECT_EQ(rig.Step(), "a1");
  EXPECT_EQ(rig.Step(), "t0@1000");
  EXPECT_EQ(rig.scheduler.ShownAnnouncementRow(), NoRow);
}

}  // namespace
