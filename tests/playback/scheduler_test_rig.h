// A scheduler on fakes, and a driver that runs it tick by tick and writes down
// what each tick did as a short token, so a test compares whole programmes.
//
// Tokens: the path started in the tick ("t1"), a resume with its position
// ("t0@3000"), an interruption ("cut"), a reported failure ("!" and the
// error's text), joined by blanks; "-" for a tick that did none of these.
#pragma once

#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "display/core/now_playing.h"
#include "lists/core/markers.h"
#include "playback/core/scheduler.h"
#include "tests/support/fake_media_engine.h"
#include "tests/support/scheduler_test_access.h"
#include "tests/support/strip_position.h"

class CountingStrip : public StripSurface {
 public:
  int fills = 0;
  void FillStrip() override { ++fills; }
};

// Schedules for the rig's clock, which begins on Monday 5 July 2027 at
// 09:59:59.
namespace rig_schedules {
// The campaign ended on Sunday 4 July.
inline AnnouncementSchedule EndedYesterday() {
  AnnouncementSchedule s;
  s.To = CalendarDate{2027, 7, 4};
  return s;
}
inline AnnouncementSchedule TuesdaysOnly() {
  AnnouncementSchedule s;
  s.Weekdays = WeekdayBit(1);
  return s;
}
// 10:00-11:00 every day.
inline AnnouncementSchedule FromTen() {
  AnnouncementSchedule s;
  s.Ranges = {{10 * 60, 11 * 60}};
  return s;
}
}  // namespace rig_schedules

class SchedulerRig {
 public:
  explicit SchedulerRig(bool configLoaded = true, std::int32_t interruptTicks = 3, std::uint32_t seed = 1)
      : generator(seed),
        scheduler(
            tracks, announcements, engine, settings, nowPlaying,
            [this](std::uint32_t n) {
              return std::uniform_int_distribution<std::uint32_t>(0, n - 1)(generator);
            },
            interruptTicks) {
    settings.ConfigLoaded = configLoaded ? 1 : 0;
    engine.SetEventHandler([this](const EngineEvent& event) { delivered.push_back(event); });
    scheduler.SetSpotSchedules(&schedules, [this] { return Now(); });
  }

  // The machine's local time: `start`, and a second more for every second of
  // play that has passed (within a day and its month).
  LocalTime Now() const {
    LocalTime now = start;
    const int seconds = start.Minute * 60 + start.Second + elapsed;
    const int days = seconds / (24 * 60 * 60);
    now.Date.Day += days;
    now.Weekday = (now.Weekday + days) % 7;
    now.Minute = seconds % (24 * 60 * 60) / 60;
    now.Second = seconds % 60;
    return now;
  }

  // Rows named prefix0, prefix1, ... with empty Captions.
  static void AddRows(PlayList& list, const std::string& prefix, int count, int first = 0) {
    for (int i = first; i < first + count; ++i) {
      ListEntry row;
      row.SubItems[0] = prefix + std::to_string(i);
      list.Append(row);
    }
  }
  void AddTracks(int count, int first = 0) { AddRows(tracks, "t", count, first); }
  void AddAnnouncements(int count) { AddRows(announcements, "a", count); }
  void Missing(const std::string& path) { engine.openFailures[path] = path; }
  // Announcement `index` gets `schedule`.
  void Schedule(const std::vector<std::pair<int, AnnouncementSchedule>>& schedule) {
    for (const auto& [index, when] : schedule) schedules.Set("a" + std::to_string(index), when);
  }

  // One periodic tick. With `advance`, a second of play passes afterwards:
  // the position moves on and a file ends when it reaches its length.
  std::string Step(bool advance = true) {
    const std::string token = Call(&Scheduler::Tick);
    if (advance) Advance();
    return token;
  }

  // Delivers the events the engine owes, runs one of the scheduler's ticks
  // (none: only the events), delivers what the engine owes then, and returns
  // the token of it all; a token other than "-" goes into `history` with the
  // play state after it. With `endTicks` every Ended is followed by the
  // scheduler's end tick.
  std::string Call(void (Scheduler::*tick)()) {
    if (!tick) return Do(nullptr);
    return Do([this, tick] { (scheduler.*tick)(); });
  }
  // The same around any call on the scheduler (none: only the events).
  std::string Do(const std::function<void()>& call) {
    const std::size_t first = engine.calls.size();
    std::vector<std::string> events;
    const auto attempt = [&events](const auto& run) {
      try {
        run();
      } catch (const std::exception& e) {
        events.push_back(std::string("!") + e.what());
      }
    };
    const auto deliver = [&] {
      for (int i = 0; i < 1000 && engine.DeliverOne(); ++i) {
        while (!delivered.empty()) {
          const EngineEvent event = delivered.front();
          delivered.erase(delivered.begin());
          if (event.kind == EngineEvent::Kind::Started && event.item == engine.current.item &&
              event.item == SchedulerTestAccess::StartAwaited(scheduler))
            events.push_back(
                engine.current.path +
                (engine.current.seek ? "@" + std::to_string(engine.current.fromMilliseconds) : ""));
          attempt([&] { scheduler.OnEngineEvent(event); });
          if (event.kind == EngineEvent::Kind::Ended && endTicks) attempt([&] { scheduler.OnItemEnded(); });
        }
      }
    };
    deliver();
    if (call) attempt(call);
    deliver();
    bool positionRead = false;
    for (std::size_t i = first; i < engine.calls.size(); ++i) {
      const std::string& call = engine.calls[i];
      if (call == "Position") positionRead = true;
      if (call == "Stop" && positionRead) events.push_back("cut");
    }
    if (events.empty()) return "-";
    std::string token = events[0];
    for (std::size_t i = 1; i < events.size(); ++i) token += " " + events[i];
    history.push_back(token + " | " + Snapshot());
    return token;
  }

  // A second of play. Without `endTicks` a file that reaches its length ends
  // and the rest of the second is silence until the next tick; with it, the
  // engine says so at once, the scheduler starts the next item and what it
  // started plays on within the same second.
  void Advance() {
    ++elapsed;
    if (!endTicks) {
      if (!engine.playing) return;
      engine.position += 1000;
      if (engine.position >= LengthOf(engine.openedPath)) engine.End();
      return;
    }
    std::int32_t left = 1000;
    for (int ended = 0; left > 0 && engine.playing && ended < 1000; ++ended) {
      const std::int32_t rest = LengthOf(engine.openedPath) - engine.position;
      if (rest > left) {
        engine.position += left;
        return;
      }
      engine.position += rest > 0 ? rest : 0;
      left -= rest > 0 ? rest : 0;
      engine.End();
      Call(nullptr);
    }
  }

  std::int32_t LengthOf(const std::string& path) const { return engine.LengthOf(path); }

  // The play state that the scheduler's rules decide, as one line.
  std::string Snapshot() const {
    std::string out = "playing " + std::to_string(scheduler.Playing()) + " break " +
                      std::to_string(scheduler.InBreak()) + " next " + std::to_string(scheduler.NextTrack()) +
                      "/" + std::to_string(scheduler.NextAnnouncement()) + " counts " +
                      std::to_string(scheduler.TracksSinceBreak()) + "/" +
                      std::to_string(scheduler.AnnouncementsInBreak()) + " cycle " +
                      std::to_string(scheduler.CycleDone()) + " shown " +
                      std::to_string(scheduler.ShownTrackRow()) + "/" +
                      std::to_string(scheduler.ShownAnnouncementRow()) + " resume " + scheduler.ResumePath() +
                      "@" + std::to_string(scheduler.ResumePosition()) + " captions";
    for (const PlayList* list : {&tracks, &announcements}) {
      out += " [";
      for (const ListEntry& row : list->Rows()) out += row.Caption + ",";
      out += "]";
    }
    return out;
  }

  std::vector<std::string> Run(int ticks) {
    std::vector<std::string> tokens;
    for (int i = 0; i < ticks; ++i) tokens.push_back(Step());
    return tokens;
  }

  // The strip's display ticks move the text to `x` (0 to 211), as they do
  // while a narrow text plays.
  bool MoveStripTo(std::int32_t x) { return MoveStrip(nowPlaying, 0, x, +1); }

  std::vector<std::string> Captions(const PlayList& list) const {
    std::vector<std::string> out;
    for (const ListEntry& row : list.Rows()) out.push_back(row.Caption);
    return out;
  }

  PlayList tracks;
  PlayList announcements;
  FakeMediaEngine engine;
  // What the engine handed on, before the scheduler has it.
  std::vector<EngineEvent> delivered;
  // No break before a test asks for one.
  ScheduleSettings settings{.TracksBetweenBreaks = 1000};
  CountingStrip strip;
  NowPlaying nowPlaying{strip};
  std::mt19937 generator;
  Scheduler scheduler;
  // Every item end runs the scheduler's end tick at once.
  bool endTicks = false;
  // The announcements' schedules (none: every spot airs) and the clock they
  // are read at: Monday 5 July 2027, 09:59:59 at Play, unless a test sets it.
  SpotSchedules schedules;
  LocalTime start{{2027, 7, 5}, 0, 9 * 60 + 59, 59};
  int elapsed = 0;
  // What each tick that did something did, with the state after it.
  std::vector<std::string> history;
};
