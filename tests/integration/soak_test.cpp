// A long run: 2,000 items through the GStreamer device, with breaks, random
// cycles, a Stop and a Play. The device must run exactly the programme the
// scheduler defines (the same run over the fake device, item for item),
// without an error, and without its memory growing with the items played.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "playback/gst/gst_media_device.h"
#include "tests/integration/integration_rig.h"
#include "tests/support/fake_media_device.h"
#include "tests/support/process_figures.h"

namespace {

using namespace std::chrono_literals;
using integration::ProgrammeRig;
using integration::TempFolder;

constexpr int kItems = 2000;
constexpr int kSampleEvery = 200;
constexpr std::uint32_t kSeed = 20240611;
// Random order from item 600 to item 1400 (about 130 cycles of six tracks),
// and a Stop then Play at item 1000, which starts the break pattern and the
// announcements over and draws a new first track.
constexpr int kRandomFrom = 600;
constexpr int kRandomUntil = 1400;
constexpr int kRestartAt = 1000;
// Growth of the resident set allowed after the warm-up. GStreamer's caches
// and the allocator's pools reach their size in the first 200 items; a device
// that keeps nothing per start grew by well under 100 kB over the following
// 1,800 opens on this machine, and the test's own record of the started
// paths adds about 200 kB. A start that kept as little as one small element
// (over 1 kB) would pass 2 MB after 1,800 starts.
constexpr long kGrowthBoundKb = 2 * 1024;

struct SoakRun {
  std::vector<std::string> started;
  std::vector<std::string> errors;
  std::vector<long> residentKb;  // before item 0, then after every kSampleEvery items
  int stuckAt = -1;              // the item that still played after the bounded wait
};

// Runs the programme over `device`; `settle` lets the item just started play out.
SoakRun RunProgramme(MediaDevice& device, const std::vector<std::string>& tracks,
                     const std::vector<std::string>& announcements, const std::function<bool()>& settle,
                     bool sampleMemory) {
  ProgrammeRig rig(device, kSeed);
  ProgrammeRig::Add(rig.tracks, tracks);
  ProgrammeRig::Add(rig.announcements, announcements);
  rig.settings.TracksBetweenBreaks = 3;
  rig.settings.AnnouncementsPerBreak = 2;
  SoakRun run;
  if (!rig.scheduler.Play()) return run;
  if (sampleMemory) run.residentKb.push_back(ResidentKb());
  bool ok = true;
  for (int item = 0; item < kItems && ok; ++item) {
    rig.settings.RandomOrder = item >= kRandomFrom && item < kRandomUntil;
    if (item == kRestartAt) {
      rig.scheduler.Stop();
      rig.scheduler.Play();
    }
    rig.Step([&] { ok = settle(); });
    if (!ok) run.stuckAt = item;
    if (sampleMemory && (item + 1) % kSampleEvery == 0) run.residentKb.push_back(ResidentKb());
  }
  rig.scheduler.Stop();
  run.started = rig.recorder.Started();
  run.errors = rig.errors;
  return run;
}

// The run is made once and shared by the tests below: the same 2,000 items over
// the fake device (the programme as the scheduler defines it) and over the
// GStreamer device.
class Soak : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder_ = new TempFolder;
    ASSERT_TRUE(folder_->Ok());
    struct File {
      const char* name;
      double seconds;
    };
    const File trackFiles[] = {{"s0.wav", 0.2}, {"s1.mp3", 0.3},  {"s2.wav", 0.4},
                               {"s3.mp3", 0.5}, {"s4.wav", 0.25}, {"s5.mp3", 0.35}};
    const File announcementFiles[] = {{"a0.wav", 0.2}, {"a1.mp3", 0.3}, {"a2.wav", 0.2}};
    std::vector<std::string> tracks;
    std::vector<std::string> announcements;
    int frequency = 300;
    for (const File& f : trackFiles) {
      ASSERT_EQ(integration::MakeTone(*folder_ / f.name, f.seconds, frequency += 50), "") << f.name;
      tracks.push_back(*folder_ / f.name);
    }
    for (const File& f : announcementFiles) {
      ASSERT_EQ(integration::MakeTone(*folder_ / f.name, f.seconds, frequency += 50), "") << f.name;
      announcements.push_back(*folder_ / f.name);
    }

    FakeMediaDevice fake;
    expected_ = new SoakRun(RunProgramme(
        fake, tracks, announcements,
        [&] {
          fake.Finish();
          return true;
        },
        false));

    GstMediaDevice device(GstMediaDevice::Sink::FakeNoSync);
    const auto begin = std::chrono::steady_clock::now();
    real_ = new SoakRun(RunProgramme(
        device, tracks, announcements, [&] { return integration::WaitUntilNotPlaying(device, 5s); }, true));
    const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    for (std::size_t i = 0; i < real_->residentKb.size(); ++i)
      curve_ +=
          (i ? " " : "") + std::to_string(i * kSampleEvery) + ":" + std::to_string(real_->residentKb[i]);
    std::cout << "VmRSS kB after items: " << curve_ << "\n" << kItems << " items in " << seconds << " s\n";
  }
  static void TearDownTestSuite() {
    delete expected_;
    delete real_;
    delete folder_;
    expected_ = real_ = nullptr;
    folder_ = nullptr;
  }

  static TempFolder* folder_;
  static SoakRun* expected_;
  static SoakRun* real_;
  static std::string curve_;
};

TempFolder* Soak::folder_ = nullptr;
SoakRun* Soak::expected_ = nullptr;
SoakRun* Soak::real_ = nullptr;
std::string Soak::curve_;

TEST_F(Soak, TwoThousandItemsRunTheScheduledProgrammeWithoutAnError) {
  ASSERT_TRUE(expected_ && real_) << "the run was not made";
  ASSERT_EQ(expected_->started.size(), static_cast<std::size_t>(kItems));
  // The programme holds what it is meant to exercise: breaks of M = 2 after
  // every N = 3 tracks, and tracks out of list order in the random stretch.
  const auto isAnnouncement = [](const std::string& path) { return integration::BaseName(path)[0] == 'a'; };
  const auto announcements =
      std::count_if(expected_->started.begin(), expected_->started.end(), isAnnouncement);
  EXPECT_NEAR(announcements, kItems * 2 / 5, 4);
  int outOfOrder = 0;
  for (int i = kRandomFrom + 1; i < kRandomUntil; ++i) {
    const std::string& a = expected_->started[i - 1];
    const std::string& b = expected_->started[i];
    if (!isAnnouncement(a) && !isAnnouncement(b) && integration::BaseName(a) >= integration::BaseName(b) &&
        !(integration::BaseName(a) == "s5.mp3" && integration::BaseName(b) == "s0.wav"))
      ++outOfOrder;
  }
  EXPECT_GT(outOfOrder, 50) << "the random stretch plays in list order";
  ASSERT_EQ(real_->stuckAt, -1) << "item " << real_->stuckAt << " still played after 5 s";
  EXPECT_TRUE(real_->errors.empty()) << real_->errors.size() << " errors, the first: " << real_->errors[0];
  ASSERT_EQ(real_->started.size(), expected_->started.size());
  for (std::size_t i = 0; i < expected_->started.size(); ++i) {
    ASSERT_EQ(real_->started[i], expected_->started[i]) << "the programmes part at item " << i;
  }
}

// playbin's audio chain would add a software volume element for a sink
// without a volume of its own (the fake sinks, and autoaudiosink when it
// falls back to a fake sink with no sound server), and GStreamer never frees
// the old one when the same playbin prerolls again: about 4 kB a start. The
// device clears the soft-volume flag, so the resident set stays flat.
TEST_F(Soak, ResidentMemoryStaysFlatAfterTheWarmUp) {
  ASSERT_TRUE(real_) << "the run was not made";
  RecordProperty("VmRssKbAfterItems", curve_);
  ASSERT_EQ(real_->residentKb.size(), static_cast<std::size_t>(kItems / kSampleEvery + 1));
  const long afterWarmUp = real_->residentKb[1];
  long highest = afterWarmUp;
  for (std::size_t i = 1; i < real_->residentKb.size(); ++i)
    highest = std::max(highest, real_->residentKb[i]);
  EXPECT_LT(highest - afterWarmUp, kGrowthBoundKb)
      << "resident memory grew by " << highest - afterWarmUp << " kB after the warm-up; curve " << curve_;
}

}  // namespace
