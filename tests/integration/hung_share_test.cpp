// A share that stops answering (tests/support/hang_fs.h) under the engine as
// the program makes it: the GStreamer device, here playing in real time into
// nothing, with the pipelines it gives up counted as stuck. The caller never
// waits for the share; a file that hangs is reported with its folder's text
// and the next file plays; the share's other files are then passed over
// without a thread of their own; and what the share held is let go of once
// it answers again.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "playback/core/device_engine.h"
#include "playback/gst/gst_media_device.h"
#include "tests/integration/integration_rig.h"
#include "tests/support/hang_fs.h"
#include "tests/support/process_figures.h"

namespace {

using namespace std::chrono_literals;
using integration::DescriptorCount;
using integration::EngineEvents;
using integration::KindName;
using integration::TempFolder;
using Clock = std::chrono::steady_clock;

// Time given beyond a deadline of the engine or the device for the thread
// switches of a busy machine.
constexpr auto kMargin = 3s;
// The longest a start on a file that hangs takes to fail: the tag read's
// deadline (the program's) or the device's open, whose close follows.
constexpr auto kHungStartLimit =
    std::chrono::milliseconds(MediaOpenWaitMilliseconds + MediaCloseWaitMilliseconds) + kMargin;
// Far below any deadline: a start that fails within it did not wait for the file.
constexpr auto kAtOnce = 1500ms;

std::string Describe(const std::optional<EngineEvent>& event) {
  if (!event) return "no event";
  return std::string(KindName(event->kind)) + " \"" + event->text + "\"";
}

bool IsFailedWith(const std::optional<EngineEvent>& event, const std::string& text) {
  return event && event->kind == EngineEvent::Kind::Failed && event->text == text;
}

class AHungShare : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    if (!HangFs::Available(&why)) GTEST_SKIP() << why;
    ASSERT_TRUE(folder_.Ok());
    source_ = folder_ / "share";
    ASSERT_EQ(mkdir(source_.c_str(), 0755), 0);
    ASSERT_EQ(integration::MakeTone(folder_ / "local.wav", 0.5, 660), "");
  }

  void TearDown() override {
    engine_.reset();
    // What waits on the share fails once its daemon is gone; the share goes
    // before the folders around it.
    if (share_) share_->Stop();
    // The pipelines given up are counted for the whole process: the next
    // test starts with none.
    const auto end = Clock::now() + 10s;
    while (GstMediaDevice::StuckPipelines() > 0 && Clock::now() < end) std::this_thread::sleep_for(20ms);
    EXPECT_EQ(GstMediaDevice::StuckPipelines(), 0) << "pipelines still held once the share was gone";
  }

  // A tone in the share's folder, before Mount.
  std::string MakeShareTone(const std::string& name, double seconds) {
    return integration::MakeTone(source_ + "/" + name, seconds);
  }

  void Mount() {
    share_ = std::make_unique<HangFs>(source_);
    ASSERT_TRUE(share_->ok()) << share_->error();
  }

  void MakeEngine(DeviceEngine::Options options = {}) {
    // As the program makes it (shell/main.cpp).
    options.stuckInDevices = [] { return GstMediaDevice::StuckPipelines(); };
    engine_ = std::make_unique<DeviceEngine>(
        [] { return std::make_unique<GstMediaDevice>(GstMediaDevice::Sink::FakeSync); }, options);
    engine_->SetEventHandler(events_.Handler());
  }

  PlayItemId Start(const std::string& path, bool readTag) {
    EngineStart start;
    start.item = ++lastItem_;
    start.path = path;
    start.readTag = readTag;
    engine_->Start(start);
    return start.item;
  }

  std::string ShareText() const { return DeviceEngine::ShareText(share_->mount_point()); }

  // Plays the local file through to its end.
  void PlayLocal() {
    const PlayItemId item = Start(folder_ / "local.wav", true);
    const std::optional<EngineEvent> started = events_.Next(item, 10s);
    ASSERT_TRUE(started && started->kind == EngineEvent::Kind::Started)
        << "the local file does not start: " << Describe(started);
    const std::optional<EngineEvent> ended = events_.Next(item, 5s);
    ASSERT_TRUE(ended && ended->kind == EngineEvent::Kind::Ended)
        << "the local file does not play to its end: " << Describe(ended);
  }

  TempFolder folder_;
  std::string source_;
  std::unique_ptr<HangFs> share_;
  EngineEvents events_;
  std::unique_ptr<DeviceEngine> engine_;
  PlayItemId lastItem_ = 0;
};

// A file of the share whose open or first read waits for good, as a track
// (its tag read first) and as an announcement (the device opens it at once).
struct HangCase {
  const char* name;
  bool blockOpen;  // else its reads
  bool readTag;
};

void PrintTo(const HangCase& hang, std::ostream* os) { *os << hang.name; }

class AFileThatHangs : public AHungShare, public ::testing::WithParamInterface<HangCase> {};

TEST_P(AFileThatHangs, FailsWithItsFolderWhileTheCallerGoesOnAndTheNextFilePlays) {
  const HangCase& hang = GetParam();
  ASSERT_EQ(MakeShareTone("song.wav", 3), "");
  ASSERT_NO_FATAL_FAILURE(Mount());
  MakeEngine();
  ASSERT_NO_FATAL_FAILURE(PlayLocal());
  ASSERT_TRUE(hang.blockOpen ? share_->BlockOpen("song.wav") : share_->BlockRead("song.wav"))
      << share_->error();

  const auto before = Clock::now();
  const PlayItemId item = Start(share_->Path("song.wav"), hang.readTag);
  const auto took = Clock::now() - before;
  RecordProperty("start_microseconds",
                 static_cast<int>(std::chrono::duration_cast<std::chrono::microseconds>(took).count()));
  // Had Start waited for the file, its failure would be there already.
  EXPECT_EQ(events_.Waiting(), 0u) << "Start returned after the engine had given the file up";
  ASSERT_TRUE(share_->WaitParked(1, 10s)) << "the file was never asked for: " << share_->ParkedList();

  const std::optional<EngineEvent> failed = events_.Next(item, kHungStartLimit);
  EXPECT_TRUE(IsFailedWith(failed, ShareText())) << Describe(failed);
  EXPECT_GE(share_->ParkedCount(), 1) << "the engine gave up while the file still waited";

  ASSERT_NO_FATAL_FAILURE(PlayLocal());
}

const HangCase kHangCases[] = {
    {"ReadOfATrack", false, true},
    {"ReadOfAnAnnouncement", false, false},
    {"OpenOfATrack", true, true},
    {"OpenOfAnAnnouncement", true, false},
};

INSTANTIATE_TEST_SUITE_P(HungShare, AFileThatHangs, ::testing::ValuesIn(kHangCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The share goes dead while one of its files plays: the engine gives the
// file up once it has not moved for its stall time, and the share's next
// file is passed over without asking the share anything.
// A share that is only slow, a read answered every 200 ms: the file is given
// the time it needs to open, on the engine's thread, and plays; it is not
// taken for a dead share.
TEST_F(AHungShare, AFileReadAt200MsPerReadOpensAndPlays) {
  ASSERT_EQ(MakeShareTone("slow.mp3", 2), "");
  ASSERT_NO_FATAL_FAILURE(Mount());
  ASSERT_TRUE(share_->Slow("slow.mp3", 200)) << share_->error();
  MakeEngine();
  const auto begin = Clock::now();
  const PlayItemId item = Start(share_->Path("slow.mp3"), true);
  EXPECT_LT(Clock::now() - begin, kAtOnce) << "the start waited for the file";
  const std::optional<EngineEvent> started =
      events_.Next(item, std::chrono::milliseconds(MediaOpenWaitMilliseconds) + kMargin);
  ASSERT_TRUE(started && started->kind == EngineEvent::Kind::Started) << Describe(started);
  ASSERT_TRUE(share_->Unblock("slow.mp3")) << share_->error();
  const std::optional<EngineEvent> ended = events_.Next(item, 10s);
  EXPECT_TRUE(ended && ended->kind == EngineEvent::Kind::Ended) << Describe(ended);
}

// The next item queued while one plays, on a share whose read hangs: the
// item that plays goes on to its own end, an ordinary one, and nothing is
// taken for stalled.
class AQueuedFileOnAHungShare : public AHungShare, public ::testing::WithParamInterface<int> {};

TEST_P(AQueuedFileOnAHungShare, WhoseReadHangsLeavesTheItemThatPlaysAlone) {
  // Every read waits, or only those after the tag (the last 128 bytes):
  // then the first read of the stream would be the one that hangs.
  const int afterBytes = GetParam();
  ASSERT_EQ(MakeShareTone("next.wav", 1), "");
  ASSERT_NO_FATAL_FAILURE(Mount());
  if (afterBytes == 0)
    ASSERT_TRUE(share_->BlockRead("next.wav")) << share_->error();
  else
    ASSERT_TRUE(share_->BlockAfter("next.wav", afterBytes)) << share_->error();
  // Long enough for the queued file to be looked at before its stream ends.
  ASSERT_EQ(integration::MakeTone(folder_ / "three.wav", 3, 550), "");
  MakeEngine();
  const PlayItemId item = Start(folder_ / "three.wav", true);
  const std::optional<EngineEvent> started = events_.Next(item, 10s);
  ASSERT_TRUE(started && started->kind == EngineEvent::Kind::Started) << Describe(started);
  EngineStart next;
  next.item = ++lastItem_;
  next.path = share_->Path("next.wav");
  next.readTag = true;
  engine_->Queue(next);
  const std::optional<EngineEvent> ended = events_.Next(item, 8s);
  ASSERT_TRUE(ended && ended->kind == EngineEvent::Kind::Ended) << Describe(ended);
  EXPECT_FALSE(ended->handedOver);
}

INSTANTIATE_TEST_SUITE_P(HungShare, AQueuedFileOnAHungShare, ::testing::Values(0, 128),
                         [](const auto& info) { return info.param == 0 ? "EveryRead" : "ReadsAfterTheTag"; });

TEST_F(AHungShare, DyingWhileAFilePlaysStallsItAndPassesTheShareOver) {
  ASSERT_EQ(MakeShareTone("long.wav", 6), "");
  ASSERT_EQ(MakeShareTone("next.wav", 1), "");
  ASSERT_NO_FATAL_FAILURE(Mount());
  DeviceEngine::Options options;
  MakeEngine(options);
  ASSERT_NO_FATAL_FAILURE(PlayLocal());

  const std::string path = share_->Path("long.wav");
  const PlayItemId item = Start(path, true);
  const std::optional<EngineEvent> started = events_.Next(item, 10s);
  ASSERT_TRUE(started && started->kind == EngineEvent::Kind::Started) << Describe(started);
  std::this_thread::sleep_for(1s);
  EXPECT_GT(engine_->Position(), 0) << "the file does not play";
  ASSERT_TRUE(share_->Die()) << share_->error();
  const auto died = Clock::now();

  const std::optional<EngineEvent> stalled = events_.Next(item, options.stallAfter + 2s + kMargin);
  const auto after = Clock::now() - died;
  RecordProperty("stalled_after_milliseconds",
                 static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(after).count()));
  ASSERT_TRUE(stalled && stalled->kind == EngineEvent::Kind::Stalled) << Describe(stalled);
  EXPECT_EQ(stalled->text, DeviceEngine::StalledText(path));
  EXPECT_GE(after, options.stallAfter) << "given up before it had stood still for its stall time";

  // The engine is told of the stall before the device lets go of the
  // stalled file, which takes the device's deadlines; after that the share's
  // files fail without being asked for, well before a tag read would give up.
  const int parked = share_->ParkedCount();
  const PlayItemId next = Start(share_->Path("next.wav"), true);
  const std::optional<EngineEvent> failed = events_.Next(
      next, std::chrono::milliseconds(MediaStopWaitMilliseconds + MediaCloseWaitMilliseconds) + kAtOnce);
  EXPECT_TRUE(IsFailedWith(failed, ShareText())) << Describe(failed);
  const int threads = ThreadCount();
  const int stuck = engine_->StuckThreads() + GstMediaDevice::StuckPipelines();
  const PlayItemId again = Start(share_->Path("long.wav"), true);
  const std::optional<EngineEvent> passed = events_.Next(again, kAtOnce);
  EXPECT_TRUE(IsFailedWith(passed, ShareText())) << Describe(passed);
  EXPECT_EQ(share_->ParkedCount(), parked) << "the dead share was asked: " << share_->ParkedList();
  EXPECT_EQ(engine_->StuckThreads() + GstMediaDevice::StuckPipelines(), stuck);
  EXPECT_LE(ThreadCount(), threads);

  ASSERT_NO_FATAL_FAILURE(PlayLocal());
}

// Every file of the share hangs at its first read, and the programme starts
// one after another: the threads and descriptors they hold stay few, and all
// are let go of once the share answers again. Once per retry interval (here
// a few seconds) a file is tried; with no interval, every start tries while
// fewer than the engine's limit of calls are stuck.
struct ManyCase {
  const char* name;
  bool readTag;
  std::chrono::milliseconds retryEvery;
};

void PrintTo(const ManyCase& many, std::ostream* os) { *os << many.name; }

class ManyFilesThatHang : public AHungShare, public ::testing::WithParamInterface<ManyCase> {};

TEST_P(ManyFilesThatHang, HoldFewThreadsAndDescriptorsAndLetThemGoOnceTheShareAnswers) {
  const ManyCase& many = GetParam();
  constexpr int kFiles = 50;
  ASSERT_EQ(MakeShareTone("f0.wav", 0.5), "");
  for (int i = 1; i < kFiles; ++i)
    std::filesystem::copy_file(source_ + "/f0.wav", source_ + "/f" + std::to_string(i) + ".wav");
  ASSERT_NO_FATAL_FAILURE(Mount());
  DeviceEngine::Options options;
  options.retryShareEvery = many.retryEvery;
  // Each read left in the share costs a tag deadline (an open's where no
  // tag is read): 2 s and 3 s instead of the engine's 5 s and 15 s hold the
  // same threads and descriptors in less time.
  options.tagDeadline = 2s;
  options.openDeadline = 3s;
  MakeEngine(options);
  ASSERT_NO_FATAL_FAILURE(PlayLocal());
  const int threads = ThreadCount();
  const int descriptors = DescriptorCount();
  for (int i = 0; i < kFiles; ++i)
    ASSERT_TRUE(share_->BlockRead("f" + std::to_string(i) + ".wav")) << share_->error();

  int mostThreads = threads, mostDescriptors = descriptors;
  for (int i = 0; i < kFiles; ++i) {
    SCOPED_TRACE("file " + std::to_string(i));
    const PlayItemId item = Start(share_->Path("f" + std::to_string(i) + ".wav"), many.readTag);
    const std::optional<EngineEvent> failed = events_.Next(item, kHungStartLimit);
    ASSERT_TRUE(IsFailedWith(failed, ShareText())) << Describe(failed);
    mostThreads = std::max(mostThreads, ThreadCount());
    mostDescriptors = std::max(mostDescriptors, DescriptorCount());
  }
  RecordProperty("files_waiting", share_->ParkedCount());
  RecordProperty("most_threads_added", mostThreads - threads);
  RecordProperty("most_descriptors_added", mostDescriptors - descriptors);
  EXPECT_LE(mostThreads, threads + 10);
  EXPECT_LE(mostDescriptors, descriptors + 10);

  ASSERT_TRUE(share_->Revive()) << share_->error();
  // The share's file plays again once it is tried.
  bool played = false;
  for (const auto end = Clock::now() + many.retryEvery + 15s; !played && Clock::now() < end;) {
    const PlayItemId item = Start(share_->Path("f0.wav"), many.readTag);
    const std::optional<EngineEvent> answer = events_.Next(item, kHungStartLimit);
    ASSERT_TRUE(answer) << "no answer to a start";
    if (answer->kind == EngineEvent::Kind::Started) {
      const std::optional<EngineEvent> ended = events_.Next(item, 5s);
      EXPECT_TRUE(ended && ended->kind == EngineEvent::Kind::Ended) << Describe(ended);
      played = true;
    } else {
      ASSERT_TRUE(IsFailedWith(answer, ShareText())) << Describe(answer);
      std::this_thread::sleep_for(250ms);
    }
  }
  EXPECT_TRUE(played) << "the share's files are still passed over once it answers";

  const auto end = Clock::now() + 10s;
  while ((ThreadCount() > threads + 2 || DescriptorCount() > descriptors + 2) && Clock::now() < end)
    std::this_thread::sleep_for(50ms);
  EXPECT_LE(ThreadCount(), threads + 2);
  EXPECT_LE(DescriptorCount(), descriptors + 2);
  EXPECT_EQ(engine_->StuckThreads() + GstMediaDevice::StuckPipelines(), 0);
}

const ManyCase kManyCases[] = {
    {"TracksTriedOncePerInterval", true, 3s},
    {"AnnouncementsTriedOncePerInterval", false, 3s},
    {"TracksTriedAtEveryStart", true, 0ms},
    {"AnnouncementsTriedAtEveryStart", false, 0ms},
};

INSTANTIATE_TEST_SUITE_P(HungShare, ManyFilesThatHang, ::testing::ValuesIn(kManyCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The threads of this process waiting for an answer of a FUSE file system
// (the kernel's request_wait_answer): the reads left in the shares.
int ThreadsInFuseReads() {
  int count = 0;
  std::error_code ec;
  for (std::filesystem::directory_iterator it("/proc/self/task", ec), end; !ec && it != end;
       it.increment(ec)) {
    std::ifstream wchan(it->path() / "wchan");
    std::string where;
    if (std::getline(wchan, where) && where == "request_wait_answer") ++count;
  }
  return count;
}

// Eight shares, each a server of its own that stops answering, one file of
// each in turn and then a local one: the threads left in their reads, the
// engine's and GStreamer's alike, never number more than the cap of four,
// the threads and descriptors stay within 10 of what there was before, and
// the local file plays. The first look at each share after the first one
// found dead is a short one.
TEST_F(AHungShare, EightDeadSharesHoldNoMoreThanFourReadsAndTheLocalFilePlays) {
  constexpr int kShares = 8;
  const DeviceEngine::Options defaults;
  std::vector<std::unique_ptr<HangFs>> shares;
  for (int i = 0; i < kShares; ++i) {
    const std::string source = folder_ / ("share" + std::to_string(i));
    ASSERT_EQ(mkdir(source.c_str(), 0755), 0);
    ASSERT_EQ(integration::MakeTone(source + "/song.wav", 1), "");
    shares.push_back(std::make_unique<HangFs>(source));
    ASSERT_TRUE(shares.back()->ok()) << shares.back()->error();
  }
  MakeEngine();
  ASSERT_NO_FATAL_FAILURE(PlayLocal());
  const int threads = ThreadCount();
  const int descriptors = DescriptorCount();
  // Every read of the share's file waits (the tag's first), or only those
  // past its tag (GStreamer's own).
  for (int i = 0; i < kShares; ++i)
    ASSERT_TRUE(i % 2 == 0 ? shares[i]->BlockRead("song.wav") : shares[i]->BlockAfter("song.wav", 128));

  int mostInReads = 0, mostThreads = threads, mostDescriptors = descriptors;
  const auto began = Clock::now();
  for (int i = 0; i < kShares; ++i) {
    SCOPED_TRACE("share " + std::to_string(i));
    const PlayItemId item = Start(shares[i]->Path("song.wav"), true);
    for (auto end = Clock::now() + kHungStartLimit; events_.Waiting() == 0 && Clock::now() < end;) {
      mostInReads = std::max(mostInReads, ThreadsInFuseReads());
      std::this_thread::sleep_for(50ms);
    }
    const std::optional<EngineEvent> failed = events_.Next(item, 1s);
    EXPECT_TRUE(IsFailedWith(failed, DeviceEngine::ShareText(shares[i]->mount_point()))) << Describe(failed);
    mostInReads = std::max(mostInReads, ThreadsInFuseReads());
    mostThreads = std::max(mostThreads, ThreadCount());
    mostDescriptors = std::max(mostDescriptors, DescriptorCount());
  }
  const auto pass = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - began);
  RecordProperty("first_pass_milliseconds", static_cast<int>(pass.count()));
  RecordProperty("most_threads_in_reads", mostInReads);
  RecordProperty("most_threads_added", mostThreads - threads);
  RecordProperty("most_descriptors_added", mostDescriptors - descriptors);
  std::printf(
      "first pass over %d dead shares: %lld ms; at most %d threads in their reads, +%d threads, "
      "+%d descriptors\n",
      kShares, static_cast<long long>(pass.count()), mostInReads, mostThreads - threads,
      mostDescriptors - descriptors);
  EXPECT_LE(mostInReads, defaults.maxStuck);
  EXPECT_LE(mostThreads, threads + 10);
  EXPECT_LE(mostDescriptors, descriptors + 10);
  ASSERT_NO_FATAL_FAILURE(PlayLocal());

  engine_.reset();
  for (auto& share : shares) share->Stop();
}

// A VBR .mp3 without a header that counts its frames tells its length only
// once its frames have been parsed to the end. Handed over on a slow share
// that then dies in the middle of that, it holds nothing up: a Stop and the
// next start are served within the device's own deadlines.
TEST_F(AHungShare, AStopDuringAHandOverWhoseLengthScanHangsIsServed) {
  const std::string wav = source_ + "/vbr.source.wav";
  ASSERT_EQ(integration::RunShell("sox -q -n -r 44100 -c 2 -b 16 '" + wav +
                                  "' synth 60 pinknoise tremolo 0.3 90 && lame --quiet -V 4 -t '" + wav +
                                  "' '" + source_ + "/vbr.mp3' && rm '" + wav + "'"),
            0);
  ASSERT_EQ(integration::MakeTone(folder_ / "first.wav", 1.5, 550), "");
  ASSERT_NO_FATAL_FAILURE(Mount());
  ASSERT_TRUE(share_->Slow("vbr.mp3", 40)) << share_->error();
  MakeEngine();
  const PlayItemId first = Start(folder_ / "first.wav", true);
  const std::optional<EngineEvent> started = events_.Next(first, 10s);
  ASSERT_TRUE(started && started->kind == EngineEvent::Kind::Started) << Describe(started);
  EngineStart next;
  next.item = ++lastItem_;
  next.path = share_->Path("vbr.mp3");
  next.readTag = true;
  engine_->Queue(next);
  // The first file has ended and the queued one taken over; its frames are
  // being parsed for its length (some seconds at this pace) when the share
  // dies under the scan.
  std::this_thread::sleep_for(2500ms);
  ASSERT_TRUE(share_->Die()) << share_->error();

  const auto stopped = Clock::now();
  engine_->Stop();
  const PlayItemId local = Start(folder_ / "local.wav", true);
  const auto limit =
      std::chrono::milliseconds(MediaStopWaitMilliseconds + MediaCloseWaitMilliseconds) + kMargin;
  const std::optional<EngineEvent> answer = events_.Next(local, limit);
  const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - stopped);
  RecordProperty("stop_and_start_milliseconds", static_cast<int>(took.count()));
  std::printf("Stop and the next start during the hand-over's length scan: %lld ms\n",
              static_cast<long long>(took.count()));
  ASSERT_TRUE(answer) << "the next start was not served within " << limit.count() << " ms";
  EXPECT_EQ(answer->kind, EngineEvent::Kind::Started) << Describe(answer);
}

}  // namespace
