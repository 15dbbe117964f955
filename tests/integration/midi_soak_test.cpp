// MIDI and WAV starts in turn, many of them, on one GStreamer device: the
// threads and the resident memory come back to what they were, whatever the
// number of MIDI starts, whether each file is opened after a Close or takes
// over from the one before on the same playbin.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>

#include "playback/gst/gst_media_device.h"
#include "tests/device/media_files.h"
#include "tests/integration/integration_rig.h"
#include "tests/support/process_figures.h"

namespace {

using namespace std::chrono_literals;
using integration::TempFolder;
using media_test::PollUntil;

// MIDI and WAV pairs played to their ends, as fast as they decode, then
// pairs closed while they still sound, in real time.
constexpr int kPairsToTheEnd = 150;
constexpr int kPairsCut = 10;
// GStreamer's and the allocator's pools reach their size over the first few.
constexpr int kWarmUpPairs = 10;
// The libraries of the first MIDI start stay loaded (GStreamer never unloads
// a plugin); from the second on, a start that kept as little as 15 kB would
// pass this bound over the pairs of the soak.
constexpr long kGrowthBoundKb = 2 * 1024;
// GLib keeps two idle threads of its own for the next streams.
constexpr int kThreadNoise = 2;
// MIDI and WAV pairs handed over one to the other in real time, never
// closed: a few to settle, then those measured. Each synthesiser kept would
// hold its sound font (about 8 MB) and a thread.
constexpr int kHandOverWarmUpPairs = 2;
constexpr int kHandOverPairs = 10;
// Less than one synthesiser kept: the heap of a machine busy with other
// work was seen 3.5 MB higher after the ten, with every synthesiser gone.
constexpr long kHandOverGrowthBoundKb = 6 * 1024;

class MidiSoak : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(folder_.Ok());
    const char* scripts = std::getenv("TANDEMIA_TEST_SCRIPTS");
    ASSERT_TRUE(scripts) << "TANDEMIA_TEST_SCRIPTS is not set (ctest sets it to tests/support)";
    std::string log;
    const int status = integration::RunShell("bash '" + std::string(scripts) + "/make_media.sh' '" +
                                                 folder_.Path() + "' 1 one && bash '" + scripts +
                                                 "/make_media.sh' '" + folder_.Path() + "' 2 two",
                                             &log);
    if (status == 77) GTEST_SKIP() << log;
    ASSERT_EQ(status, 0) << log;
  }

  // One start in the scheduler's order; plays to the end, or is cut after
  // 300 ms. Returns whether the end came.
  bool Start(GstMediaDevice& device, const char* name, bool cut) {
    device.Close();
    device.SetFileName(folder_ / name);
    device.Open();
    device.Rewind();
    device.Length();
    device.Play();
    if (cut) {
      std::this_thread::sleep_for(300ms);
      device.Stop();
      return true;
    }
    return integration::WaitUntilNotPlaying(device, 5s);
  }

  // The threads and the memory while a WAV plays, the same moment each time.
  struct Sample {
    int threads;
    long residentKb;
  };
  Sample WhileAWavPlays(GstMediaDevice& device) {
    device.Close();
    device.SetFileName(folder_ / "one.wav");
    device.Open();
    device.Play();
    std::this_thread::sleep_for(300ms);
    Sample sample{ThreadCount(), ResidentKb()};
    device.Stop();
    device.Close();
    return sample;
  }

  // Polls until the queued file `name` has taken over.
  bool TakenOver(GstMediaDevice& device, const char* name) {
    return PollUntil([&] { return device.TakeOver(); }, 5s) && device.FileName() == folder_ / name;
  }

  // 1 s MIDI files handed over to 2 s WAV files and back, as the engine
  // does it: the next file queued while one plays. playbin asks for the
  // next file once it has read the one that plays: a MIDI file's few bytes
  // at once, so that the file after it is queued before it starts, in the
  // last half second of the WAV, which is read up to a second ahead.
  // Starts with a MIDI file playing and the WAV queued; returns with a WAV
  // playing, the next MIDI file queued, and `sample` taken half a second
  // before that WAV's end.
  void HandOverPairs(GstMediaDevice& device, int pairs, Sample* sample) {
    for (int i = 0;; ++i) {
      ASSERT_TRUE(TakenOver(device, "two.wav")) << "WAV file " << i << " did not take over";
      ASSERT_TRUE(device.QueueNext(folder_ / "one.mid", 1.0));
      const std::int32_t length = device.Length();
      ASSERT_TRUE(PollUntil([&] { return device.Position() >= length - 500; }, 5s));
      if (i + 1 == pairs) {
        *sample = Sample{ThreadCount(), ResidentKb()};
        return;
      }
      ASSERT_TRUE(device.QueueNext(folder_ / "two.wav", 1.0));
      ASSERT_TRUE(TakenOver(device, "one.mid")) << "MIDI file " << i + 1 << " did not take over";
    }
  }

  TempFolder folder_;
};

TEST_F(MidiSoak, ThreadsAndMemoryComeBackAfterAnyNumberOfMidiStarts) {
  GstMediaDevice real(GstMediaDevice::Sink::FakeSync);
  GstMediaDevice fast(GstMediaDevice::Sink::FakeNoSync);
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(Start(fast, "one.wav", false));
  const Sample beforeMidi = WhileAWavPlays(real);

  for (int i = 0; i < kWarmUpPairs; ++i) {
    ASSERT_TRUE(Start(fast, "one.mid", false));
    ASSERT_TRUE(Start(fast, "one.wav", false));
    if (i == 0) Start(real, "one.mid", true);
  }
  const Sample afterFirst = WhileAWavPlays(real);

  for (int i = 0; i < kPairsToTheEnd; ++i) {
    ASSERT_TRUE(Start(fast, "one.mid", false)) << "MIDI start " << i << " never ended";
    ASSERT_TRUE(Start(fast, "one.wav", false)) << "WAV start " << i << " never ended";
  }
  for (int i = 0; i < kPairsCut; ++i) {
    Start(real, "one.mid", true);
    Start(real, "one.wav", true);
  }
  const Sample after = WhileAWavPlays(real);

  std::cout << "threads while a WAV plays: before any MIDI start " << beforeMidi.threads << ", after "
            << kWarmUpPairs << " " << afterFirst.threads << ", after "
            << kWarmUpPairs + kPairsToTheEnd + kPairsCut << " " << after.threads
            << "\nVmRSS kB: " << beforeMidi.residentKb << ", " << afterFirst.residentKb << ", "
            << after.residentKb << "\n";
  RecordProperty("ResidentKb", std::to_string(beforeMidi.residentKb) + " " +
                                   std::to_string(afterFirst.residentKb) + " " +
                                   std::to_string(after.residentKb));
  EXPECT_LE(afterFirst.threads, beforeMidi.threads + kThreadNoise)
      << "the first MIDI starts left threads behind";
  // The first MIDI start loads the synthesiser's libraries for good; the
  // starts after it keep nothing.
  EXPECT_LE(after.threads, beforeMidi.threads + kThreadNoise) << "the MIDI starts left threads behind";
  EXPECT_LT(after.residentKb - afterFirst.residentKb, kGrowthBoundKb)
      << "resident memory grows with the number of MIDI starts";
}

// One file after another on the same playbin, never closed in between: the
// synthesiser of each MIDI file goes once the file after it has taken over.
TEST_F(MidiSoak, ThreadsAndMemoryComeBackAfterAnyNumberOfMidiHandOvers) {
  GstMediaDevice device(GstMediaDevice::Sink::FakeSync);
  ASSERT_TRUE(Start(device, "one.wav", true));
  const Sample beforeMidi = WhileAWavPlays(device);

  device.Close();
  device.SetFileName(folder_ / "one.mid");
  device.Open();
  ASSERT_TRUE(device.QueueNext(folder_ / "two.wav", 1.0));
  device.Play();
  Sample afterFirst{}, after{};
  HandOverPairs(device, kHandOverWarmUpPairs, &afterFirst);
  if (HasFatalFailure()) return;
  ASSERT_TRUE(device.QueueNext(folder_ / "two.wav", 1.0));
  ASSERT_TRUE(TakenOver(device, "one.mid"));
  HandOverPairs(device, kHandOverPairs, &after);
  if (HasFatalFailure()) return;
  device.Close();

  std::cout << "threads while a WAV plays that took over: before any MIDI start " << beforeMidi.threads
            << ", after " << kHandOverWarmUpPairs << " MIDI files " << afterFirst.threads << ", after "
            << kHandOverWarmUpPairs + kHandOverPairs << " " << after.threads
            << "\nVmRSS kB: " << beforeMidi.residentKb << ", " << afterFirst.residentKb << ", "
            << after.residentKb << "\n";
  RecordProperty("ResidentKb", std::to_string(beforeMidi.residentKb) + " " +
                                   std::to_string(afterFirst.residentKb) + " " +
                                   std::to_string(after.residentKb));
  EXPECT_LE(after.threads, afterFirst.threads + kThreadNoise) << "the MIDI hand-overs left threads behind";
  EXPECT_LT(after.residentKb - afterFirst.residentKb, kHandOverGrowthBoundKb)
      << "resident memory grows with the number of MIDI hand-overs";
}

}  // namespace
