// The scheduler over a real (or fake) media device, driven as the main
// window's 1 s timer drives it: one tick, then the time it takes for the item to
// end, then the next tick. Every item's start is written down, so a test
// compares whole programmes.
#pragma once

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "display/core/now_playing.h"
#include "lists/core/play_list.h"
#include "lists/core/schedule_settings.h"
#include "playback/core/device_engine.h"
#include "playback/core/media_device.h"
#include "playback/core/media_engine.h"
#include "playback/core/scheduler.h"

namespace integration {

// Runs a shell command; returns its exit status, with stdout and stderr in
// `output`.
inline int RunShell(const std::string& command, std::string* output = nullptr) {
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (!pipe) return -1;
  std::string text;
  char buffer[512];
  std::size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) text.append(buffer, n);
  const int status = pclose(pipe);
  if (output) *output = text;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A folder under $TMPDIR that anybody may read and enter (so that the same
// files serve a run as another user), removed with everything in it.
class TempFolder {
 public:
  TempFolder() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/tandemia-integration.XXXXXX";
    if (mkdtemp(pattern.data())) {
      path_ = pattern;
      chmod(path_.c_str(), 0755);
    }
  }
  ~TempFolder() {
    if (path_.empty()) return;
    std::error_code ec;
    // A file made unreadable by a test is still removable: removal needs
    // only the folder's permissions.
    std::filesystem::remove_all(path_, ec);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  bool Ok() const { return !path_.empty(); }
  const std::string& Path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// Makes sine tones of any length: .wav by sox; .mp3 (128 kbit/s CBR, by
// lamemp3enc) and .wma (WMA v2 in ASF, by avenc_wmav2 and asfmux) from that
// wav by GStreamer. Returns "" on success, else what went wrong.
inline std::string MakeTone(const std::string& path, double seconds, int frequency = 440) {
  const std::string extension = std::filesystem::path(path).extension().string();
  const std::string wav = extension == ".wav" ? path : path + ".source.wav";
  std::string log;
  if (RunShell("sox -q -n -r 44100 -c 2 -b 16 '" + wav + "' synth " + std::to_string(seconds) + " sine " +
                   std::to_string(frequency) + " vol 0.5",
               &log) != 0)
    return "sox failed: " + log;
  if (extension == ".wav") return "";
  const std::string encoder =
      extension == ".mp3" ? "lamemp3enc target=bitrate bitrate=128 cbr=true" : "avenc_wmav2 ! asfmux";
  const int status =
      RunShell("gst-launch-1.0 -q filesrc location='" + wav + "' ! wavparse ! audioconvert ! " + encoder +
                   " ! filesink location='" + path + "'",
               &log);
  std::remove(wav.c_str());
  return status == 0 ? "" : "gst-launch-1.0 failed: " + log;
}

inline std::string BaseName(const std::string& path) {
  return std::filesystem::path(path).filename().string();
}

class NullStrip : public StripSurface {
 public:
  void FillStrip() override {}
};

// Passes every call on to the device it wraps and writes down the file name
// of every Play, i.e. every item that started. The engine's worker makes the
// calls; the test reads what was written down. With `handsOver`, the
// hand-over to a queued file (a file that takes over is written down as it
// does), the gain and the device's reports of a failure while playing are
// passed on too; without, the device takes no queued file and reports none.
class RecordingDevice : public MediaDevice {
 public:
  explicit RecordingDevice(MediaDevice& inner, bool handsOver = false)
      : inner_(inner),
        handsOver_(handsOver) {}

  std::vector<std::string> Started() const {
    std::lock_guard lock(mutex_);
    return started_;
  }
  // How many of them were started anew (a Play), not handed over to.
  std::size_t Plays() const {
    std::lock_guard lock(mutex_);
    return plays_;
  }

  void SetTimeFormatMilliseconds() override { inner_.SetTimeFormatMilliseconds(); }
  void Close() noexcept override { inner_.Close(); }
  void SetFileName(const std::string& path) override { inner_.SetFileName(path); }
  const std::string& FileName() const override { return inner_.FileName(); }
  void Open() override { inner_.Open(); }
  void Rewind() override { inner_.Rewind(); }
  std::int32_t Length() override { return inner_.Length(); }
  void Play() override {
    inner_.Play();
    std::lock_guard lock(mutex_);
    started_.push_back(inner_.FileName());
    ++plays_;
  }
  MediaMode Mode() noexcept override { return inner_.Mode(); }
  void Stop() override { inner_.Stop(); }
  std::int32_t Position() override { return inner_.Position(); }
  void SetPosition(std::int32_t milliseconds) override { inner_.SetPosition(milliseconds); }
  void SetEndHandler(std::function<void()> handler) override { inner_.SetEndHandler(std::move(handler)); }
  void SetGain(double factor) override {
    if (handsOver_) inner_.SetGain(factor);
  }
  bool QueueNext(const std::string& path, double gain) override {
    return handsOver_ && inner_.QueueNext(path, gain);
  }
  bool QueueAlso(const std::string& path, double gain) override {
    return handsOver_ && inner_.QueueAlso(path, gain);
  }
  std::size_t KeepQueued(std::size_t count) override { return handsOver_ ? inner_.KeepQueued(count) : 0; }
  bool TakeOver() override {
    if (!handsOver_ || !inner_.TakeOver()) return false;
    std::lock_guard lock(mutex_);
    started_.push_back(inner_.FileName());
    return true;
  }
  bool PlaysIntoNothing() const override { return handsOver_ && inner_.PlaysIntoNothing(); }
  std::string PlayFailure() const override { return handsOver_ ? inner_.PlayFailure() : std::string(); }
  bool LastFailureWasOutput() const override { return handsOver_ && inner_.LastFailureWasOutput(); }

 private:
  MediaDevice& inner_;
  const bool handsOver_;
  mutable std::mutex mutex_;
  std::vector<std::string> started_;
  std::size_t plays_ = 0;
};

// Polls Mode until the device no longer plays; false when it still plays
// after `limit`.
inline bool WaitUntilNotPlaying(MediaDevice& device, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (device.Mode() == MediaMode::Playing) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

// The events an engine posts, kept for the test to wait on. Hand Handler()
// to the engine; the engine's threads post, the test waits.
class EngineEvents {
 public:
  MediaEngine::EventHandler Handler() {
    return [this](EngineEvent event) {
      std::lock_guard lock(mutex_);
      events_.push_back(std::move(event));
      arrived_.notify_all();
    };
  }

  // The first event of `item` not yet taken, waited for at most `limit`.
  std::optional<EngineEvent> Next(PlayItemId item, std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex_);
    std::optional<EngineEvent> found;
    arrived_.wait_for(lock, limit, [&] {
      for (auto it = events_.begin(); it != events_.end(); ++it)
        if (it->item == item) {
          found = std::move(*it);
          events_.erase(it);
          return true;
        }
      return false;
    });
    return found;
  }

  // How many events wait to be taken.
  std::size_t Waiting() {
    std::lock_guard lock(mutex_);
    return events_.size();
  }

 private:
  std::mutex mutex_;
  std::condition_variable arrived_;
  std::deque<EngineEvent> events_;
};

inline const char* KindName(EngineEvent::Kind kind) {
  switch (kind) {
    case EngineEvent::Kind::Started: return "Started";
    case EngineEvent::Kind::Failed: return "Failed";
    case EngineEvent::Kind::Ended: return "Ended";
    case EngineEvent::Kind::Stalled: return "Stalled";
  }
  return "?";
}

// The open descriptors of this process, as /proc/self/fd lists them.
inline int DescriptorCount() {
  int count = 0;
  std::error_code ec;
  for (std::filesystem::directory_iterator it("/proc/self/fd", ec), end; !ec && it != end; it.increment(ec))
    ++count;
  return count;
}

// A run with saved settings: the scheduler with its lists and settings over
// an engine that drives `device`, and a generator of its own seeded by the
// test. The engine's events are handed to the scheduler on the test's
// thread, as the window hands them on the GUI thread.
class ProgrammeRig {
 public:
  // With `handsOver`, the engine hands over to queued files as the program's
  // does (see RecordingDevice).
  ProgrammeRig(MediaDevice& device, std::uint32_t seed = 1, DeviceEngine::Options options = EngineOptions(),
               bool handsOver = false)
      : recorder(device, handsOver),
        engine(
            [this, handsOver] {
              return std::make_unique<Forwarder>(static_cast<MediaDevice&>(recorder), handsOver);
            },
            std::move(options)),
        generator(seed),
        scheduler(
            tracks, announcements, engine, settings, nowPlaying,
            [this](std::uint32_t n) {
              return std::uniform_int_distribution<std::uint32_t>(0, n - 1)(generator);
            },
            600) {
    engine.SetEventHandler([this](EngineEvent event) {
      std::lock_guard lock(eventsMutex_);
      events_.push_back(std::move(event));
      eventArrived_.notify_all();
    });
  }
  ~ProgrammeRig() { engine.SetEventHandler(nullptr); }

  static void Add(PlayList& list, const std::vector<std::string>& paths) {
    for (const std::string& path : paths) {
      ListEntry row;
      row.SubItems[0] = path;
      list.Append(row);
    }
  }

  static std::vector<std::string> Paths(const PlayList& list) {
    std::vector<std::string> out;
    for (const ListEntry& row : list.Rows()) out.push_back(row.SubItems[0]);
    return out;
  }

  // One tick and the engine's answer, then `settle` (the item plays out) and
  // its end. Returns what the tick did: the file name of the item it
  // started, "!" for a reported failure (its text goes to `errors`), "-" for
  // neither.
  std::string Step(const std::function<void()>& settle) {
    const std::size_t before = recorder.Started().size();
    std::string token = "-";
    const auto attempt = [&](const std::function<void()>& run) {
      try {
        run();
      } catch (const std::exception& e) {
        errors.push_back(e.what());
        token = "!";
      }
    };
    attempt([&] { scheduler.Tick(); });
    DeliverWhile([&] { return scheduler.Starting(); }, std::chrono::seconds(15), attempt);
    const std::vector<std::string> started = recorder.Started();
    if (started.size() > before) {
      const std::string name = BaseName(started.back());
      token = token == "!" ? name + " !" : name;
    }
    settle();
    DeliverWhile([&] { return scheduler.EngineBusy(); }, std::chrono::seconds(6), attempt);
    return token;
  }

  // The engine's options of a rig: its position looked at every 2 ms.
  static DeviceEngine::Options EngineOptions() {
    DeviceEngine::Options options;
    options.pollEvery = std::chrono::milliseconds(2);
    return options;
  }

  // Hands the engine's events to the scheduler while `busy` holds, at most
  // for `limit`, as the window does while an item plays: a settle that calls
  // it lets the scheduler follow a hand-over as it happens. What a handler
  // throws goes to `errors`.
  void DeliverWhile(const std::function<bool()>& busy, std::chrono::milliseconds limit) {
    DeliverWhile(busy, limit, [this](const std::function<void()>& run) {
      try {
        run();
      } catch (const std::exception& e) {
        errors.push_back(e.what());
      }
    });
  }

  // Whether the engine's device still plays.
  bool Playing() { return recorder.Mode() == MediaMode::Playing; }

  PlayList tracks;
  PlayList announcements;
  // Saved settings were loaded; no break before a test asks for one.
  ScheduleSettings settings{.TracksBetweenBreaks = 1000, .ConfigLoaded = 1};
  NullStrip strip;
  NowPlaying nowPlaying{strip};
  RecordingDevice recorder;
  DeviceEngine engine;
  std::mt19937 generator;
  Scheduler scheduler;
  std::vector<std::string> errors;

 private:
  // What the engine's factory hands out: the recorder, which stays the rig's.
  using Forwarder = RecordingDevice;

  // Hands the engine's events to the scheduler while `busy` holds, at most
  // for `limit`.
  void DeliverWhile(const std::function<bool()>& busy, std::chrono::milliseconds limit,
                    const std::function<void(const std::function<void()>&)>& attempt) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (busy() && std::chrono::steady_clock::now() < deadline) {
      std::unique_lock lock(eventsMutex_);
      eventArrived_.wait_for(lock, std::chrono::milliseconds(10), [this] { return !events_.empty(); });
      if (events_.empty()) continue;
      EngineEvent event = std::move(events_.front());
      events_.pop_front();
      lock.unlock();
      attempt([&] { scheduler.OnEngineEvent(event); });
    }
  }

  std::mutex eventsMutex_;
  std::condition_variable eventArrived_;
  std::deque<EngineEvent> events_;
};

}  // namespace integration
