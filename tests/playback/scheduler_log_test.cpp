// What the scheduler hands to the proof-of-play log: every start, every failed
// start (each time, also the ones that are no longer reported), the resume of
// an interrupted track, Stop and the jump with the item that was sounding.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>

#include "playback/core/play_event.h"
#include "playback/core/play_log_file.h"
#include "playback/core/start_failures.h"
#include "tests/playback/scheduler_test_rig.h"

namespace {

using ::testing::ElementsAre;

// Each event as "result list path #row", the device's text after ": ", and
// on an end line the seconds heard and how it ended ("=5s completo"); Stop
// and the jump without the row, which names nothing to look at again.
class RecordingSink : public PlayLogSink {
 public:
  void Record(const PlayEvent& event) noexcept override {
    static const char* const results[] = {
        "emitido",  "sin salida", "no se pudo abrir", "fin",   "parado",       "salto",
        "cierre",   "pausa",      "salida perdida",   "error", "interrumpido", "fuera de horario",
        "inmediata"};
    static const char* const lists[] = {"-", "tema", "locucion"};
    static const char* const ends[] = {"", "completo", "interrumpido"};
    std::string line =
        std::string(results[static_cast<int>(event.result)]) + " " + lists[static_cast<int>(event.list)];
    if (!event.path.empty()) line += " " + event.path;
    const bool start = event.result == PlayEventResult::Played || event.result == PlayEventResult::Silent ||
                       event.result == PlayEventResult::OpenFailed;
    if (start) line += " #" + std::to_string(event.row);
    if (!event.error.empty()) line += ": " + event.error;
    if (event.end != PlayEnd::None)
      line += " =" + std::to_string(event.seconds) + "s " + ends[static_cast<int>(event.end)];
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

  EXPECT_THAT(
      sink.lines,
      ElementsAre("emitido tema t0 #0", "fin tema t0 =1s completo", "no se pudo abrir tema t1 #1: t1",
                  "emitido tema t2 #2", "fin tema t2 =5s completo", "no se pudo abrir locucion a0 #0: a0",
                  "emitido locucion a1 #1", "fin locucion a1 =1s completo", "emitido tema t0 #0",
                  "fin tema t0 =1s completo", "no se pudo abrir tema t1 #1: t1", "emitido tema t2 #2",
                  "salto tema t2 =1s interrumpido", "emitido tema t0 #0", "parado tema t0 =0s interrumpido"));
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
  EXPECT_THAT(sink.lines,
              ElementsAre("emitido tema t0 #0", "pausa tema t0 =3s interrumpido", "emitido locucion a0 #0",
                          "fin locucion a0 =1s completo", "emitido tema t0 #0"));

  // A track that cannot be opened again after the break: a failed start of its row.
  sink.lines.clear();
  EXPECT_THAT(rig.Run(3), ElementsAre("-", "-", "cut"));
  rig.Missing("t0");
  EXPECT_THAT(rig.Run(2), ElementsAre("a0", "!t0"));
  EXPECT_THAT(sink.lines, ElementsAre("pausa tema t0 =3s interrumpido", "emitido locucion a0 #0",
                                      "fin locucion a0 =1s completo", "no se pudo abrir tema t0 #0: t0"));
}

// A spot out of turn has its usual lines between the cut track's end and
// its resume, in both modes; a lone spot while stopped has its two lines,
// also when REPRODUCIR comes while it plays.
TEST_F(SchedulerLogTest, ASpotOutOfTurnHasItsLinesAndTheTrackItCutSaysWhy) {
  for (const bool configLoaded : {true, false}) {
    SCOPED_TRACE(configLoaded ? "with settings" : "without settings");
    sink.lines.clear();
    SchedulerRig rig(configLoaded, 10);
    Use(rig);
    rig.AddTracks(1);
    rig.AddAnnouncements(2);
    rig.engine.lengths["t0"] = 20000;
    rig.engine.lengths["a1"] = 2000;
    rig.scheduler.Play();
    EXPECT_THAT(rig.Run(3), ElementsAre("t0", "-", "-"));
    EXPECT_EQ(rig.Do([&] { rig.scheduler.AirNow(1); }), "a1 cut");
    EXPECT_THAT(rig.Run(3), ElementsAre("-", "-", "t0@3000"));
    EXPECT_THAT(sink.lines,
                ElementsAre("emitido tema t0 #0", "inmediata tema t0 =3s interrumpido",
                            "emitido locucion a1 #1", "fin locucion a1 =2s completo", "emitido tema t0 #0"));
  }

  sink.lines.clear();
  SchedulerRig rig;
  Use(rig);
  rig.AddTracks(1);
  rig.AddAnnouncements(1);
  rig.engine.lengths["a0"] = 3000;
  EXPECT_EQ(rig.Do([&] { rig.scheduler.AirNow(0); }), "a0");
  rig.Advance();
  ASSERT_TRUE(rig.scheduler.Play());
  EXPECT_THAT(rig.Run(3), ElementsAre("-", "-", "t0"));
  EXPECT_THAT(sink.lines,
              ElementsAre("emitido locucion a0 #0", "fin locucion a0 =3s completo", "emitido tema t0 #0"));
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
  ASSERT_EQ(sink.events.size(), 3u);  // the track, its end, the announcement
  EXPECT_EQ(sink.events[2].list, PlayEventList::Announcement);
  EXPECT_TRUE(sink.events[2].title.empty() && sink.events[2].artist.empty());
  std::filesystem::remove(path);
}

// Every item that started has one end line, with the seconds heard: one
// announcement of 5 s plays for 2 s, then ends in each of the ways an item
// can end.
TEST_F(SchedulerLogTest, EachWayAnItemEndsHasItsEndLine) {
  // clang-format off
  const struct {
    const char* what;
    std::function<void(SchedulerRig&)> end;
    const char* line;
  } cases[] = {
      {"its end", [](SchedulerRig& r) { r.engine.position = 5000; r.engine.End(); r.Call(nullptr); },
       "fin locucion a0 =5s completo"},
      {"Stop", [](SchedulerRig& r) { r.scheduler.Stop(); }, "parado locucion a0 =2s interrumpido"},
      {"the shop's closing", [](SchedulerRig& r) { r.scheduler.Stop(PlayEventResult::OutOfHours); },
       "fuera de horario locucion a0 =2s interrumpido"},
      {"the close", [](SchedulerRig& r) { r.scheduler.Close(); }, "cierre locucion a0 =2s interrumpido"},
      {"a jump", [](SchedulerRig& r) { r.scheduler.Jump(0); }, "salto locucion a0 =2s interrumpido"},
      {"a lost output", [](SchedulerRig& r) { r.engine.End("Conexión finalizada", "output"); r.Call(nullptr); },
       "salida perdida locucion a0: Conexión finalizada =2s interrumpido"},
      {"an error while it plays", [](SchedulerRig& r) { r.engine.End("Error interno", ""); r.Call(nullptr); },
       "error locucion a0: Error interno =2s interrumpido"},
      {"a stalled file", [](SchedulerRig& r) { r.engine.Stall("El archivo ha dejado de responder: a0"); r.Call(nullptr); },
       "interrumpido locucion a0: El archivo ha dejado de responder: a0 =2s interrumpido"},
  };
  // clang-format on
  for (const auto& c : cases) {
    SchedulerRig rig;
    Use(rig);
    sink.lines.clear();
    rig.AddTracks(1);
    rig.AddAnnouncements(1);
    rig.engine.lengths["a0"] = 5000;
    rig.engine.lengths["t0"] = 1000;
    rig.settings.TracksBetweenBreaks = 1;
    rig.settings.AnnouncementsPerBreak = 1;
    ASSERT_TRUE(rig.scheduler.Play());
    ASSERT_EQ(rig.Step(), "t0") << c.what;
    ASSERT_EQ(rig.Step(false), "a0") << c.what;
    rig.engine.position = 2400;
    c.end(rig);
    ASSERT_GE(sink.lines.size(), 4u) << c.what;
    EXPECT_EQ(sink.lines[1], "fin tema t0 =1s completo") << c.what;
    EXPECT_EQ(sink.lines[3], c.line) << c.what;
    // Told once: a Stop afterwards names no item.
    sink.lines.clear();
    rig.scheduler.Stop();
    for (const std::string& line : sink.lines) EXPECT_EQ(line, "parado -") << c.what;
  }
}

// A hand-over ends the item before in full; a start into no output is never
// "emitido" and its end is heard for no second, whatever ended it; a resume
// An item whose output stopped taking its sound is logged as the output's
// loss, whether its file hung or the output did, and told once per cause.
TEST_F(SchedulerLogTest, AStallIsLoggedAsTheFilesOrTheOutputsAsTheEngineTellsIt) {
  struct Case {
    const char* cause;
    const char* end;
  };
  const Case cases[] = {
      {"share /nas", "interrumpido tema t0: El archivo ha dejado de responder: t0 =1s interrumpido"},
      {"output", "salida perdida tema t0: La salida de sonido no responde =1s interrumpido"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cause);
    sink.lines.clear();
    SchedulerRig rig;
    Use(rig);
    rig.AddTracks(2);
    rig.engine.lengths = {{"t0", 5000}, {"t1", 5000}};
    rig.scheduler.Play();
    EXPECT_EQ(rig.Step(), "t0");
    rig.engine.position = 1000;
    const std::string text = std::string(c.cause) == "output" ? "La salida de sonido no responde"
                                                              : "El archivo ha dejado de responder: t0";
    rig.engine.Stall(text, c.cause);
    EXPECT_EQ(rig.Call(nullptr), "!" + text);
    ASSERT_GE(sink.lines.size(), 2u);
    EXPECT_EQ(sink.lines[1], c.end);
    EXPECT_EQ(rig.Step(), "t1");
  }
}

// counts the seconds from where it resumed.
TEST_F(SchedulerLogTest, HandOversSilentItemsAndResumes) {
  {
    SchedulerRig rig;
    Use(rig);
    rig.engine.handOvers = true;
    rig.endTicks = true;
    rig.AddTracks(2);
    rig.engine.lengths["t0"] = 1500;
    rig.engine.silent["t1"] = true;
    rig.scheduler.Play();
    rig.Run(4);
    ASSERT_GE(sink.lines.size(), 4u);
    EXPECT_THAT(std::vector<std::string>(sink.lines.begin(), sink.lines.begin() + 4),
                ElementsAre("emitido tema t0 #0", "fin tema t0 =2s completo", "sin salida tema t1 #1",
                            "salida perdida tema t1 =0s interrumpido"));
    EXPECT_EQ(rig.engine.calls[0], "Start=t0");
    EXPECT_THAT(rig.engine.calls, ::testing::Contains("TakeOver=t1"));
    rig.engine.silent.clear();
    rig.engine.silent["t0"] = true;
    rig.scheduler.Stop();
    sink.lines.clear();
    rig.scheduler.Play();
    rig.Step(false);
    rig.engine.position = 1000;
    rig.scheduler.Stop();
    EXPECT_THAT(sink.lines, ElementsAre("sin salida tema t0 #0", "parado tema t0 =0s interrumpido"));
  }
  sink.lines.clear();
  {
    SchedulerRig rig(false, 3);
    Use(rig);
    rig.AddTracks(1);
    rig.AddAnnouncements(1);
    rig.engine.lengths["t0"] = 5000;
    rig.scheduler.Play();
    EXPECT_THAT(rig.Run(7), ElementsAre("t0", "-", "-", "cut", "a0", "t0@3000", "-"));
    rig.Call(nullptr);  // the end it owes
    EXPECT_THAT(sink.lines, ElementsAre("emitido tema t0 #0", "pausa tema t0 =3s interrumpido",
                                        "emitido locucion a0 #0", "fin locucion a0 =1s completo",
                                        "emitido tema t0 #0", "fin tema t0 =2s completo"));
  }
}

// A row whose path is longer than the system takes (a damaged list file can
// hold megabytes of one) fails in the tick that starts it, without the
// engine, and is logged once a pass with its path cut to a readable head and
// tail: the log grows by one short line a pass, whatever the path. A path of
// 4,095 bytes, which the system takes, plays as any other.
TEST_F(SchedulerLogTest, APathTooLongForTheSystemFailsAtOnceAndIsLoggedOnceAPassCut) {
  const std::string huge = "/m/" + std::string(10 * 1024 * 1024, 'x') + ".mp3";
  const std::string longest = "/m/" + std::string(4095 - 7, 'y') + ".mp3";
  ASSERT_EQ(longest.size(), 4095u);
  std::tm when{};
  when.tm_year = 125;
  when.tm_mday = 4;
  const std::string said =
      "La ruta del archivo es más larga de lo que admite el sistema (10485767 bytes, como mucho 4095): ";
  // The log's lines of the events so far naming `path`, each checked short
  // and cut.
  const auto logged = [&](const std::string& path) {
    int lines = 0;
    for (const PlayEvent& e : sink.events) {
      if (e.path != path) continue;
      ++lines;
      const std::string line = PlayLogLine(when, e);
      EXPECT_LT(line.size(), 1000u);
      const std::string cut = line.substr(line.find(";tema;") + 6);
      EXPECT_EQ(cut.rfind("/m/xxxx", 0), 0u) << cut.substr(0, 300);
      EXPECT_NE(cut.find("xx\xE2\x80\xA6xx"), std::string::npos) << cut.substr(0, 300);
      EXPECT_NE(cut.find("xxxx.mp3;"), std::string::npos) << cut.substr(0, 300);
      EXPECT_NE(cut.find(said), std::string::npos) << cut.substr(0, 600);
    }
    return lines;
  };
  const auto handedTheEngine = [](const SchedulerRig& rig, const std::string& path) {
    for (const std::string& call : rig.engine.calls)
      if (call.find(path.substr(0, 5000)) != std::string::npos) return true;
    for (const std::string& queued : rig.engine.queuedPaths)
      if (queued == path) return true;
    return false;
  };
  {
    SchedulerRig rig;
    Use(rig);
    rig.engine.handOvers = true;
    rig.endTicks = true;
    for (const std::string& path : {huge, longest}) {
      ListEntry row;
      row.SubItems[0] = path;
      rig.tracks.Append(row);
    }
    rig.engine.lengths[longest] = 3000;
    ASSERT_TRUE(rig.scheduler.Play());
    const std::vector<std::string> tokens = rig.Run(60);
    ASSERT_EQ(tokens[0].rfind("!" + said + "/m/xxxx", 0), 0u) << tokens[0].substr(0, 300);
    EXPECT_LT(tokens[0].size(), 400u) << "the box's text quotes only a readable part";
    EXPECT_EQ(tokens[1], longest) << "the next row in the next tick";
    EXPECT_FALSE(handedTheEngine(rig, huge));
    EXPECT_TRUE(handedTheEngine(rig, longest));
    int passes = 0;
    for (const std::string& line : sink.lines) passes += line.rfind("emitido tema " + longest, 0) == 0;
    EXPECT_GE(passes, 10);
    EXPECT_EQ(logged(huge), passes) << "one line a pass";
  }
  sink.events.clear();
  sink.lines.clear();
  {
    // Alone in the list: the pass fails, and the list is tried again every minute.
    SchedulerRig rig;
    Use(rig);
    ListEntry row;
    row.SubItems[0] = huge;
    rig.tracks.Append(row);
    ASSERT_TRUE(rig.scheduler.Play());
    rig.Run(3 * 60);
    EXPECT_FALSE(handedTheEngine(rig, huge));
    const int lines = logged(huge);
    EXPECT_GE(lines, 2);
    EXPECT_LE(lines, 4) << "one line a minute";
  }
}

}  // namespace
