// The scheduler of a run without saved settings: a break interrupts the
// playing track after a number of ticks, plays its announcements, and the
// track goes on from where it stopped. These rigs interrupt after 3 ticks.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "display/core/now_playing.h"
#include "playback/core/start_failures.h"
#include "tests/playback/scheduler_test_rig.h"

namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using Tokens = std::vector<std::string>;

constexpr bool WithoutSettings = false;

struct Programme {
  const char* name;
  int tracks;
  std::int32_t trackMs;  // every track's length; announcements last one tick
  std::vector<std::string> missing;
  int announcements;
  std::int32_t m;
  Tokens expected;
  // Announcements with a schedule, by index, and how many seconds before
  // 09:59:59 Play is pressed.
  std::vector<std::pair<int, AnnouncementSchedule>> schedules = {};
  int startedEarlier = 0;
};

void PrintTo(const Programme& p, std::ostream* os) { *os << p.name; }

class InterruptingProgramme : public ::testing::TestWithParam<Programme> {};

// Plays the programme `p` on `rig` and checks it.
void ExpectProgramme(SchedulerRig& rig, const Programme& p) {
  rig.AddTracks(p.tracks);
  for (int i = 0; i < p.tracks; ++i) rig.engine.lengths["t" + std::to_string(i)] = p.trackMs;
  for (const auto& path : p.missing) rig.Missing(path);
  rig.AddAnnouncements(p.announcements);
  rig.settings.AnnouncementsPerBreak = p.m;
  rig.Schedule(p.schedules);
  rig.elapsed = -p.startedEarlier;
  ASSERT_TRUE(rig.scheduler.Play());
  EXPECT_THAT(rig.Run(static_cast<int>(p.expected.size())), ElementsAreArray(p.expected));
}

TEST_P(InterruptingProgramme, PlaysTheExpectedSequence) {
  SchedulerRig rig(WithoutSettings);
  ExpectProgramme(rig, GetParam());
}

// Without saved settings nothing is queued for a hand-over: an engine that
// takes queued items over gives the same programme.
TEST_P(InterruptingProgramme, AnEngineWithHandOversGivesTheSameProgramme) {
  SchedulerRig rig(WithoutSettings);
  rig.engine.handOvers = true;
  ExpectProgramme(rig, GetParam());
  EXPECT_THAT(rig.engine.queuedPaths, ::testing::IsEmpty());
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Breaks, InterruptingProgramme,
    ::testing::Values(
        Programme{"OneAnnouncementPerBreak", 1, 20000, {}, 2, 1,
                  {"t0", "-", "-", "cut", "a0", "t0@3000", "-", "-", "cut", "a1", "t0@6000"}},
        Programme{"TwoPerBreakWrapAround", 1, 20000, {}, 3, 2,
                  {"t0", "-", "-", "cut", "a0", "a1", "t0@3000", "-", "-", "cut", "a2", "a0",
                   "t0@6000"}},
        // The break is over at once: the track goes on at the next tick.
        Programme{"EmptyAnnouncementListMakesOneTickBreaks", 1, 20000, {}, 0, 1,
                  {"t0", "-", "-", "cut", "t0@3000", "-", "-", "cut", "t0@6000"}},
        // The ticks count on across track ends, so a start may be cut at once.
        Programme{"TracksEndingWithinAStretch", 5, 1000, {}, 1, 1,
                  {"t0", "t1", "t2", "t3 cut", "a0", "t3@0", "t4", "t0", "t1 cut"}},
        // A failed start ends its tick before the count and is passed over.
        Programme{"MissingTrackIsReportedOnceAndPassedOver", 2, 20000, {"t0"}, 1, 1,
                  {"!t0", "t1", "-", "-", "cut", "a0", "t1@3000"}},
        // An announcement passed over does not count towards M: the next one
        // in turn is tried at the next tick.
        Programme{"MissingAnnouncementIsPassedOverWithinTheBreak", 1, 20000, {"a0"}, 2, 1,
                  {"t0", "-", "-", "cut", "!a0", "a1", "t0@3000", "-", "-", "cut", "-", "a1",
                   "t0@6000"}},
        Programme{"BadAnnouncementInTheMiddle", 1, 20000, {"a1"}, 3, 2,
                  {"t0", "-", "-", "cut", "a0", "!a1", "a2", "t0@3000", "-", "-", "cut", "a0", "-",
                   "a2", "t0@6000"}},
        // Every announcement failed in a row: the break is over, M or not.
        Programme{"AllAnnouncementsBadEndTheBreak", 1, 20000, {"a0", "a1"}, 2, 3,
                  {"t0", "-", "-", "cut", "!a0", "!a1", "t0@3000", "-", "-", "cut", "-", "-",
                   "t0@6000"}},
        // Nothing open, nothing to interrupt: no Stop fails, nothing floods,
        // and a pass in which no track opened stops playback.
        Programme{"OnlyMissingFiles", 2, 20000, {"t0", "t1"}, 1, 1,
                  {"!t0", "!t1", std::string("!") + NoTrackPlayableText, "-", "-", "-", "-"}},
        // A spot out of its schedule is passed over at no tick.
        Programme{"SpotThatEndedYesterdayIsPassedOver", 1, 20000, {}, 2, 1,
                  {"t0", "-", "-", "cut", "a1", "t0@3000", "-", "-", "cut", "a1", "t0@6000"},
                  {{0, rig_schedules::EndedYesterday()}}},
        Programme{"SpotOfAnotherWeekdayIsPassedOverWithinTheBreak", 1, 20000, {}, 3, 2,
                  {"t0", "-", "-", "cut", "a0", "a2", "t0@3000", "-", "-", "cut", "a0", "a2", "t0@6000"},
                  {{1, rig_schedules::TuesdaysOnly()}}},
        // The cut comes at 09:59:59 and the announcement's turn at 10:00:00:
        // the schedule is read at the turn.
        Programme{"RangeThatBeginsDuringATrackIsReadAtTheTurn", 1, 20000, {}, 2, 1,
                  {"t0", "-", "-", "cut", "a0", "t0@3000", "-", "-", "cut", "a1", "t0@6000"},
                  {{0, rig_schedules::FromTen()}}, 3},
        Programme{"RangeThatBeginsLaterPassesTheSpotOverUntilThen", 1, 20000, {}, 2, 1,
                  {"t0", "-", "-", "cut", "a1", "t0@3000", "-", "-", "cut", "a0", "t0@6000"},
                  {{0, rig_schedules::FromTen()}}, 5},
        Programme{"AllSpotsOutOfScheduleAreABreakOfAnEmptyList", 1, 20000, {}, 2, 1,
                  {"t0", "-", "-", "cut", "t0@3000", "-", "-", "cut", "t0@6000"},
                  {{0, rig_schedules::EndedYesterday()}, {1, rig_schedules::TuesdaysOnly()}}},
        Programme{"TheOnlySpotWithinItsScheduleFailingEndsTheBreak", 1, 20000, {"a1"}, 3, 2,
                  {"t0", "-", "-", "cut", "!a1", "t0@3000", "-", "-", "cut", "-", "t0@6000"},
                  {{0, rig_schedules::EndedYesterday()}, {2, rig_schedules::TuesdaysOnly()}}}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

TEST(SchedulerWithoutSettings, EngineCallsOfStartInterruptionAndResume) {
  SchedulerRig rig(WithoutSettings);
  rig.AddTracks(2);
  rig.engine.lengths["t0"] = 10'000;
  rig.AddAnnouncements(1);
  rig.scheduler.Play();
  rig.engine.ClearCalls();
  EXPECT_EQ(rig.Step(), "t0");
  EXPECT_THAT(rig.engine.calls, ElementsAre("Start=t0"));
  EXPECT_EQ(rig.scheduler.ResumePath(), "t0");
  const std::string trackText = rig.nowPlaying.NowPlayingText();
  EXPECT_EQ(rig.scheduler.ResumeText(), trackText);
  rig.Run(2);

  rig.engine.ClearCalls();
  EXPECT_EQ(rig.Step(), "cut");
  EXPECT_THAT(rig.engine.calls, ElementsAre("Position", "Stop"));
  EXPECT_EQ(rig.scheduler.ResumePosition(), 3000);
  EXPECT_EQ(rig.scheduler.InBreak(), 1);

  rig.engine.ClearCalls();
  EXPECT_EQ(rig.Step(), "a0");
  EXPECT_THAT(rig.engine.calls, ElementsAre("Start=a0"));
  EXPECT_EQ(rig.nowPlaying.NowPlayingText(), AnnouncementPlayingText);
  // The interrupted track keeps its duration while the break plays.
  EXPECT_EQ(rig.tracks.Row(0).Caption, "00:10");
  EXPECT_EQ(rig.announcements.Row(0).Caption, "00:01");

  rig.engine.ClearCalls();
  EXPECT_EQ(rig.Step(), "t0@3000");
  EXPECT_THAT(rig.engine.calls, ElementsAre("Start=t0@3000"));
  EXPECT_FALSE(rig.engine.current.readTag);
  EXPECT_EQ(rig.nowPlaying.NowPlayingText(), trackText);
  EXPECT_EQ(rig.scheduler.TicksPlaying(), 1);
  EXPECT_EQ(rig.tracks.Row(0).Caption, "00:10");
  EXPECT_EQ(rig.scheduler.ShownTrackRow(), 0);
  EXPECT_EQ(rig.announcements.Row(0).Caption, PlayedMarker);
  EXPECT_EQ(rig.scheduler.ShownAnnouncementRow(), NoRow);

  // Only the next track start retires it.
  rig.engine.position = 10'000;
  rig.engine.End();
  EXPECT_EQ(rig.Step(), "t1");
  EXPECT_EQ(rig.tracks.Row(0).Caption, PlayedMarker);
}

TEST(SchedulerWithoutSettings, ResumeBringsBackTheTrackTextWithoutFillingTheStrip) {
  const struct {
    const char* name;
    int announcements;
    std::int32_t marqueeAfterResume;  // the text restarts only after a break text
  } cases[] = {
      {"break with announcements", 1, 0},
      {"break without announcements", 0, 55},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SchedulerRig rig(WithoutSettings);
    rig.AddTracks(1);
    rig.engine.lengths["t0"] = 10'000;
    rig.AddAnnouncements(c.announcements);
    rig.scheduler.Play();
    rig.Run(4 + c.announcements);  // start, two ticks, cut, the announcements
    const std::string trackText = rig.scheduler.ResumeText();
    ASSERT_TRUE(rig.MoveStripTo(55));
    const int fills = rig.strip.fills;
    EXPECT_EQ(rig.Step(), "t0@3000");
    EXPECT_EQ(rig.nowPlaying.NowPlayingText(), trackText);
    EXPECT_EQ(rig.nowPlaying.MarqueeX(), c.marqueeAfterResume);
    EXPECT_EQ(rig.strip.fills, fills + c.announcements);
  }
}

TEST(SchedulerWithoutSettings, JumpDuringABreakGivesUpTheInterruptedTrack) {
  SchedulerRig rig(WithoutSettings);
  rig.AddTracks(3);
  for (const char* t : {"t0", "t1", "t2"}) rig.engine.lengths[t] = 10'000;
  rig.AddAnnouncements(2);
  rig.settings.AnnouncementsPerBreak = 2;
  rig.scheduler.Play();
  EXPECT_THAT(rig.Run(4), ElementsAre("t0", "-", "-", "cut"));
  EXPECT_EQ(rig.Step(false), "a0");
  rig.engine.ClearCalls();
  rig.scheduler.Jump(2);
  EXPECT_THAT(rig.engine.calls, ElementsAre("Position", "Stop"));  // the log reads where it stopped

  // The jumped-to row starts from its beginning; the ticks counted since the
  // last resume are past due, so the next break interrupts it at once.
  rig.engine.ClearCalls();
  EXPECT_EQ(rig.Step(), "t2 cut");
  EXPECT_THAT(rig.engine.calls, ElementsAre("Start=t2", "Position", "Stop"));
  EXPECT_EQ(rig.scheduler.ResumePath(), "t2");
  EXPECT_THAT(rig.Run(3), ElementsAre("a1", "a0", "t2@0"));
}

TEST(SchedulerWithoutSettings, StopDuringABreakThenPlayStartsAfreshAndKeepsTheTickCount) {
  SchedulerRig rig(WithoutSettings);
  rig.AddTracks(2);
  rig.engine.lengths["t0"] = 10'000;
  rig.AddAnnouncements(3);
  rig.settings.AnnouncementsPerBreak = 2;
  rig.scheduler.Play();
  EXPECT_THAT(rig.Run(4), ElementsAre("t0", "-", "-", "cut"));
  EXPECT_EQ(rig.Step(false), "a0");
  EXPECT_TRUE(rig.scheduler.Stop());
  EXPECT_EQ(rig.Step(), "-");
  EXPECT_EQ(rig.scheduler.TicksPlaying(), 5);  // stopped ticks do not count

  ASSERT_TRUE(rig.scheduler.Play());
  EXPECT_EQ(rig.scheduler.TicksPlaying(), 5);
  EXPECT_EQ(rig.scheduler.InBreak(), 0);
  // Row 0 from its beginning, cut at once since the count is past due; the
  // announcements begin again from row 0.
  EXPECT_THAT(rig.Run(4), ElementsAre("t0 cut", "a0", "a1", "t0@0"));
}

TEST(SchedulerWithoutSettings, FailedOpenOnResumeGivesUpTheTrack) {
  SchedulerRig rig(WithoutSettings);
  rig.AddTracks(2);
  rig.engine.lengths = {{"t0", 10'000}, {"t1", 10'000}};
  rig.AddAnnouncements(1);
  rig.scheduler.Play();
  EXPECT_THAT(rig.Run(5), ElementsAre("t0", "-", "-", "cut", "a0"));
  rig.Missing("t0");
  EXPECT_EQ(rig.Step(), "!t0");
  EXPECT_EQ(rig.scheduler.InBreak(), 0);
  EXPECT_EQ(rig.scheduler.TicksPlaying(), 0);  // the failure ended the tick before its count
  rig.engine.ClearCalls();
  EXPECT_EQ(rig.Step(), "t1");
  EXPECT_THAT(rig.engine.calls, ElementsAre("Start=t1"));
  EXPECT_THAT(rig.Run(4), ElementsAre("-", "-", "cut", "a0"));
}

TEST(SchedulerWithoutSettings, TrackListEmptiedBeforeTheFirstStartInterruptsNothing) {
  SchedulerRig rig(WithoutSettings);
  rig.AddTracks(1);
  rig.scheduler.Play();
  rig.tracks.RemoveRows({true});
  rig.scheduler.RowsRemoved(rig.tracks);
  rig.engine.ClearCalls();
  EXPECT_THAT(rig.Run(6), ElementsAre("-", "-", "-", "-", "-", "-"));
  EXPECT_THAT(rig.engine.calls, ::testing::IsEmpty());
  EXPECT_EQ(rig.scheduler.InBreak(), 0);
  // Rows added later start, and the overdue break falls on that start.
  rig.AddTracks(1, 4);
  rig.engine.lengths["t4"] = 10'000;
  rig.AddAnnouncements(1);
  EXPECT_THAT(rig.Run(3), ElementsAre("t4 cut", "a0", "t4@0"));
}

TEST(SchedulerWithoutSettings, AnnouncementListEmptiedDuringABreakEndsIt) {
  SchedulerRig rig(WithoutSettings);
  rig.AddTracks(1);
  rig.engine.lengths["t0"] = 10'000;
  rig.AddAnnouncements(2);
  rig.settings.AnnouncementsPerBreak = 2;
  rig.scheduler.Play();
  EXPECT_THAT(rig.Run(5), ElementsAre("t0", "-", "-", "cut", "a0"));
  rig.announcements.RemoveRows({true, true});
  rig.scheduler.RowsRemoved(rig.announcements);
  EXPECT_THAT(rig.Run(2), ElementsAre("t0@3000", "-"));
}

// Whatever the settings window reads while the user types, M is used within
// 1..999.
TEST(SchedulerWithoutSettings, MIsUsedWithinOneTo999) {
  const struct {
    std::int32_t m;
    int announcementsPerBreak;
  } cases[] = {{70000, 999}, {999, 999}, {0, 1}, {-70000, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE("M " + std::to_string(c.m));
    SchedulerRig rig(WithoutSettings);
    rig.AddTracks(1);
    rig.engine.lengths["t0"] = 20'000;
    rig.AddAnnouncements(1);
    rig.settings.AnnouncementsPerBreak = c.m;
    rig.scheduler.Play();
    Tokens expected = {"t0", "-", "-", "cut"};
    expected.insert(expected.end(), c.announcementsPerBreak, "a0");
    expected.push_back("t0@3000");
    EXPECT_TRUE(rig.Run(static_cast<int>(expected.size())) == expected);
  }
}

// The engine's end of an item starts the next at once, but only the periodic
// tick is a second of play: the breaks fall on the same periodic ticks however
// many items end in between.
TEST(SchedulerWithoutSettings, EndTicksLeaveTheBreaksOnTheSamePeriodicTicks) {
  const struct {
    const char* name;
    std::int32_t trackMs, announcementMs;
    int announcements;
    std::int32_t m;
  } cases[] = {
      {"several tracks end within each second", 300, 300, 1, 1},
      {"one track a second", 1000, 1000, 2, 2},
      {"tracks longer than a second", 2500, 1500, 2, 1},
      {"no announcements", 700, 1000, 0, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<int> cutTicks[2];
    std::size_t trackStarts[2];
    for (int endTicks = 0; endTicks < 2; ++endTicks) {
      SchedulerRig rig(WithoutSettings);
      rig.endTicks = endTicks == 1;
      rig.AddTracks(4);
      for (int i = 0; i < 4; ++i) rig.engine.lengths["t" + std::to_string(i)] = c.trackMs;
      rig.AddAnnouncements(c.announcements);
      for (int i = 0; i < c.announcements; ++i)
        rig.engine.lengths["a" + std::to_string(i)] = c.announcementMs;
      rig.settings.AnnouncementsPerBreak = c.m;
      rig.scheduler.Play();
      const Tokens run = rig.Run(30);
      for (int tick = 0; tick < static_cast<int>(run.size()); ++tick)
        if (run[tick].find("cut") != std::string::npos) cutTicks[endTicks].push_back(tick);
      trackStarts[endTicks] = std::count_if(rig.history.begin(), rig.history.end(),
                                            [](const std::string& h) { return h[0] == 't'; });
    }
    EXPECT_GE(cutTicks[0].size(), 3u);
    EXPECT_EQ(cutTicks[1], cutTicks[0]);
    // Three ticks of play after each resume, the resume's own tick counted
    // (an end tick's resume is counted by the tick that follows it).
    if (c.m == 1 && c.announcements == 1) {
      EXPECT_THAT(cutTicks[1], ElementsAre(3, 8, 13, 18, 23, 28));
    }
    // Short tracks: more of them started between two breaks.
    if (c.trackMs < 1000) {
      EXPECT_GT(trackStarts[1], trackStarts[0]);
    }
  }
}

TEST(SchedulerWithoutSettings, AnEndOfAnItemLeftBehindDoesNothingEvenWithABreakDue) {
  const struct {
    const char* name;
    int ticks;  // the item started by the last one still plays
  } cases[] = {{"a track plays, its interruption due", 3}, {"an announcement plays", 5}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SchedulerRig rig(WithoutSettings);
    rig.AddTracks(1);
    rig.engine.lengths["t0"] = 20'000;
    rig.AddAnnouncements(1);
    rig.engine.lengths["a0"] = 20'000;
    rig.scheduler.Play();
    rig.Run(c.ticks);
    ASSERT_TRUE(rig.engine.playing);
    const std::string before = rig.Snapshot();
    const std::int32_t ticksPlaying = rig.scheduler.TicksPlaying();
    rig.engine.ClearCalls();
    EngineEvent end;
    end.kind = EngineEvent::Kind::Ended;
    end.item = rig.engine.current.item - 1;
    EXPECT_NO_THROW(rig.scheduler.OnEngineEvent(end));
    EXPECT_THAT(rig.engine.calls, ::testing::IsEmpty());
    EXPECT_EQ(rig.Snapshot(), before);
    EXPECT_EQ(rig.scheduler.TicksPlaying(), ticksPlaying);
  }
}

TEST(SchedulerWithoutSettings, AnEndTickStartsTheNextItemWithoutCountingASecond) {
  SchedulerRig rig(WithoutSettings);
  rig.AddTracks(2);
  rig.scheduler.Play();
  EXPECT_EQ(rig.Step(false), "t0");
  EXPECT_EQ(rig.scheduler.TicksPlaying(), 1);
  rig.engine.End();
  for (const char* next : {"t1", "t0", "t1"}) {
    EXPECT_EQ(rig.Call(&Scheduler::OnItemEnded), next);
    rig.engine.End();
  }
  EXPECT_EQ(rig.scheduler.TicksPlaying(), 1);
  EXPECT_EQ(rig.scheduler.InBreak(), 0);
}

}  // namespace
