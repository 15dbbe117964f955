// What the scheduler hands to the proof-of-play log: every start, every failed
// start (each time, also the ones that are no longer reported), the resume of
// an interrupted track, Stop and the jump with the item that was sounding.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "playback/core/play_event.h"
#include "playback/core/start_failures.h"
#include "tests/playback/scheduler_test_rig.h"

namespace {

using ::testing::ElementsAre;

// Each event as "result list path #row", the device's text after ": "; Stop
// and the jump without the row, which names nothing to look at again.
class RecordingSink : public PlayLogSink {
 public:
  void Record(const PlayEvent& event) noexcept override {
    static const char* const results[] = {"emitido", "no se pudo abrir", "parado", "salto", "interrumpido"};
    static const char* const lists[] = {"-", "tema", "locucion"};
    std::string line =
        std::string(results[static_cast<int>(event.result)]) + " " + lists[static_cast<int>(event.list)];
    if (!event.path.empty()) line += " " + event.path;
    const bool start = event.result == PlayEventResult::Played || event.result == PlayEventResult::OpenFailed;
    if (start) line += " #" + std::to_string(event.row);
    if (!event.error.empty()) line += ": " + event.error;
    lines.push_back(line);
    events.push_back(event);
  }
  std::vector<std::string> lines;
  std::vector<PlayEvent> events;
};

class SchedulerLogTest : public ::testing::Test {
 protected:
  void Use(SchedulerRig& rig) { rig.scheduler.SetLogSink(&sink); }
  RecordingSink sink;
};

TEST_F(SchedulerLogTest, AProgrammeWithABreakFailuresAJumpAndAStop) {
  SchedulerRig rig;
  Use(rig);
  rig.AddTracks(3);
  rig.AddAnnouncements(2);
  rig.Missing("t1");
  rig.Missing("a0");
  rig.engine.lengths["t2"] = 5000;
  rig.settings.TracksBetweenBreaks = 2;
  rig.settings.AnnouncementsPerBreak = 1;
  ASSERT_TRUE(rig.scheduler.Play());
  EXPECT_TRUE(sink.lines.empty()) << "Play itself starts nothing";

  EXPECT_THAT(rig.Run(7), ElementsAre("t0", "!t1", "t2", "-", "-", "-", "-"));
  EXPECT_THAT(rig.Run(4), ElementsAre("!a0", "a1", "t0", "-"));
  // The second round of t1 passes silently, yet its failed start is logged.
  EXPECT_THAT(rig.Run(1), ElementsAre("t2"));
  rig.scheduler.Jump(0);
  EXPECT_EQ(rig.Step(false), "t0");
  ASSERT_TRUE(rig.scheduler.Stop());
  EXPECT_FALSE(rig.scheduler.Stop());

  EXPECT_THAT(sink.lines,
              ElementsAre("emitido tema t0 #0", "no se pudo abrir tema t1 #1: t1", "emitido tema t2 #2",
                          "no se pudo abrir locucion a0 #0: a0", "emitido locucion a1 #1",
                          "emitido tema t0 #0", "no se pudo abrir tema t1 #1: t1", "emitido tema t2 #2",
                          "salto tema t2", "emitido tema t0 #0", "parado tema t0"));
}

TEST_F(SchedulerLogTest, StopOrJumpWithNothingSoundingNamesNoItem) {
  SchedulerRig rig;
  Use(rig);
  rig.AddTracks(1);
  rig.scheduler.Play();
  rig.scheduler.Stop();   // before the first tick
  rig.scheduler.Jump(0);  // stopped: no jump
  rig.scheduler.Play();
  rig.Missing("t0");
  EXPECT_EQ(rig.Step(), "!t0");
  try {
    rig.scheduler.Jump(0);  // nothing open: the device fails, the jump is logged
  } catch (const MediaError&) {
  }
  // The pass in which no track opened goes on waiting; Stop names no item.
  EXPECT_EQ(rig.Step(), std::string("!") + NoTrackPlayableText);
  rig.scheduler.Stop();
  EXPECT_THAT(sink.lines, ElementsAre("parado -", "no se pudo abrir tema t0 #0: t0", "salto -", "parado -"));
  for (const PlayEvent& e : sink.events) {
    if (e.result == PlayEventResult::Stopped || e.result == PlayEventResult::Jumped) {
      EXPECT_TRUE(e.path.empty() && e.title.empty() && e.artist.empty() && e.error.empty());
    }
  }
}

TEST_F(SchedulerLogTest, WithoutSettingsTheResumeIsATrackStart) {
  SchedulerRig rig(false, 3);
  Use(rig);
  rig.AddTracks(1);
  rig.AddAnnouncements(1);
  rig.engine.lengths["t0"] = 20000;
  rig.scheduler.Play();
  EXPECT_THAT(rig.Run(6), ElementsAre("t0", "-", "-", "cut", "a0", "t0@3000"));
  EXPECT_THAT(sink.lines, ElementsAre("emitido tema t0 #0", "emitido locucion a0 #0", "emitido tema t0 #0"));

  // A track that cannot be opened again after the break: a failed start of its row.
  sink.lines.clear();
  EXPECT_THAT(rig.Run(3), ElementsAre("-", "-", "cut"));
  rig.Missing("t0");
  EXPECT_THAT(rig.Run(2), ElementsAre("a0", "!t0"));
  EXPECT_THAT(sink.lines, ElementsAre("emitido locucion a0 #0", "no se pudo abrir tema t0 #0: t0"));
}

TEST_F(SchedulerLogTest, ATrackCarriesTheTitleAndArtistOfItsTagAndStopKeepsThem) {
  const auto path = std::filesystem::temp_directory_path() / "scheduler_log_test_tagged.mp3";
  std::string trailer(128, '\0');
  trailer.replace(0, 3, "TAG");
  trailer.replace(3, 5, "Sole\xE1");
  trailer.replace(33, 4, "Nina");
  {
    std::ofstream out(path, std::ios::binary);
    out << std::string(300, 'x') << trailer;
  }
  SchedulerRig rig;
  Use(rig);
  ListEntry row;
  row.SubItems[0] = path.string();
  rig.tracks.Append(row);
  rig.AddAnnouncements(1);
  rig.settings.TracksBetweenBreaks = 1;
  rig.engine.lengths[path.string()] = 5000;
  rig.scheduler.Play();
  rig.Step();
  rig.scheduler.Stop();
  ASSERT_EQ(sink.events.size(), 2u);
  for (const PlayEvent& e : sink.events) {
    EXPECT_EQ(e.list, PlayEventList::Track);
    EXPECT_EQ(e.path, path.string());
    EXPECT_EQ(e.title, "Sole\xE1");
    EXPECT_EQ(e.artist, "Nina");
  }
  EXPECT_EQ(sink.events[1].result, PlayEventResult::Stopped);

  // An announcement has no title or artist, whatever the last track's tag.
  sink.events.clear();
  rig.engine.lengths[path.string()] = 1000;
  rig.scheduler.Play();
  rig.Run(2);
  ASSERT_EQ(sink.events.size(), 2u);
  EXPECT_EQ(sink.events[1].list, PlayEventList::Announcement);
  EXPECT_TRUE(sink.events[1].title.empty() && sink.events[1].artist.empty());
  std::filesystem::remove(path);
}

}  // namespace
