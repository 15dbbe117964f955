// A next file that exists and can be read but cannot be decoded (random
// bytes, a text file named .mp3), through the GStreamer device: the item
// that plays before it is heard to its end and its end line says so in full;
// the bad file is not handed over and fails at its own start, with its own
// text.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include "playback/core/play_event.h"
#include "playback/gst/decodable.h"
#include "playback/gst/gst_media_device.h"
#include "tests/integration/integration_rig.h"

namespace {

using namespace std::chrono_literals;
using integration::ProgrammeRig;
using integration::TempFolder;
using ::testing::HasSubstr;

enum class Junk { RandomBytes, Text };

struct Undecodable {
  const char* name;
  const char* file;
  Junk junk;
};

const Undecodable kUndecodable[] = {
    {"RandomBytesNamedMp3", "noise.mp3", Junk::RandomBytes},
    {"TextFileNamedMp3", "text.mp3", Junk::Text},
};

void PrintTo(const Undecodable& bad, std::ostream* os) { *os << bad.name; }

void MakeJunk(const Undecodable& bad, const std::string& path) {
  std::ofstream out(path, std::ios::binary);
  if (bad.junk == Junk::Text) {
    for (int i = 0; i < 200; ++i) out << "Esto no es un archivo de sonido, solo texto. Línea " << i << ".\n";
    return;
  }
  std::mt19937 bytes(27);
  for (int i = 0; i < 64 * 1024; ++i) out.put(static_cast<char>(bytes() & 0xff));
}

constexpr double kGoodSeconds = 2.0;

// The options the program's engine has: the queued file is looked at for a
// decoder before it is handed over.
DeviceEngine::Options WithDecodableCheck() {
  DeviceEngine::Options options = ProgrammeRig::EngineOptions();
  options.decodable = FileDecodes;
  return options;
}

// Whether the engine looks for a decoder before the hand-over. Without the
// look the bad file is set on the playbin, and its error comes while the
// item before still plays: it is kept apart as the bad file's.
enum class Look { ForADecoder, ReadOnly };

class UndecodableNext : public ::testing::TestWithParam<std::tuple<Undecodable, Look>> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(folder_.Ok());
    for (const char* name : {"good.wav", "good.mp3"})
      ASSERT_EQ(integration::MakeTone(folder_ / name, kGoodSeconds), "") << name;
    badPath_ = folder_ / std::get<0>(GetParam()).file;
    MakeJunk(std::get<0>(GetParam()), badPath_);
  }

  TempFolder folder_;
  std::string badPath_;
};

TEST_P(UndecodableNext, TheItemThatPlaysEndsInFullAndTheBadFileFailsAtItsOwnStart) {
  for (const char* good : {"good.wav", "good.mp3"}) {
    SCOPED_TRACE(good);
    integration::EngineEvents events;
    DeviceEngine::Options options = WithDecodableCheck();
    if (std::get<1>(GetParam()) == Look::ReadOnly) options.decodable = nullptr;
    DeviceEngine engine([] { return std::make_unique<GstMediaDevice>(GstMediaDevice::Sink::FakeSync); },
                        options);
    engine.SetEventHandler(events.Handler());
    EngineStart first;
    first.item = 1;
    first.path = folder_ / good;
    engine.Start(first);
    const std::optional<EngineEvent> started = events.Next(1, 10s);
    ASSERT_TRUE(started && started->kind == EngineEvent::Kind::Started);
    const auto startedAt = std::chrono::steady_clock::now();
    EngineStart next;
    next.item = 2;
    next.path = badPath_;
    next.readTag = true;
    engine.Queue(next);

    const std::optional<EngineEvent> ended = events.Next(1, 8s);
    const auto heard = std::chrono::steady_clock::now() - startedAt;
    ASSERT_TRUE(ended) << "no end within 8 s";
    EXPECT_EQ(integration::KindName(ended->kind), std::string("Ended"));
    EXPECT_EQ(ended->text, "") << "the bad file's error was taken for the good one's";
    EXPECT_FALSE(ended->handedOver);
    EXPECT_EQ(ended->position, started->length);
    EXPECT_GE(heard, std::chrono::milliseconds(started->length - 150)) << "the item was cut short";
    EXPECT_FALSE(events.Next(2, 500ms)) << "the bad file took over";

    EngineStart own = next;
    engine.Start(own);
    const std::optional<EngineEvent> failed = events.Next(2, 10s);
    ASSERT_TRUE(failed);
    EXPECT_EQ(integration::KindName(failed->kind), std::string("Failed"));
    EXPECT_THAT(failed->text, HasSubstr(std::get<0>(GetParam()).file)) << "its own text names it";
    engine.Stop();
  }
}

class RecordingLog : public PlayLogSink {
 public:
  void Record(const PlayEvent& event) noexcept override {
    std::lock_guard lock(mutex_);
    events_.push_back(event);
  }
  std::vector<PlayEvent> Events() {
    std::lock_guard lock(mutex_);
    return events_;
  }

 private:
  std::mutex mutex_;
  std::vector<PlayEvent> events_;
};

enum class Where { TrackList, Break };

class UndecodableNextInAProgramme : public ::testing::TestWithParam<std::tuple<Undecodable, Where>> {};

// The programme as the window runs it: the good item's end line is a full
// one with all its seconds, and the bad file's start fails once, at the next
// tick, with its own text.
TEST_P(UndecodableNextInAProgramme, TheGoodItemsEndLineIsInFull) {
  const auto& [bad, where] = GetParam();
  TempFolder folder;
  ASSERT_TRUE(folder.Ok());
  ASSERT_EQ(integration::MakeTone(folder / "track.mp3", kGoodSeconds), "");
  ASSERT_EQ(integration::MakeTone(folder / "spot.wav", kGoodSeconds, 880), "");
  const std::string badPath = folder / bad.file;
  MakeJunk(bad, badPath);

  GstMediaDevice device(GstMediaDevice::Sink::FakeSync);
  ProgrammeRig rig(device, 1, WithDecodableCheck(), /*handsOver=*/true);
  RecordingLog log;
  rig.scheduler.SetLogSink(&log);
  std::string good;
  if (where == Where::TrackList) {
    ProgrammeRig::Add(rig.tracks, {folder / "track.mp3", badPath});
    good = folder / "track.mp3";
  } else {
    // A break of two: the spot, which takes over from the track without a
    // gap (within the first tick's item), then the bad file.
    ProgrammeRig::Add(rig.tracks, {folder / "track.mp3"});
    ProgrammeRig::Add(rig.announcements, {folder / "spot.wav", badPath});
    rig.settings.TracksBetweenBreaks = 1;
    rig.settings.AnnouncementsPerBreak = 2;
    good = folder / "spot.wav";
  }
  ASSERT_TRUE(rig.scheduler.Play());
  std::vector<std::string> ticks;
  // The events are handed on while the item plays, so that the scheduler
  // queues the item after the one that took over.
  for (int i = 0; i < 2; ++i)
    ticks.push_back(rig.Step([&] { rig.DeliverWhile([&] { return rig.Playing(); }, 8s); }));
  EXPECT_EQ(ticks, (std::vector<std::string>{"track.mp3", "!"}));
  ASSERT_EQ(rig.errors.size(), 1u);
  EXPECT_THAT(rig.errors[0], HasSubstr(bad.file));
  rig.scheduler.Stop();

  const std::vector<PlayEvent> lines = log.Events();
  std::vector<PlayEvent> goodEnds;
  for (const PlayEvent& line : lines)
    if (line.path == good && line.end != PlayEnd::None) goodEnds.push_back(line);
  ASSERT_EQ(goodEnds.size(), 1u);
  EXPECT_EQ(goodEnds[0].result, PlayEventResult::Finished) << goodEnds[0].error;
  EXPECT_EQ(goodEnds[0].end, PlayEnd::InFull);
  EXPECT_EQ(goodEnds[0].seconds, static_cast<int>(kGoodSeconds));
  int badLines = 0;
  for (const PlayEvent& line : lines) {
    if (line.path != badPath) continue;
    ++badLines;
    EXPECT_EQ(line.result, PlayEventResult::OpenFailed);
    EXPECT_THAT(line.error, HasSubstr(bad.file));
  }
  EXPECT_EQ(badLines, 1);
}

std::string CaseName(const ::testing::TestParamInfo<std::tuple<Undecodable, Where>>& info) {
  return std::string(std::get<0>(info.param).name) +
         (std::get<1>(info.param) == Where::TrackList ? "AfterATrack" : "AfterASpotInABreak");
}

INSTANTIATE_TEST_SUITE_P(Files, UndecodableNext,
                         ::testing::Combine(::testing::ValuesIn(kUndecodable),
                                            ::testing::Values(Look::ForADecoder, Look::ReadOnly)),
                         [](const ::testing::TestParamInfo<std::tuple<Undecodable, Look>>& info) {
                           return std::string(std::get<0>(info.param).name) +
                                  (std::get<1>(info.param) == Look::ForADecoder ? "LookedAt" : "HandedOver");
                         });
INSTANTIATE_TEST_SUITE_P(Files, UndecodableNextInAProgramme,
                         ::testing::Combine(::testing::ValuesIn(kUndecodable),
                                            ::testing::Values(Where::TrackList, Where::Break)),
                         CaseName);

}  // namespace
