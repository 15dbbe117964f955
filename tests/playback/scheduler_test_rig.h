// A scheduler on fakes, and a driver that runs it tick by tick and writes down
// what each tick did as a short token, so a test compares whole programmes.
//
// Tokens: the path started in the tick ("t1"), a resume with its position
// ("t0@3000"), an interruption ("cut"), a reported failure ("!" and the
// error's text), joined by blanks; "-" for a tick that did none of these.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "display/core/now_playing.h"
#include "playback/core/markers.h"
#include "playback/core/scheduler.h"
#include "tests/support/fake_media_device.h"
#include "tests/support/strip_position.h"

class CountingStrip : public StripSurface {
 public:
  int fills = 0;
  void FillStrip() override { ++fills; }
};

class SchedulerRig {
 public:
  explicit SchedulerRig(bool configLoaded = true, std::int32_t interruptTicks = 3, std::uint32_t seed = 1)
      : generator(seed),
        scheduler(
            tracks, announcements, device, settings, nowPlaying,
            [this](std::uint32_t n) {
              return std::uniform_int_distribution<std::uint32_t>(0, n - 1)(generator);
            },
            interruptTicks) {
    settings.ConfigLoaded = configLoaded ? 1 : 0;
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
  void Missing(const std::string& path) { device.openFailures[path] = path; }

  // One periodic tick. With `advance`, a second of play passes afterwards:
  // the position moves on and a file ends when it reaches its length.
  std::string Step(bool advance = true) {
    // The device may say that an item has ended just before the tick.
    if (endTicks) Call(&Scheduler::OnItemEnded);
    const std::string token = Call(&Scheduler::Tick);
    if (advance) Advance();
    return token;
  }

  // Runs one of the scheduler's ticks and returns its token; a token other
  // than "-" goes into `history` with the play state after it.
  std::string Call(void (Scheduler::*tick)()) {
    const std::size_t first = device.calls.size();
    std::string error;
    try {
      (scheduler.*tick)();
    } catch (const std::exception& e) {
      error = std::string("!") + e.what();
    }
    std::vector<std::string> events;
    std::string fileName;
    std::string seek;
    bool positionRead = false;
    for (std::size_t i = first; i < device.calls.size(); ++i) {
      const std::string& call = device.calls[i];
      if (call.rfind("FileName=", 0) == 0) {
        fileName = call.substr(9);
        seek.clear();
      } else if (call.rfind("Position=", 0) == 0) {
        seek = "@" + call.substr(9);
      } else if (call == "Position") {
        positionRead = true;
      } else if (call == "Play") {
        events.push_back(fileName + seek);
      } else if (call == "Stop" && positionRead) {
        events.push_back("cut");
      }
    }
    if (!error.empty()) events.push_back(error);
    if (events.empty()) return "-";
    std::string token = events[0];
    for (std::size_t i = 1; i < events.size(); ++i) token += " " + events[i];
    history.push_back(token + " | " + Snapshot());
    return token;
  }

  // A second of play. Without `endTicks` a file that reaches its length ends
  // and the rest of the second is silence until the next tick; with it, the
  // device says so at once, the scheduler's end tick runs and what it started
  // plays on within the same second.
  void Advance() {
    if (!endTicks) {
      if (!device.playing) return;
      device.position += 1000;
      if (device.position >= LengthOf(device.openedPath)) device.Finish();
      return;
    }
    std::int32_t left = 1000;
    for (int ended = 0; left > 0 && device.playing && ended < 1000; ++ended) {
      const std::int32_t rest = LengthOf(device.openedPath) - device.position;
      if (rest > left) {
        device.position += left;
        return;
      }
      device.position += rest > 0 ? rest : 0;
      left -= rest > 0 ? rest : 0;
      device.Finish();
      Call(&Scheduler::OnItemEnded);
    }
  }

  std::int32_t LengthOf(const std::string& path) const {
    auto length = device.lengths.find(path);
    return length == device.lengths.end() ? 1000 : length->second;
  }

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
  FakeMediaDevice device;
  // No break before a test asks for one.
  ScheduleSettings settings{.TracksBetweenBreaks = 1000};
  CountingStrip strip;
  NowPlaying nowPlaying{strip};
  std::mt19937 generator;
  Scheduler scheduler;
  // Every item end runs the scheduler's end tick at once, and the device may
  // also say so just before a periodic tick.
  bool endTicks = false;
  // What each tick that did something did, with the state after it.
  std::vector<std::string> history;
};
