// The hand-over without a gap: a file queued on the device takes over on the
// same playbin as the one that plays reaches its end, and the engine tells it
// as the end of the one with `handedOver` and the start of the next.
#include <gtest/gtest.h>

#include <condition_variable>
#include <deque>
#include <mutex>

#include "playback/core/device_engine.h"
#include "playback/gst/gst_media_device.h"
#include "tests/device/media_files.h"

namespace {

using namespace std::chrono_literals;
using media_test::MediaFiles;

class Events {
 public:
  void Add(EngineEvent event) {
    std::lock_guard lock(mutex_);
    events_.push_back(std::move(event));
    changed_.notify_all();
  }
  // The next event within `limit`; item 0 when none came.
  EngineEvent Next(std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex_);
    if (!changed_.wait_for(lock, limit, [&] { return !events_.empty(); })) return EngineEvent{};
    EngineEvent event = events_.front();
    events_.pop_front();
    return event;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<EngineEvent> events_;
};

EngineStart Request(PlayItemId item, const std::string& name) {
  EngineStart start;
  start.item = item;
  start.path = MediaFiles::Get().Path(name);
  start.readTag = true;
  return start;
}

// An engine over the GStreamer device, playing into nothing in real time,
// with its events gathered in `events`.
std::unique_ptr<DeviceEngine> MakeEngine(Events& events) {
  auto engine = std::make_unique<DeviceEngine>(
      [] { return std::make_unique<GstMediaDevice>(GstMediaDevice::Sink::FakeSync); });
  engine->SetEventHandler([&events](EngineEvent event) { events.Add(std::move(event)); });
  return engine;
}

TEST(HandOver, AQueuedFileTakesOverAtTheEndOnTheSamePipeline) {
  REQUIRE_MEDIA_FILES();
  for (const char* next : {"tone.wav", "tone.mp3"}) {
    SCOPED_TRACE(next);
    Events events;
    auto engine = MakeEngine(events);
    engine->Start(Request(1, "tone.wav"));
    EngineEvent started = events.Next(10s);
    ASSERT_EQ(started.kind, EngineEvent::Kind::Started);
    ASSERT_EQ(started.item, 1u);
    engine->Queue(Request(2, next));

    EngineEvent ended = events.Next(6s);
    EXPECT_EQ(ended.kind, EngineEvent::Kind::Ended);
    EXPECT_EQ(ended.item, 1u);
    EXPECT_TRUE(ended.handedOver) << "the queued file did not take over";
    EngineEvent second = events.Next(2s);
    EXPECT_EQ(second.kind, EngineEvent::Kind::Started);
    EXPECT_EQ(second.item, 2u);
    EXPECT_NEAR(second.length, 2000, 100);
    if (std::string(next) == "tone.mp3") {
      EXPECT_EQ(std::string(second.tag.begin(), second.tag.begin() + 3), "TAG") << "the queued file's tag";
    }
    // It plays to its own end, an ordinary one.
    EngineEvent last = events.Next(6s);
    EXPECT_EQ(last.kind, EngineEvent::Kind::Ended);
    EXPECT_EQ(last.item, 2u);
    EXPECT_FALSE(last.handedOver);
  }
}

// What cannot be played is not queued: the end is an ordinary one, and the
// caller's own start then says what is wrong with the file.
TEST(HandOver, AFileThatIsNotThereIsNotQueued) {
  REQUIRE_MEDIA_FILES();
  Events events;
  auto engine = MakeEngine(events);
  engine->Start(Request(1, "tone.wav"));
  ASSERT_EQ(events.Next(10s).kind, EngineEvent::Kind::Started);
  engine->Queue(Request(2, "missing.wav"));
  EngineEvent ended = events.Next(6s);
  EXPECT_EQ(ended.kind, EngineEvent::Kind::Ended);
  EXPECT_EQ(ended.item, 1u);
  EXPECT_FALSE(ended.handedOver);
  EXPECT_EQ(events.Next(1s).item, 0u) << "an event came for the file that is not there";
}

// Stop takes the queued file back with the one that plays.
TEST(HandOver, StopTakesTheQueuedFileBack) {
  REQUIRE_MEDIA_FILES();
  Events events;
  auto engine = MakeEngine(events);
  engine->Start(Request(1, "tone.wav"));
  ASSERT_EQ(events.Next(10s).kind, EngineEvent::Kind::Started);
  engine->Queue(Request(2, "tone.mp3"));
  std::this_thread::sleep_for(300ms);
  engine->Stop();
  EXPECT_EQ(events.Next(4s).item, 0u) << "something still played after Stop";
}

}  // namespace
