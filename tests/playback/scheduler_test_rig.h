// A scheduler on fakes, and a driver that runs it tick by tick and writes down
// what each tick did as a short token, so a test compares whole programmes.
//
// Tokens: the path started in the tick ("t1"), a resume with its position
// ("t0@3000"), an interruption ("cut"), a reported failure ("!" and the
// device's text), joined by blanks; "-" for a tick that did none of these.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "playback/core/scheduler.h"
#include "tests/support/fake_media_device.h"
#include "tests/support/fake_schedule_settings.h"


class CountingStrip : public StripSurface {
 public:
  int fills = 0;
  void FillStrip() override { ++fills; }
};

class SchedulerRig {
 public:
  explicit SchedulerRig(bool configLoaded = true, std::int32_t interruptTicks = 3,
                        std::uint32_t seed = 1)
      : generator(seed),
        scheduler(state, tracks, announcements, device, settings, strip,
                  [this](std::uint32_t n) {
                    return std::uniform_int_distribution<std::uint32_t>(0, n - 1)(generator);
                  },
                  interruptTicks) {
    state.ConfigLoaded = configLoaded ? 1 : 0;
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

  // One tick. With `advance`, a second of play passes afterwards: the
  // position moves on and a file ends when it reaches its length.
  std::string Step(bool advance = true) {
    const std::size_t first = device.calls.size();
    std::string error;
    try {
      scheduler.Tick();
    } catch (const MediaError& e) {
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
    if (advance && device.playing) {
      device.position += 1000;
      auto length = device.lengths.find(device.openedPath);
      if (device.position >= (length == device.lengths.end() ? 1000 : length->second))
        device.Finish();
    }
    if (events.empty()) return "-";
    std::string token = events[0];
    for (std::size_t i = 1; i < events.size(); ++i) token += " " + events[i];
    return token;
  }

  std::vector<std::string> Run(int ticks) {
    std::vector<std::string> tokens;
    for (int i = 0; i < ticks; ++i) tokens.push_back(Step());
    return tokens;
  }

  std::vector<std::string> Captions(const PlayList& list) const {
    std::vector<std::string> out;
    for (const ListEntry& row : list.Rows()) out.push_back(row.Caption);
    return out;
  }

  PlaybackState state;
  PlayList tracks;
  PlayList announcements;
  FakeMediaDevice device;
  FakeScheduleSettings settings;
  CountingStrip strip;
  std::mt19937 generator;
  Scheduler scheduler;
};
