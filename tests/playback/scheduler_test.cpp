// The scheduler of a run with saved settings: N tracks, then a break of M
// announcements, each item started when the previous one has ended.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <set>

#include "display/core/now_playing.h"
#include "playback/core/start_failures.h"
#include "tests/playback/scheduler_test_rig.h"

namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using Tokens = std::vector<std::string>;

struct Programme {
  const char* name;
  int tracks;
  int announcements;
  std::int32_t n;
  std::int32_t m;
  Tokens expected;  // one token per tick from Play on; every file lasts one tick
  std::vector<std::string> missing = {};
  bool random = false;
  // Announcements with a schedule, by index, and how many seconds before
  // 09:59:59 Play is pressed.
  std::vector<std::pair<int, AnnouncementSchedule>> schedules = {};
  int startedEarlier = 0;
};

void PrintTo(const Programme& p, std::ostream* os) { *os << p.name; }

class SchedulerProgramme : public ::testing::TestWithParam<Programme> {};

void Prepare(SchedulerRig& rig, const Programme& p) {
  rig.AddTracks(p.tracks);
  rig.AddAnnouncements(p.announcements);
  for (const auto& path : p.missing) rig.Missing(path);
  rig.settings.TracksBetweenBreaks = p.n;
  rig.settings.AnnouncementsPerBreak = p.m;
  rig.settings.RandomOrder = p.random;
  rig.Schedule(p.schedules);
  rig.elapsed = -p.startedEarlier;
}

TEST_P(SchedulerProgramme, PlaysTheExpectedSequence) {
  const Programme& p = GetParam();
  SchedulerRig rig;
  Prepare(rig, p);
  ASSERT_TRUE(rig.scheduler.Play());
  EXPECT_THAT(rig.Run(static_cast<int>(p.expected.size())), ElementsAreArray(p.expected));
}

// The engine's end of an item starts the next at once: the programme is the same,
// start by start, with the same markers and counters after each.
TEST_P(SchedulerProgramme, EndTicksGiveTheSameProgramme) {
  const Programme& p = GetParam();
  for (std::uint32_t seed : {1u, 2u, 3u}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    SchedulerRig periodic(true, 3, seed);
    SchedulerRig ended(true, 3, seed);
    ended.endTicks = true;
    Tokens periodicTicks;
    for (SchedulerRig* rig : {&periodic, &ended}) {
      Prepare(*rig, p);
      ASSERT_TRUE(rig->scheduler.Play());
      periodicTicks = rig->Run(static_cast<int>(p.expected.size()) + 4);
    }
    // The end ticks did start items (the ended run went further), ...
    const auto busyTicks = std::count_if(periodicTicks.begin(), periodicTicks.end(),
                                         [](const std::string& t) { return t != "-"; });
    EXPECT_GT(ended.history.size(), static_cast<std::size_t>(busyTicks));
    // ... and did so in the same order, with the same markers and counters.
    ASSERT_GE(ended.history.size(), periodic.history.size());
    EXPECT_THAT(Tokens(ended.history.begin(), ended.history.begin() + periodic.history.size()),
                ElementsAreArray(periodic.history));
  }
}

// The next item queued on the engine takes over at the end of the one before,
// without a gap: the programme is the same, start by start, with the same
// markers, counters and shown rows after each, in both ways of telling the
// end, over the same seeds.
TEST_P(SchedulerProgramme, HandOversGiveTheSameProgramme) {
  const Programme& p = GetParam();
  for (bool endTicks : {false, true}) {
    for (std::uint32_t seed : {1u, 2u, 3u}) {
      SCOPED_TRACE("seed " + std::to_string(seed) + (endTicks ? ", end ticks" : ", periodic"));
      SchedulerRig plain(true, 3, seed);
      SchedulerRig handing(true, 3, seed);
      handing.engine.handOvers = true;
      for (SchedulerRig* rig : {&plain, &handing}) {
        rig->endTicks = endTicks;
        Prepare(*rig, p);
        ASSERT_TRUE(rig->scheduler.Play());
        rig->Run(static_cast<int>(p.expected.size()) + 4);
      }
      EXPECT_THAT(handing.history, ElementsAreArray(plain.history));
      const auto takeOvers = std::count_if(handing.engine.calls.begin(), handing.engine.calls.end(),
                                           [](const std::string& c) { return c.rfind("TakeOver=", 0) == 0; });
      // Every start that followed a good item's end was a hand-over.
      if (p.missing.empty() && p.announcements > 0) {
        EXPECT_GT(takeOvers, 0);
      }
    }
  }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Breaks, SchedulerProgramme,
    ::testing::Values(
        Programme{"N1M1Alternates", 3, 2, 1, 1, {"t0", "a0", "t1", "a1", "t2", "a0", "t0", "a1"}},
        Programme{"N3M2WrapsAnnouncementsAcrossBreaks", 4, 3, 3, 2,
                  {"t0", "t1", "t2", "a0", "a1", "t3", "t0", "t1", "a2", "a0", "t2", "t3", "t0", "a1",
                   "a2", "t1"}},
        // Each due break finds no announcement and costs one tick.
        Programme{"EmptyAnnouncementListCostsOneTickPerBreak", 3, 0, 2, 1,
                  {"t0", "t1", "-", "t2", "t0", "-", "t1"}},
        // N or M below 1 is used as 1: a break after every track, one
        // announcement per break.
        Programme{"NZeroBreaksAfterEveryTrack", 2, 2, 0, 1, {"t0", "a0", "t1", "a1", "t0"}},
        Programme{"NNegativeBreaksAfterEveryTrack", 2, 2, -5, 1, {"t0", "a0", "t1", "a1"}},
        Programme{"MZeroPlaysOneAnnouncement", 2, 3, 1, 0, {"t0", "a0", "t1", "a1", "t0", "a2"}},
        Programme{"OneRowListPlaysAgainAndAgain", 1, 0, 1000, 1, {"t0", "t0", "t0"}},
        Programme{"RandomOrderWithBreaks", 4, 2, 2, 1,
                  {"t1", "t3", "a0", "t2", "t0", "a1", "t0", "t1", "a0"}, {}, true},
        // A track passed over has not played: it does not count towards N.
        Programme{"MissingTrackDoesNotCountTowardsTheBreak", 3, 1, 1, 1,
                  {"t0", "a0", "!t1", "t2", "a0", "t0", "a0", "-", "t2", "a0"}, {"t1"}},
        // An announcement passed over does not count towards M: the next one in
        // turn is tried in the same break, at the next tick.
        Programme{"MissingAnnouncementIsPassedOverWithinTheBreak", 3, 2, 1, 1,
                  {"t0", "!a0", "a1", "t1", "-", "a1", "t2", "-", "a1"}, {"a0"}},
        Programme{"BadAnnouncementsInTheMiddle", 2, 4, 2, 2,
                  {"t0", "t1", "a0", "!a1", "!a2", "a3", "t0", "t1", "a0", "-", "-", "a3", "t0"},
                  {"a1", "a2"}},
        // Every announcement of the list failed in a row: the break ends, M or not.
        Programme{"AllAnnouncementsBadEndTheBreak", 2, 2, 1, 3,
                  {"t0", "!a0", "!a1", "t1", "-", "-", "t0", "-", "-", "t1"}, {"a0", "a1"}},
        Programme{"BadTracksAndAnnouncementsInRandomOrder", 4, 3, 2, 2,
                  {"t1", "!t3", "t2", "a0", "!a1", "a2", "t0", "t0", "a0", "-", "a2", "t1"},
                  {"t3", "a1"}, true},
        // A spot out of its schedule is passed over at no tick: the next one
        // in turn plays in the same tick.
        Programme{"SpotThatEndedYesterdayIsPassedOver", 3, 2, 1, 1, {"t0", "a1", "t1", "a1", "t2", "a1"},
                  {}, false, {{0, rig_schedules::EndedYesterday()}}},
        Programme{"SpotOfAnotherWeekdayIsPassedOverWithinTheBreak", 3, 3, 1, 2,
                  {"t0", "a0", "a2", "t1", "a0", "a2", "t2"}, {}, false, {{1, rig_schedules::TuesdaysOnly()}}},
        // The track starts at 09:59:59, the break comes at 10:00:00: the
        // schedule is read when the announcement's turn comes.
        Programme{"RangeThatBeginsDuringATrackIsReadAtTheBreak", 2, 2, 1, 1,
                  {"t0", "a0", "t1", "a1", "t0", "a0"}, {}, false, {{0, rig_schedules::FromTen()}}},
        Programme{"RangeThatBeginsLaterPassesTheSpotOverUntilThen", 2, 2, 1, 1,
                  {"t0", "a1", "t1", "a1", "t0", "a0"}, {}, false, {{0, rig_schedules::FromTen()}}, 3},
        // Every spot out of its schedule: the break is one of an empty list.
        Programme{"AllSpotsOutOfScheduleAreABreakOfAnEmptyList", 3, 2, 2, 1,
                  {"t0", "t1", "-", "t2", "t0", "-", "t1"}, {}, false,
                  {{0, rig_schedules::EndedYesterday()}, {1, rig_schedules::TuesdaysOnly()}}},
        // The only spot within its schedule fails: the break ends at once,
        // as one of a list whose every announcement failed.
        Programme{"TheOnlySpotWithinItsScheduleFailingEndsTheBreak", 2, 3, 1, 2,
                  {"t0", "!a1", "t1", "-", "t0", "-", "t1"}, {"a1"}, false,
                  {{0, rig_schedules::EndedYesterday()}, {2, rig_schedules::TuesdaysOnly()}}}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

TEST(Scheduler, EngineCallsOfTrackAndAnnouncementStarts) {
  SchedulerRig rig;
  rig.AddTracks(2);
  rig.AddAnnouncements(1);
  rig.settings.TracksBetweenBreaks = 1;
  ASSERT_TRUE(rig.scheduler.Play());
  EXPECT_THAT(rig.engine.calls, ::testing::IsEmpty());

  rig.engine.ClearCalls();
  rig.Step(false);
  EXPECT_THAT(rig.engine.calls, ElementsAre("Start=t0"));
  EXPECT_TRUE(rig.engine.current.readTag);

  // While the file plays, a tick asks the engine nothing.
  rig.engine.ClearCalls();
  rig.Step(false);
  EXPECT_THAT(rig.engine.calls, ::testing::IsEmpty());

  rig.engine.End();
  rig.engine.ClearCalls();
  const int fillsBefore = rig.strip.fills;
  rig.Step(false);
  EXPECT_THAT(rig.engine.calls, ElementsAre("Start=a0"));
  EXPECT_FALSE(rig.engine.current.readTag);
  EXPECT_EQ(rig.nowPlaying.NowPlayingText(), AnnouncementPlayingText);
  EXPECT_EQ(rig.strip.fills, fillsBefore + 1);

  // Stopped: the tick does nothing.
  ASSERT_TRUE(rig.scheduler.Stop());
  rig.engine.ClearCalls();
  rig.engine.End();
  EXPECT_EQ(rig.Step(), "-");
  EXPECT_THAT(rig.engine.calls, ::testing::IsEmpty());
}

// Until the engine has answered, the start's rules wait, and ticks start
// nothing more; an answer for an item left behind changes nothing.
TEST(Scheduler, RulesOfAStartTakeEffectWhenTheEngineAnswers) {
  SchedulerRig rig;
  rig.AddTracks(3);
  rig.scheduler.Play();
  rig.scheduler.Tick();
  const std::string before = rig.Snapshot();
  EXPECT_TRUE(rig.scheduler.EngineBusy());
  EXPECT_EQ(rig.scheduler.NextTrack(), 0);
  rig.scheduler.Tick();
  rig.scheduler.Tick();
  EXPECT_THAT(rig.engine.calls, ElementsAre("Start=t0"));
  EXPECT_EQ(rig.Snapshot(), before);
  EXPECT_EQ(rig.Call(nullptr), "t0");
  EXPECT_EQ(rig.scheduler.NextTrack(), 1);
  EXPECT_EQ(rig.scheduler.ShownTrackRow(), 0);

  // A jump leaves t0; its late end and a late answer of it are dropped.
  const PlayItemId left = rig.engine.current.item;
  rig.scheduler.Jump(2);
  EXPECT_FALSE(rig.scheduler.EngineBusy());
  const std::string afterJump = rig.Snapshot();
  for (EngineEvent::Kind kind : {EngineEvent::Kind::Ended, EngineEvent::Kind::Started,
                                 EngineEvent::Kind::Failed, EngineEvent::Kind::Stalled}) {
    EngineEvent late;
    late.kind = kind;
    late.item = left;
    late.text = "late";
    EXPECT_NO_THROW(rig.scheduler.OnEngineEvent(late));
  }
  EXPECT_EQ(rig.Snapshot(), afterJump);
  EXPECT_EQ(rig.Step(), "t2");
}

// A file whose share stops answering while it plays is passed over like one
// that failed: reported once, logged, and the programme goes on.
TEST(Scheduler, StalledItemIsReportedOnceAndTheProgrammeGoesOn) {
  SchedulerRig rig;
  rig.AddTracks(2);
  rig.engine.lengths = {{"t0", 5000}, {"t1", 5000}};
  rig.scheduler.Play();
  EXPECT_EQ(rig.Step(), "t0");
  rig.engine.Stall("El archivo ha dejado de responder: t0");
  EXPECT_EQ(rig.Call(nullptr), "!El archivo ha dejado de responder: t0");
  EXPECT_FALSE(rig.scheduler.EngineBusy());
  EXPECT_EQ(rig.Step(), "t1");
  rig.engine.End();
  EXPECT_EQ(rig.Step(), "t0");
  rig.engine.Stall("El archivo ha dejado de responder: t0");
  EXPECT_EQ(rig.Call(nullptr), "-");  // the same path again: not reported twice
  EXPECT_EQ(rig.Step(), "t1");
}

TEST(Scheduler, TrackStartReadsTheTagOfItsRow) {
  const auto path = std::filesystem::temp_directory_path() / "scheduler_test_tagged.mp3";
  std::string trailer(128, '\0');
  trailer.replace(0, 3, "TAG");
  trailer.replace(3, 5, "Solea");
  trailer.replace(33, 4, "Nina");
  {
    std::ofstream out(path, std::ios::binary);
    out << std::string(300, 'x') << trailer;
  }
  SchedulerRig rig;
  ListEntry row;
  row.SubItems[0] = path.string();
  rig.tracks.Append(row);
  rig.scheduler.Play();
  ASSERT_TRUE(rig.MoveStripTo(40));
  rig.Step();
  EXPECT_EQ(std::string(rig.nowPlaying.TagRecord().begin(), rig.nowPlaying.TagRecord().end()), trailer);
  EXPECT_NE(rig.nowPlaying.NowPlayingText().find("Solea"), std::string::npos);
  EXPECT_NE(rig.nowPlaying.NowPlayingText().find("Nina"), std::string::npos);
  EXPECT_EQ(rig.nowPlaying.MarqueeX(), 0);
  std::filesystem::remove(path);
}

TEST(Scheduler, PlayWithAnEmptyTrackListDoesNothing) {
  SchedulerRig rig;
  rig.AddAnnouncements(1);
  rig.announcements.SetCaption(0, "00:30");
  EXPECT_FALSE(rig.scheduler.Play());
  EXPECT_EQ(rig.scheduler.Playing(), 0);
  EXPECT_TRUE(rig.engine.calls.empty());
  EXPECT_EQ(rig.announcements.Row(0).Caption, "00:30");
  EXPECT_EQ(rig.Step(), "-");
}

TEST(SchedulerMarkers, DurationOfTheRowNowPlayingAndPlayedMarkersBehind) {
  SchedulerRig rig;
  rig.AddTracks(3);
  rig.engine.lengths = {{"t0", 61'900}, {"t1", 205'000}, {"t2", 999}};
  rig.scheduler.Play();
  auto startNext = [&rig] {
    rig.Step(false);
    rig.engine.End();
  };
  startNext();
  startNext();
  EXPECT_THAT(rig.Captions(rig.tracks), ElementsAre(" ", "03:25", ""));
  startNext();
  EXPECT_THAT(rig.Captions(rig.tracks), ElementsAre(" ", " ", "00:00"));
  // Row 0 again: a new pass clears the markers first.
  startNext();
  EXPECT_THAT(rig.Captions(rig.tracks), ElementsAre("01:01", "", ""));
}

TEST(SchedulerMarkers, OneRowListShowsPlayedMarkerFromItsSecondStart) {
  const struct {
    const char* name;
    int announcements;
    const char* captionAtSecondStart;
  } cases[] = {
      {"no start in between", 0, " "},
      // The announcement's start retired the track, so it shows its duration again.
      {"an announcement in between", 1, "00:01"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SchedulerRig rig;
    rig.AddTracks(1);
    rig.AddAnnouncements(c.announcements);
    if (c.announcements > 0) rig.settings.TracksBetweenBreaks = 1;
    rig.scheduler.Play();
    EXPECT_EQ(rig.Step(), "t0");
    EXPECT_EQ(rig.tracks.Row(0).Caption, "00:01");
    if (c.announcements > 0) {
      EXPECT_EQ(rig.Step(), "a0");
    }
    EXPECT_EQ(rig.Step(), "t0");
    EXPECT_EQ(rig.tracks.Row(0).Caption, c.captionAtSecondStart);
  }
}

TEST(SchedulerJump, JumpWhileTheSecondTrackSinceABreakPlays) {
  SchedulerRig rig;
  rig.AddTracks(5);
  rig.AddAnnouncements(2);
  rig.settings.TracksBetweenBreaks = 3;
  rig.scheduler.Play();
  EXPECT_THAT(rig.Run(4), ElementsAre("t0", "t1", "t2", "a0"));
  EXPECT_EQ(rig.Step(), "t3");
  EXPECT_EQ(rig.Step(false), "t4");  // still playing
  rig.engine.ClearCalls();
  rig.scheduler.Jump(1);
  EXPECT_THAT(rig.engine.calls, ElementsAre("Position", "Stop"));  // the log reads where it stopped
  // Two tracks since the break: the break follows the jumped-to track.
  EXPECT_THAT(rig.Run(5), ElementsAre("t1", "a1", "t2", "t3", "t4"));
}

TEST(SchedulerJump, JumpCancelsABreakThatIsDueOrRunning) {
  const struct {
    const char* name;
    Tokens before;  // the last one still plays when the jump comes
    Tokens after;
  } cases[] = {
      {"due", {"t0", "t1"}, {"t2", "t3", "a0", "a1", "t0"}},
      {"running", {"t0", "t1", "a0"}, {"t2", "t3", "a1", "a2", "t0"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SchedulerRig rig;
    rig.AddTracks(4);
    rig.AddAnnouncements(3);
    rig.settings.TracksBetweenBreaks = 2;
    rig.settings.AnnouncementsPerBreak = 2;
    rig.scheduler.Play();
    Tokens before = rig.Run(static_cast<int>(c.before.size()) - 1);
    before.push_back(rig.Step(false));
    EXPECT_THAT(before, ElementsAreArray(c.before));
    rig.scheduler.Jump(2);
    EXPECT_EQ(rig.scheduler.InBreak(), 0);
    EXPECT_THAT(rig.Run(static_cast<int>(c.after.size())), ElementsAreArray(c.after));
  }
}

TEST(SchedulerJump, JumpToTheRowNowPlayingRestartsItWithPlayedMarker) {
  SchedulerRig rig;
  rig.AddTracks(3);
  rig.scheduler.Play();
  rig.Step();
  EXPECT_EQ(rig.Step(false), "t1");
  rig.scheduler.Jump(1);
  EXPECT_EQ(rig.Step(), "t1");
  EXPECT_THAT(rig.Captions(rig.tracks), ElementsAre(" ", " ", ""));
  EXPECT_EQ(rig.Step(), "t2");
}

TEST(SchedulerJump, JumpThatNamesNoRowOrComesWhileStoppedDoesNothing) {
  const struct {
    const char* name;
    bool playing;
    int itemIndex;
  } cases[] = {
      {"no row selected", true, -1},
      {"past the last row", true, 3},
      {"stopped", false, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SchedulerRig rig;
    rig.AddTracks(3);
    rig.settings.TracksBetweenBreaks = 1;
    rig.AddAnnouncements(1);
    rig.scheduler.Play();
    EXPECT_EQ(rig.Step(false), "t0");  // a break is now due
    if (!c.playing) rig.scheduler.Stop();
    rig.engine.ClearCalls();
    const std::uint16_t nextBefore = rig.scheduler.NextTrack();
    EXPECT_NO_THROW(rig.scheduler.Jump(c.itemIndex));
    EXPECT_TRUE(rig.engine.calls.empty());
    EXPECT_EQ(rig.scheduler.NextTrack(), nextBefore);
    EXPECT_EQ(rig.scheduler.InBreak(), 1);
  }
}

TEST(SchedulerJump, JumpBeforeTheFirstStartIsReportedAndStillTakesEffect) {
  SchedulerRig rig;
  rig.AddTracks(3);
  rig.scheduler.Play();
  try {
    rig.scheduler.Jump(2);
    ADD_FAILURE() << "the jump's Stop had no file to stop";
  } catch (const MediaError& e) {
    EXPECT_STREQ(e.what(), NoDeviceOpenText);
  }
  EXPECT_THAT(rig.Run(2), ElementsAre("t2", "t0"));
}

TEST(SchedulerStop, StopThenPlayStartsAfresh) {
  SchedulerRig rig;
  rig.AddTracks(3);
  rig.AddAnnouncements(3);
  rig.settings.TracksBetweenBreaks = 2;
  rig.settings.AnnouncementsPerBreak = 2;
  rig.scheduler.Play();
  EXPECT_THAT(rig.Run(2), ElementsAre("t0", "t1"));
  EXPECT_EQ(rig.Step(false), "a0");  // the break has one more to play

  rig.engine.ClearCalls();
  EXPECT_TRUE(rig.scheduler.Stop());
  EXPECT_THAT(rig.engine.calls, ElementsAre("Position", "Stop"));  // the log reads where it stopped
  EXPECT_EQ(rig.scheduler.InBreak(), 1);                           // Stop leaves the break; Play clears it
  EXPECT_THAT(rig.Run(2), ElementsAre("-", "-"));
  EXPECT_FALSE(rig.scheduler.Stop());

  ASSERT_TRUE(rig.scheduler.Play());
  EXPECT_THAT(rig.Captions(rig.tracks), ElementsAre("", "", ""));
  EXPECT_THAT(rig.Captions(rig.announcements), ElementsAre("", "", ""));
  EXPECT_EQ(rig.scheduler.ShownTrackRow(), NoRow);
  EXPECT_EQ(rig.scheduler.ShownAnnouncementRow(), NoRow);
  EXPECT_THAT(rig.Run(6), ElementsAre("t0", "t1", "a0", "a1", "t2", "t0"));
}

TEST(SchedulerStop, StopNeverThrowsAndAFailingStepSkipsTheRest) {
  SchedulerRig rig;
  rig.AddTracks(1);
  rig.scheduler.Play();
  rig.engine.ClearCalls();
  bool stopped = false;
  EXPECT_NO_THROW(stopped = rig.scheduler.Stop());  // nothing open yet
  EXPECT_TRUE(stopped);
  EXPECT_THAT(rig.engine.calls, ElementsAre("Stop"));
  EXPECT_EQ(rig.scheduler.Playing(), 0);
}

TEST(SchedulerRows, RowsAddedWhilePlayingJoinThePass) {
  SchedulerRig rig;
  rig.AddTracks(2);
  rig.scheduler.Play();
  EXPECT_EQ(rig.Step(), "t0");
  rig.AddTracks(1, 2);
  EXPECT_THAT(rig.Run(4), ElementsAre("t1", "t2", "t0", "t1"));
}

TEST(SchedulerRows, EmptiedTrackListStartsNothingUntilRowsAreAdded) {
  SchedulerRig rig;
  rig.AddTracks(3);
  rig.scheduler.Play();
  EXPECT_THAT(rig.Run(2), ElementsAre("t0", "t1"));
  // The removal keeps the indices in bounds: NextTrack back to 0.
  rig.tracks.RemoveRows({true, true, true});
  rig.scheduler.RowsRemoved(rig.tracks);
  EXPECT_THAT(rig.Run(3), ElementsAre("-", "-", "-"));
  rig.AddTracks(2, 7);
  EXPECT_THAT(rig.Run(3), ElementsAre("t7", "t8", "t7"));
}

TEST(SchedulerRows, AnnouncementListEmptiedDuringABreakEndsIt) {
  SchedulerRig rig;
  rig.AddTracks(2);
  rig.AddAnnouncements(2);
  rig.settings.TracksBetweenBreaks = 1;
  rig.settings.AnnouncementsPerBreak = 2;
  rig.scheduler.Play();
  EXPECT_THAT(rig.Run(2), ElementsAre("t0", "a0"));
  rig.announcements.RemoveRows({true, true});
  rig.scheduler.RowsRemoved(rig.announcements);
  EXPECT_THAT(rig.Run(4), ElementsAre("-", "t1", "-", "t0"));
}

// A spot passed over for its schedule keeps its marker and its turn passes:
// the programme reads the schedule again at each turn, so a schedule given
// while playing takes effect at the next turn.
TEST(SchedulerSchedules, ASpotPassedOverKeepsItsMarkerAndTheTurnGoesOn) {
  SchedulerRig rig;
  rig.AddTracks(3);
  rig.AddAnnouncements(3);
  rig.settings.TracksBetweenBreaks = 1;
  rig.settings.AnnouncementsPerBreak = 1;
  rig.scheduler.Play();
  EXPECT_THAT(rig.Run(4), ElementsAre("t0", "a0", "t1", "a1"));
  const std::vector<std::string> before = rig.Captions(rig.announcements);
  rig.schedules.Set("a2", rig_schedules::EndedYesterday());
  EXPECT_THAT(rig.Run(2), ElementsAre("t2", "a0"));
  EXPECT_EQ(rig.Captions(rig.announcements)[2], before[2]);
  EXPECT_EQ(rig.scheduler.NextAnnouncement(), 1);
  // Given back its schedule ("Siempre"), it has its turn again.
  rig.schedules.Set("a2", AnnouncementSchedule{});
  EXPECT_THAT(rig.Run(4), ElementsAre("t0", "a1", "t1", "a2"));
}

// A removal bounds the row numbers of its own list only, and never shifts them.
TEST(SchedulerRows, RowsRemovedBoundsTheRowNumbersOfItsListOnly) {
  SchedulerRig rig;
  rig.AddTracks(3);
  rig.AddAnnouncements(3);
  rig.settings.TracksBetweenBreaks = 1;
  rig.scheduler.Play();
  EXPECT_THAT(rig.Run(4), ElementsAre("t0", "a0", "t1", "a1"));
  ASSERT_EQ(rig.scheduler.NextTrack(), 2);
  ASSERT_EQ(rig.scheduler.ShownTrackRow(), NoRow);  // the break retired it
  ASSERT_EQ(rig.scheduler.NextAnnouncement(), 2);
  ASSERT_EQ(rig.scheduler.ShownAnnouncementRow(), 1);

  rig.tracks.RemoveRows({false, true, true});
  rig.scheduler.RowsRemoved(rig.tracks);
  EXPECT_EQ(rig.scheduler.NextTrack(), 0);
  EXPECT_EQ(rig.scheduler.NextAnnouncement(), 2);
  EXPECT_EQ(rig.scheduler.ShownAnnouncementRow(), 1);

  rig.announcements.RemoveRows({true, false, true});
  rig.scheduler.RowsRemoved(rig.announcements);
  EXPECT_EQ(rig.scheduler.NextAnnouncement(), 0);
  EXPECT_EQ(rig.scheduler.ShownAnnouncementRow(), NoRow);

  // A list the scheduler does not play changes nothing.
  const std::string before = rig.Snapshot();
  PlayList other;
  rig.scheduler.RowsRemoved(other);
  EXPECT_EQ(rig.Snapshot(), before);
  EXPECT_THAT(rig.Run(2), ElementsAre("t0", "a1"));
}

// Splits a run into cycles of `size` starts and checks each is a permutation.
void ExpectCyclesWithoutRepeats(const Tokens& run, int size, std::uint32_t seed) {
  for (std::size_t start = 0; start + size <= run.size(); start += size) {
    std::set<std::string> rows(run.begin() + start, run.begin() + start + size);
    EXPECT_EQ(rows.size(), static_cast<std::size_t>(size))
        << "seed " << seed << ", cycle from start " << start;
    EXPECT_EQ(rows.count("-"), 0u);
  }
}

TEST(SchedulerRandom, EachRowPlaysOncePerCycleAndACycleMayBeginWithTheRowJustPlayed) {
  for (int size : {1, 2, 3, 10}) {
    SCOPED_TRACE("rows " + std::to_string(size));
    bool repeatAcrossCycles = false;
    std::set<std::string> firstRows;
    for (std::uint32_t seed = 1; seed <= 200; ++seed) {
      SchedulerRig rig(true, 3, seed);
      rig.AddTracks(size);
      rig.settings.RandomOrder = true;
      rig.scheduler.Play();
      const Tokens run = rig.Run(size * 4);
      ExpectCyclesWithoutRepeats(run, size, seed);
      firstRows.insert(run[0]);
      for (std::size_t boundary = size; boundary < run.size(); boundary += size)
        if (run[boundary] == run[boundary - 1]) repeatAcrossCycles = true;
    }
    EXPECT_TRUE(repeatAcrossCycles);
    // Play draws the first row too.
    EXPECT_EQ(firstRows.size(), static_cast<std::size_t>(size));
  }
}

TEST(SchedulerRandom, SwitchingRandomOrderTakesEffectAtTheNextChoice) {
  bool drawnOutOfListOrder = false;
  for (std::uint32_t seed = 1; seed <= 20; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    SchedulerRig rig(true, 3, seed);
    rig.AddTracks(10);
    rig.scheduler.Play();
    EXPECT_EQ(rig.Step(), "t0");
    // t1 was chosen in list order when t0 started; the choices after it are
    // drawn from the rows not played in this pass, the rest of the cycle.
    rig.settings.RandomOrder = true;
    Tokens run = rig.Run(9);
    EXPECT_EQ(run[0], "t1");
    EXPECT_THAT(std::set<std::string>(run.begin() + 1, run.end()),
                ElementsAre("t2", "t3", "t4", "t5", "t6", "t7", "t8", "t9"));
    if (!std::is_sorted(run.begin() + 1, run.end())) drawnOutOfListOrder = true;

    // Back to list order: the row already drawn starts, then its successors.
    rig.settings.RandomOrder = false;
    run = rig.Run(3);
    const int drawn = std::stoi(run[0].substr(1));
    EXPECT_EQ(run[1], "t" + std::to_string((drawn + 1) % 10));
    EXPECT_EQ(run[2], "t" + std::to_string((drawn + 2) % 10));
  }
  EXPECT_TRUE(drawnOutOfListOrder);
}

TEST(SchedulerFailures, MissingFileInTheMiddleIsReportedOnceAndTheNextRowPlays) {
  SchedulerRig rig;
  rig.AddTracks(3);
  rig.Missing("t1");
  rig.scheduler.Play();
  EXPECT_THAT(rig.Run(6), ElementsAre("t0", "!t1", "t2", "t0", "-", "t2"));
  EXPECT_EQ(rig.tracks.Row(1).Caption, "");
  // A new Play reports it again.
  rig.scheduler.Stop();
  rig.scheduler.Play();
  EXPECT_THAT(rig.Run(3), ElementsAre("t0", "!t1", "t2"));
}

// A row whose file fails keeps its Caption as it was (and the state files
// save it so), while it still counts as played: the random draw does not come
// back to it in its cycle.
TEST(SchedulerFailures, FailedRowKeepsItsCaption) {
  SchedulerRig listOrder;
  listOrder.AddTracks(3);
  listOrder.Missing("t1");
  listOrder.scheduler.Play();
  EXPECT_THAT(listOrder.Run(2), ElementsAre("t0", "!t1"));
  EXPECT_THAT(listOrder.Captions(listOrder.tracks), ElementsAre("00:01", "", ""));
  EXPECT_EQ(listOrder.Step(), "t2");
  EXPECT_THAT(listOrder.Captions(listOrder.tracks), ElementsAre(" ", "", "00:01"));

  // The row now playing, jumped to again after its file went: its duration stays.
  SchedulerRig jump;
  jump.AddTracks(3);
  jump.scheduler.Play();
  EXPECT_EQ(jump.Step(), "t0");
  EXPECT_EQ(jump.Step(false), "t1");
  jump.Missing("t1");
  jump.scheduler.Jump(1);
  EXPECT_EQ(jump.Step(), "!t1");
  EXPECT_THAT(jump.Captions(jump.tracks), ElementsAre(" ", "00:01", ""));

  for (std::uint32_t seed = 1; seed <= 10; ++seed) {
    SCOPED_TRACE("random order, seed " + std::to_string(seed));
    SchedulerRig rig(true, 3, seed);
    rig.settings.RandomOrder = true;
    rig.AddTracks(5);
    rig.Missing("t3");
    rig.scheduler.Play();
    // One cycle: each row once, the bad one too, and never drawn again in it.
    const Tokens cycle = rig.Run(5);
    EXPECT_THAT(std::multiset<std::string>(cycle.begin(), cycle.end()),
                ElementsAre("!t3", "t0", "t1", "t2", "t4"));
    EXPECT_EQ(rig.tracks.Row(3).Caption, "");
  }
}

// A removal renumbers the rows: the row that failed is forgotten with the
// markers, so the row that now has its number takes part in the cycle.
TEST(SchedulerFailures, ARemovalForgetsWhichRowFailed) {
  for (std::uint32_t seed = 1; seed <= 10; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    SchedulerRig rig(true, 3, seed);
    rig.settings.RandomOrder = true;
    rig.AddTracks(4);
    rig.Missing("t1");
    rig.scheduler.Play();
    Tokens run;
    for (int tick = 0; tick < 8 && std::find(run.begin(), run.end(), "!t1") == run.end(); ++tick)
      run.push_back(rig.Step());
    ASSERT_NE(std::find(run.begin(), run.end(), "!t1"), run.end());
    // t0 goes: t2 now has row 1, the failed row's number.
    ClearMarkers(rig.tracks);
    rig.tracks.RemoveRows({true, false, false, false});
    rig.scheduler.RowsRemoved(rig.tracks);
    Tokens after = rig.Run(3);
    std::erase(after, "-");
    EXPECT_THAT(std::set<std::string>(after.begin(), after.end()), ::testing::IsSupersetOf({"t2", "t3"}))
        << "the whole list in the cycle after the removal";
  }
}

// A pass in which no track opened is told once; playback goes on, and the
// list is tried again a minute later, so the music comes back by itself when
// its files do. The failures already told are not told again.
TEST(SchedulerFailures, PassInWhichNoTrackOpensIsToldOnceAndTriedAgainEveryMinute) {
  const std::string told = std::string("!") + NoTrackPlayableText;
  for (bool random : {false, true}) {
    SCOPED_TRACE(random ? "random order" : "list order");
    SchedulerRig rig(true, 3, 7);
    rig.AddTracks(3);
    rig.AddAnnouncements(1);
    rig.settings.TracksBetweenBreaks = 1;
    for (int i = 0; i < 3; ++i) rig.Missing("t" + std::to_string(i));
    rig.settings.RandomOrder = random;
    rig.scheduler.Play();
    Tokens run;
    std::vector<std::string> tried;
    for (int tick = 0; tick < 3 + Scheduler::RetryPassTicks + 3; ++tick) {
      rig.engine.ClearCalls();
      run.push_back(rig.Step());
      // Never more than one file tried in a tick.
      EXPECT_LE(std::count_if(rig.engine.calls.begin(), rig.engine.calls.end(),
                              [](const std::string& call) { return call.rfind("Start=", 0) == 0; }),
                1)
          << "tick " << tick;
      tried.insert(tried.end(), rig.engine.calls.begin(), rig.engine.calls.end());
    }
    // Each file once, then the word, then a minute of nothing, then the
    // files again without a word.
    EXPECT_THAT(std::multiset<std::string>(run.begin(), run.begin() + 3), ElementsAre("!t0", "!t1", "!t2"));
    EXPECT_EQ(run[3], told);
    EXPECT_THAT(Tokens(run.begin() + 4, run.end()), ::testing::Each("-"));
    EXPECT_EQ(rig.scheduler.Playing(), 1);
    EXPECT_EQ(tried.size(), 6u) << "the three files, then the three again after the wait";

    // The files come back: the music with them, within the next minute.
    rig.engine.openFailures.clear();
    const Tokens back = rig.Run(Scheduler::RetryPassTicks + 6);
    EXPECT_EQ(std::count_if(back.begin(), back.end(), [](const std::string& t) { return t[0] == 't'; }), 3);
    EXPECT_EQ(std::count(back.begin(), back.end(), "a0"), 3);

    // Gone again: told again, once.
    for (int i = 0; i < 3; ++i) rig.Missing("t" + std::to_string(i));
    const Tokens again = rig.Run(8);
    EXPECT_EQ(std::count(again.begin(), again.end(), told), 1);
    EXPECT_TRUE(rig.scheduler.Stop());
  }
}

// Files that fail for one cause (their folder does not answer) bring one
// report between them, not one each; a file's own failure is still told.
TEST(SchedulerFailures, FailuresOfOneCauseAreReportedOnce) {
  SchedulerRig rig;
  rig.AddTracks(5);
  const std::string share = "La carpeta \"/nas\" no responde";
  for (const char* path : {"t0", "t1", "t3"}) {
    rig.engine.openFailures[path] = share;
    rig.engine.failureCauses[path] = "share /nas";
  }
  rig.engine.openFailures["t2"] = "Recurso no encontrado";
  rig.scheduler.Play();
  EXPECT_THAT(rig.Run(5), ElementsAre("!" + share, "-", "!Recurso no encontrado", "-", "t4"));
}

TEST(SchedulerFailures, TheWaitAfterAFailedPassStartsNothingAndStopEndsIt) {
  SchedulerRig rig;
  rig.AddTracks(1);
  rig.Missing("t0");
  rig.scheduler.Play();
  EXPECT_EQ(rig.Step(), "!t0");
  rig.engine.ClearCalls();
  EXPECT_EQ(rig.Step(), std::string("!") + NoTrackPlayableText);
  EXPECT_THAT(rig.engine.calls, ::testing::IsEmpty());
  EXPECT_EQ(rig.scheduler.Playing(), 1);
  EXPECT_TRUE(rig.scheduler.Stop());
  // Play tries at once, and tells again.
  ASSERT_TRUE(rig.scheduler.Play());
  EXPECT_THAT(rig.Run(2), ElementsAre("!t0", std::string("!") + NoTrackPlayableText));
}

TEST(SchedulerFailures, PassWithOneGoodTrackGoesOn) {
  for (bool random : {false, true}) {
    SCOPED_TRACE(random ? "random order" : "list order");
    for (std::uint32_t seed = 1; seed <= 10; ++seed) {
      SchedulerRig rig(true, 3, seed);
      rig.AddTracks(4);
      for (const char* path : {"t0", "t1", "t3"}) rig.Missing(path);
      rig.settings.RandomOrder = random;
      rig.scheduler.Play();
      const Tokens run = rig.Run(40);
      EXPECT_EQ(rig.scheduler.Playing(), 1);
      EXPECT_EQ(std::count(run.begin(), run.end(), "t2"), 10) << "seed " << seed;
      EXPECT_EQ(std::count(run.begin(), run.end(), std::string("!") + NoTrackPlayableText), 0);
    }
  }
}

// Whatever the settings window reads while the user types, N and M are used
// within 1..999 (the counters hold 16 bits).
TEST(SchedulerSettings, NAndMAreUsedWithinOneTo999) {
  // clang-format off
  const struct {
    const char* name;
    std::int32_t n, m;
    int tracksPerBreak, announcementsPerBreak;
  } cases[] = {
      {"N typed as 70000", 70000, 1, 999, 1},
      {"M typed as 70000", 1, 70000, 1, 999},
      {"both at the top", 999, 999, 999, 999},
      {"both zero", 0, 0, 1, 1},
      {"both negative", -3, -70000, 1, 1},
      {"the extremes", std::numeric_limits<std::int32_t>::max(),
       std::numeric_limits<std::int32_t>::min(), 999, 1},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SchedulerRig rig;
    rig.AddTracks(1);
    rig.AddAnnouncements(1);
    rig.settings.TracksBetweenBreaks = c.n;
    rig.settings.AnnouncementsPerBreak = c.m;
    rig.scheduler.Play();
    const int period = c.tracksPerBreak + c.announcementsPerBreak;
    const Tokens run = rig.Run(2 * period);
    Tokens expected;
    for (int round = 0; round < 2; ++round) {
      expected.insert(expected.end(), c.tracksPerBreak, "t0");
      expected.insert(expected.end(), c.announcementsPerBreak, "a0");
    }
    EXPECT_TRUE(run == expected) << "first break after "
                                 << std::find(run.begin(), run.end(), "a0") - run.begin() << " tracks";
  }
}

TEST(SchedulerEndTicks, AnEndOfAnItemLeftBehindOrWhileStoppedDoesNothing) {
  const struct {
    const char* name;
    int ticks;  // ticks before the end tick comes; the last item still plays
    bool stop;
  } cases[] = {
      {"a track plays, a break due", 1, false},
      {"an announcement plays", 2, false},
      {"stopped", 2, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SchedulerRig rig;
    rig.AddTracks(2);
    rig.AddAnnouncements(2);
    rig.settings.TracksBetweenBreaks = 1;
    rig.scheduler.Play();
    rig.Run(c.ticks - 1);
    rig.Step(false);
    if (c.stop) rig.scheduler.Stop();
    const std::string before = rig.Snapshot();
    rig.engine.ClearCalls();
    EngineEvent end;
    end.kind = EngineEvent::Kind::Ended;
    // Stopped: the end of the item Stop left; playing: of the one before it.
    end.item = rig.engine.current.item - (c.stop ? 0 : 1);
    EXPECT_NO_THROW(rig.scheduler.OnEngineEvent(end));
    EXPECT_THAT(rig.engine.calls, ::testing::IsEmpty());
    EXPECT_EQ(rig.Snapshot(), before);
  }
}

}  // namespace

namespace {

// What comes between the queueing of the next item and its take-over gives
// the programme it gives without hand-overs: a queued item that is no longer
// the right one is left, and the right one starts as an ordinary start.
TEST(SchedulerHandOver, WhatComesBeforeTheSwitchGivesTheSameProgramme) {
  const struct {
    const char* name;
    std::function<void(SchedulerRig&)> act;
  } cases[] = {
      {"a jump", [](SchedulerRig& rig) { rig.scheduler.Jump(3); }},
      {"the next row removed",
       [](SchedulerRig& rig) {
         std::vector<bool> selected(rig.tracks.RowCount(), false);
         selected[rig.scheduler.NextTrack()] = true;
         rig.tracks.RemoveRows(selected);
         rig.scheduler.RowsRemoved(rig.tracks);
       }},
      {"the random box", [](SchedulerRig& rig) { rig.settings.RandomOrder = !rig.settings.RandomOrder; }},
      {"N and M",
       [](SchedulerRig& rig) {
         rig.settings.TracksBetweenBreaks = 1;
         rig.settings.AnnouncementsPerBreak = 3;
       }},
      {"Stop and Play",
       [](SchedulerRig& rig) {
         rig.scheduler.Stop();
         rig.scheduler.Play();
       }},
      {"the announcements emptied",
       [](SchedulerRig& rig) {
         rig.announcements.RemoveRows(std::vector<bool>(rig.announcements.RowCount(), true));
         rig.scheduler.RowsRemoved(rig.announcements);
       }},
  };
  for (const auto& c : cases) {
    for (int at : {1, 2, 3}) {
      SCOPED_TRACE(std::string(c.name) + " after " + std::to_string(at) + " ticks");
      SchedulerRig plain(true, 3, 5);
      SchedulerRig handing(true, 3, 5);
      handing.engine.handOvers = true;
      for (SchedulerRig* rig : {&plain, &handing}) {
        rig->AddTracks(5);
        rig->AddAnnouncements(2);
        for (int i = 0; i < 5; ++i) rig->engine.lengths["t" + std::to_string(i)] = 2000;
        rig->settings.TracksBetweenBreaks = 2;
        ASSERT_TRUE(rig->scheduler.Play());
        rig->Run(at);
        c.act(*rig);
        rig->Run(10);
      }
      EXPECT_THAT(handing.history, ElementsAreArray(plain.history));
    }
  }
}

// The items played, in order: those started, and those that took over.
std::vector<std::string> PlayedItems(const SchedulerRig& rig) {
  std::vector<std::string> paths;
  for (const std::string& call : rig.engine.calls)
    if (call.rfind("Start=", 0) == 0 || call.rfind("TakeOver=", 0) == 0)
      paths.push_back(call.substr(call.find('=') + 1));
  return paths;
}

// Plays until `items` have played, each item for which `isShort` holds
// ending at once, before the events of its start are delivered.
void PlayShortItems(SchedulerRig& rig, std::size_t items,
                    const std::function<bool(const std::string&)>& isShort) {
  for (int step = 0; step < 60 && PlayedItems(rig).size() < items; ++step) {
    rig.engine.End();
    if (isShort(rig.engine.current.path)) rig.engine.End();
    rig.Call(nullptr);
    if (!rig.engine.playing) rig.Step(false);
  }
}

// The same first `items` in the same order, and with `allHandedOver` all but
// the first taken over.
void ExpectTheSameItems(const SchedulerRig& plain, const SchedulerRig& handing, std::size_t items,
                        bool allHandedOver) {
  std::vector<std::string> expected = PlayedItems(plain);
  ASSERT_GE(expected.size(), items);
  expected.resize(items);
  std::vector<std::string> got = PlayedItems(handing);
  got.resize(std::min(got.size(), items));
  EXPECT_THAT(got, ElementsAreArray(expected));
  if (!allHandedOver) return;
  EXPECT_EQ(std::count_if(handing.engine.calls.begin(), handing.engine.calls.end(),
                          [](const std::string& call) { return call.rfind("Start=", 0) == 0; }),
            1)
      << "an item after a short one started anew instead of taking over";
}

// An announcement is queued with the item after it: one so short that it
// ends before its own Started has reached the scheduler (playback has read
// it through at its start) still hands over, and the programme, its markers
// and counters are those of ordinary starts.
TEST(SchedulerHandOver, AShortAnnouncementIsQueuedWithTheItemAfterIt) {
  for (int perBreak : {1, 2}) {
    SCOPED_TRACE("M = " + std::to_string(perBreak));
    SchedulerRig plain;
    SchedulerRig handing;
    handing.engine.handOvers = true;
    for (SchedulerRig* rig : {&plain, &handing}) {
      rig->AddTracks(3);
      rig->AddAnnouncements(3);
      rig->settings.TracksBetweenBreaks = 1;
      rig->settings.AnnouncementsPerBreak = perBreak;
      ASSERT_TRUE(rig->scheduler.Play());
      rig->Step(false);  // t0 starts
    }
    // At the track's start the break's first announcement is queued, and
    // the item after it behind it.
    EXPECT_THAT(handing.engine.queuedPaths, ElementsAre("a0"));
    EXPECT_THAT(handing.engine.queuedAfterPaths, ElementsAre(perBreak == 1 ? "t1" : "a1"));
    // Each announcement ends at once, before the events of its start are
    // delivered: the item after it takes over all the same.
    constexpr std::size_t items = 9;
    for (SchedulerRig* rig : {&plain, &handing})
      PlayShortItems(*rig, items, [](const std::string& path) { return path[0] == 'a'; });
    // The same items in the same order, all but the first handed over.
    ExpectTheSameItems(plain, handing, items, true);
  }
}

// A track is queued with the item after it when that item is known before
// the track starts: the break's first announcement, or in list order the
// next row. So a track so short that it ends before its own Started has
// reached the scheduler still hands over, and the programme is that of
// ordinary starts. In random order the next track is drawn at the track's
// start, so only a break is queued that early; the programme stays the same.
TEST(SchedulerHandOver, AShortTrackIsQueuedWithTheItemAfterItWhenThatItemIsKnown) {
  struct Case {
    int tracksBetweenBreaks;
    int perBreak;
    bool random;
  };
  for (const Case c : {Case{3, 1, false}, Case{1, 2, false}, Case{2, 1, false}, Case{2, 1, true}}) {
    SCOPED_TRACE("N = " + std::to_string(c.tracksBetweenBreaks) + ", M = " + std::to_string(c.perBreak) +
                 (c.random ? ", random" : ", list order"));
    SchedulerRig plain;
    SchedulerRig handing;
    handing.engine.handOvers = true;
    constexpr std::size_t items = 14;
    for (SchedulerRig* rig : {&plain, &handing}) {
      rig->AddTracks(4);
      rig->AddAnnouncements(3);
      rig->settings.TracksBetweenBreaks = c.tracksBetweenBreaks;
      rig->settings.AnnouncementsPerBreak = c.perBreak;
      rig->settings.RandomOrder = c.random;
      ASSERT_TRUE(rig->scheduler.Play());
      rig->Step(false);  // t0 starts
      // Every item after the first ends at once.
      PlayShortItems(*rig, items, [](const std::string&) { return true; });
    }
    ExpectTheSameItems(plain, handing, items, !c.random);
  }
}

// A queued item whose file does not open is dropped at the switch: the end is
// an ordinary one, and the next start reports the failure as it always has.
TEST(SchedulerHandOver, AQueuedItemThatDoesNotOpenFallsBackToAnOrdinaryStart) {
  SchedulerRig rig;
  rig.engine.handOvers = true;
  rig.AddTracks(3);
  rig.Missing("t1");
  rig.scheduler.Play();
  EXPECT_THAT(rig.Run(4), ElementsAre("t0", "!t1", "t2", "t0"));
  EXPECT_THAT(rig.engine.queuedPaths, ElementsAre("t1", "t0", "t1"));
  EXPECT_EQ(std::count(rig.engine.calls.begin(), rig.engine.calls.end(), "TakeOver=t0"), 1);
}

}  // namespace
