// How long the window freezes while an item starts: the main window, with the
// program's own engine and device (the system's sound output), plays 1 s files
// of two formats in turn, while a thread of the bench posts a call to the
// main thread's event loop, waits for it to run and posts the next 1 ms
// later. How late each call runs is how long the main thread was away from
// its event loop; a call that finds a new file started measures that file's
// start.
//
//   bench_start_freeze FIRST SECOND ROUNDS
//     FIRST and SECOND are files (e.g. tone.mp3 and tone.mid of 1 s); ROUNDS
//     starts of each, in turn. Prints, for each file's extension:
//       freeze EXT MEDIAN_MS MAX_MS STARTS
//     then the longest stretch without a start, and the main thread's VmRSS
//     sampled 0.5 s into each start of SECOND (its largest):
//       freeze other MAX_MS
//       memory EXT MAX_KB
//
// Runs under the display and the sound server of its environment (bench/midi.sh
// gives it Xvfb and a private PulseAudio). Without saved settings the
// scheduler plays the track list in order, with no break for ten minutes.
#include <QApplication>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "bench/median.h"
#include "common/ui/error_report.h"
#include "playback/core/device_engine.h"
#include "playback/gst/gst_media_device.h"
#include "shell/player/player.h"
#include "shell/process/url_launcher.h"
#include "shell/windows/main_window.h"
#include "tests/support/process_figures.h"

namespace {

using Clock = std::chrono::steady_clock;

struct PrintedErrors : ErrorReporter {
  void Report(const std::string& text) override { std::fprintf(stderr, "error: %s\n", text.c_str()); }
};

struct NoLauncher : UrlLauncher {
  void Open(const QUrl&) override {}
};

// The program's engine, which notes the path of each item that has started
// (its Started event comes from the engine's thread).
class WatchedEngine : public MediaEngine {
 public:
  WatchedEngine() : engine_([] { return std::make_unique<GstMediaDevice>(GstMediaDevice::Sink::Auto); }) {}

  std::string LastStarted() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return lastStarted_;
  }

  void SetEventHandler(EventHandler handler) override {
    engine_.SetEventHandler([this, handler = std::move(handler)](EngineEvent event) {
      if (event.kind == EngineEvent::Kind::Started) {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = paths_.find(event.item);
        if (it != paths_.end()) lastStarted_ = it->second;
      }
      handler(std::move(event));
    });
  }
  void Start(const EngineStart& start) override {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      paths_[start.item] = start.path;
    }
    engine_.Start(start);
  }
  void Stop() override { engine_.Stop(); }
  std::int32_t Position() const override { return engine_.Position(); }

 private:
  DeviceEngine engine_;
  mutable std::mutex mutex_;
  std::map<PlayItemId, std::string> paths_;
  std::string lastStarted_;
};

std::string Extension(const std::string& path) {
  const std::string ext = std::filesystem::path(path).extension().string();
  return ext.empty() ? "?" : ext.substr(1);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s FIRST SECOND ROUNDS\n", argv[0]);
    return 2;
  }
  const std::string files[2] = {argv[1], argv[2]};
  const int rounds = std::atoi(argv[3]);
  QApplication app(argc, argv);

  auto owned = std::make_unique<WatchedEngine>();
  WatchedEngine& engine = *owned;
  Player player(std::move(owned));
  std::vector<ListEntry> rows;
  for (int i = 0; i < rounds; ++i) {
    for (const std::string& file : files) {
      ListEntry row;
      row.SubItems[0] = file;
      rows.push_back(row);
    }
  }
  player.Tracks.Append(std::move(rows));
  PrintedErrors errors;
  NoLauncher launcher;
  MainWindow form(player, errors, launcher);
  form.show();

  std::map<std::string, std::vector<double>> starts;
  double otherMax = 0;
  long secondRssKb = 0;
  int started = 0;
  std::string lastFile = engine.LastStarted();
  // Runs on the main thread, `late` ms after it was posted.
  const auto arrived = [&](double late) {
    const std::string now = engine.LastStarted();
    if (now == lastFile) {
      otherMax = std::max(otherMax, late);
      return;
    }
    lastFile = now;
    starts[Extension(lastFile)].push_back(late);
    if (lastFile == files[1])
      QTimer::singleShot(500, [&] { secondRssKb = std::max(secondRssKb, ResidentKb()); });
    if (++started == 2 * rounds) QTimer::singleShot(1500, &app, &QApplication::quit);
  };
  std::atomic<bool> quitting{false};
  std::thread pinger([&] {
    while (!quitting) {
      auto done = std::make_shared<std::atomic<bool>>(false);
      const Clock::time_point posted = Clock::now();
      QMetaObject::invokeMethod(
          &app,
          [&arrived, done, posted] {
            arrived(std::chrono::duration<double, std::milli>(Clock::now() - posted).count());
            *done = true;
          },
          Qt::QueuedConnection);
      while (!*done && !quitting) std::this_thread::sleep_for(std::chrono::microseconds(100));
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });

  // Pressed once the window is up, as a user would.
  QTimer::singleShot(1000, [&] { form.PlayButton()->click(); });
  // A bound on the whole run: ROUNDS pairs of 1 s files, with room to spare.
  QTimer::singleShot((rounds * 2 * 3 + 10) * 1000, &app, &QApplication::quit);
  app.exec();
  quitting = true;
  pinger.join();

  for (const std::string& file : files) {
    const std::vector<double>& times = starts[Extension(file)];
    const double max = times.empty() ? 0 : *std::max_element(times.begin(), times.end());
    std::printf("freeze %s %.1f %.1f %zu\n", Extension(file).c_str(), Median(times), max, times.size());
  }
  std::printf("freeze other %.1f\n", otherMax);
  std::printf("memory %s %ld\n", Extension(files[1]).c_str(), secondRssKb);
  return started == 2 * rounds ? 0 : 1;
}
