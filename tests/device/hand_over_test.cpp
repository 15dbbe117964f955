// The hand-over without a gap: a file queued on the device takes over on the
// same playbin as the one that plays reaches its end, and the engine tells it
// as the end of the one with `handedOver` and the start of the next.
#include <gtest/gtest.h>

#include <condition_variable>
#include <deque>
#include <limits>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "playback/core/device_engine.h"
#include "playback/gst/gst_media_device.h"
#include "tests/device/media_files.h"
#include "tests/device/sound_server.h"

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

// An engine over the GStreamer device, playing into nothing in real time
// (or into `sink`), with its events gathered in `events`.
std::unique_ptr<DeviceEngine> MakeEngine(Events& events,
                                         GstMediaDevice::Sink sink = GstMediaDevice::Sink::FakeSync) {
  auto engine = std::make_unique<DeviceEngine>([sink] { return std::make_unique<GstMediaDevice>(sink); });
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

// The sound server's playback streams (its sink inputs), by number; the
// server numbers each new one anew.
std::vector<int> SinkInputs() {
  std::string listing;
  if (media_test::RunShell("pactl list short sink-inputs 2>/dev/null", &listing) != 0) return {};
  std::vector<int> streams;
  std::istringstream lines(listing);
  for (int number = 0; lines >> number;) {
    streams.push_back(number);
    lines.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
  }
  return streams;
}

class HandOverThroughASoundServer : public media_test::ThroughASoundServer {
 protected:
  // A 1 s mono sine at 22,050 Hz, 440 Hz, 16-bit.
  std::string MonoFile() {
    const std::string path = MediaFiles::Get().Path("mono-22050.wav");
    if (media_test::RunShell("sox -V1 -q -n -r 22050 -c 1 -b 16 '" + path + "' synth 1 sine 440 vol 0.5") !=
        0)
      ADD_FAILURE() << "sox could not make " << path;
    return path;
  }
};

// A file that decodes to float (.wma) handed over to a 16-bit one (.wav) and
// back, and a 44.1 kHz stereo file handed over to a mono 22,050 Hz one, all
// play on the one stream of the server that the first file opened: the sink
// is never set up anew (which drains the stream and opens another, a
// silence of its own at each change of format).
TEST_F(HandOverThroughASoundServer, AChangeOfFormatStaysOnTheServersOneStream) {
  const std::string tone = MediaFiles::Get().Path("tone.wav");
  const std::string wma = MediaFiles::Get().Path("tone.wma");
  const std::vector<std::vector<std::string>> chains = {{wma, tone, wma}, {tone, MonoFile()}};
  for (const std::vector<std::string>& chain : chains) {
    SCOPED_TRACE(chain.back());
    Events events;
    auto engine = MakeEngine(events, GstMediaDevice::Sink::Auto);
    EngineStart first = Request(1, "tone.wav");
    first.path = chain[0];
    engine->Start(first);
    ASSERT_EQ(events.Next(10s).kind, EngineEvent::Kind::Started);
    std::vector<int> streams;
    ASSERT_TRUE(media_test::PollUntil([&] { return !(streams = SinkInputs()).empty(); }, 5s))
        << "the first file opened no stream on the server";
    ASSERT_EQ(streams.size(), 1u);
    const int stream = streams[0];
    for (std::size_t i = 1; i < chain.size(); ++i) {
      EngineStart next = first;
      next.item = i + 1;
      next.path = chain[i];
      engine->Queue(next);
      EngineEvent ended = events.Next(6s);
      ASSERT_EQ(ended.kind, EngineEvent::Kind::Ended);
      ASSERT_TRUE(ended.handedOver) << "file " << i << " did not take over";
      ASSERT_EQ(events.Next(2s).kind, EngineEvent::Kind::Started);
    }
    EngineEvent last = events.Next(6s);
    EXPECT_EQ(last.kind, EngineEvent::Kind::Ended);
    EXPECT_FALSE(last.handedOver);
    // A file played to its end keeps its stream open until the next start.
    EXPECT_EQ(SinkInputs(), std::vector<int>{stream}) << "the sink opened a new stream at a change of format";
  }
}

// A mono 22,050 Hz file converted to the output's format plays at its own
// pitch and speed: the recording of the sink's monitor holds 1 s of a
// 440 Hz tone.
TEST_F(HandOverThroughASoundServer, AMonoFileOfAnotherRatePlaysForItsLength) {
  const std::string mono = MonoFile();
  const std::string recording = MediaFiles::Get().Path("recorded-mono.wav");
  ASSERT_EQ(media_test::RunShell(media_test::AudioEnv() + " record '" + recording + "' '" + serverDir_ + "'"),
            0);
  GstMediaDevice device(GstMediaDevice::Sink::Auto);
  device.SetFileName(mono);
  device.Open();
  EXPECT_NEAR(device.Length(), 1000, 20);
  device.Play();
  const bool ended = media_test::WaitUntilNotPlaying(device, 8s);
  device.Close();
  media_test::RunShell(media_test::AudioEnv() + " stop-recording '" + serverDir_ + "'");
  EXPECT_TRUE(ended) << "the end of the file was never seen";
  // The sound alone, of one channel, the silence before and after it cut off.
  const std::string sound = "remix 1 silence 1 0.005 1% reverse silence 1 0.005 1% reverse";
  EXPECT_NEAR(media_test::SoxStat(recording, "Length (seconds)", sound), 1.0, 0.05);
  EXPECT_NEAR(media_test::SoxStat(recording, "Rough   frequency", sound), 440, 15);
}

}  // namespace
