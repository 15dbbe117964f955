// The loudness meter on real files (GStreamer and libebur128), and the
// leveller over it on a share that stops answering (tests/support/hang_fs.h):
// the measurement stuck in a read is left to its thread, the other files are
// measured, and the share's files are measured once it answers again.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <thread>

#include "levelling/core/leveller.h"
#include "levelling/gst/loudness_meter.h"
#include "tests/integration/integration_rig.h"
#include "tests/support/hang_fs.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using integration::TempFolder;

MeterOutcome Measure(const std::string& path) {
  std::atomic<std::uint64_t> progress{0};
  MeterOutcome outcome = MeasureLoudness(path, progress);
  if (outcome.measured) {
    EXPECT_GT(progress.load(), 0u) << path;
  }
  return outcome;
}

// A 440 Hz sine at half scale: about -6.7 LUFS in stereo, a true peak of
// -6.02 dBTP. The same tone encoded, in mono, or 12 dB lower measures as it
// sounds: the same, the same (a mono file plays on both speakers), 12 LU less.
TEST(LoudnessMeter, MeasuresTheFilesAsTheySound) {
  TempFolder folder;
  ASSERT_EQ(integration::MakeTone(folder / "tone.wav", 3), "");
  ASSERT_EQ(integration::MakeTone(folder / "tone.mp3", 3), "");
  std::string log;
  ASSERT_EQ(
      integration::RunShell(
          "sox -q -n -r 44100 -c 1 -b 16 '" + (folder / "mono.wav") + "' synth 3 sine 440 vol 0.5", &log),
      0)
      << log;
  ASSERT_EQ(integration::RunShell(
                "sox -q '" + (folder / "tone.wav") + "' '" + (folder / "quiet.wav") + "' vol -12dB", &log),
            0)
      << log;
  const MeterOutcome tone = Measure(folder / "tone.wav");
  ASSERT_TRUE(tone.measured) << tone.error;
  EXPECT_NEAR(tone.measured->loudness, -6.7, 0.5);
  EXPECT_NEAR(tone.measured->truePeak, -6.02, 0.2);
  // The encoder's delay and padding put a little silence at the ends of the
  // .mp3, which its first and last blocks take in.
  struct Case {
    const char* name;
    double offset, within;
  };
  for (const Case& c :
       {Case{"tone.mp3", 0.0, 0.6}, Case{"mono.wav", 0.0, 0.2}, Case{"quiet.wav", -12.0, 0.2}}) {
    const MeterOutcome other = Measure(folder / c.name);
    ASSERT_TRUE(other.measured) << c.name << ": " << other.error;
    EXPECT_NEAR(other.measured->loudness, tone.measured->loudness + c.offset, c.within) << c.name;
  }
}

TEST(LoudnessMeter, AFileThatIsNotSoundIsNotMeasured) {
  TempFolder folder;
  integration::RunShell("printf 'no es sonido' > '" + (folder / "text.mp3") + "'");
  for (const std::string& path : {folder / "text.mp3", folder / "missing.wav"}) {
    const MeterOutcome outcome = Measure(path);
    EXPECT_FALSE(outcome.measured) << path;
    EXPECT_FALSE(outcome.error.empty()) << path;
  }
}

TEST(LevellerOnAShare, AMeasurementStuckInADeadReadIsLeftBehindAndTriedAgainLater) {
  std::string why;
  if (!HangFs::Available(&why)) GTEST_SKIP() << why;
  TempFolder folder;
  const std::string source = folder / "share";
  ASSERT_EQ(mkdir(source.c_str(), 0755), 0);
  ASSERT_EQ(integration::MakeTone(source + "/hung.wav", 2), "");
  ASSERT_EQ(integration::MakeTone(folder / "local.wav", 2), "");
  HangFs share(source);
  ASSERT_TRUE(share.ok()) << share.error();
  ASSERT_TRUE(share.BlockAfter("hung.wav", 65536));  // its header reads, then nothing

  PlayList tracks, announcements;
  Leveller::Options options;
  options.stallAfter = 1s;
  options.retryShareEvery = 1s;
  auto leveller = std::make_unique<Leveller>(tracks, announcements, folder.Path(), MeasureLoudness, options);
  ListEntry hung, local;
  hung.SubItems[0] = share.Path("hung.wav");
  local.SubItems[0] = folder / "local.wav";
  tracks.Append({hung, local});
  const auto until = Clock::now() + 20s;
  while (!(leveller->MeasurementOf(local.SubItems[0]) && leveller->StuckThreads() == 1) &&
         Clock::now() < until)
    std::this_thread::sleep_for(20ms);
  EXPECT_TRUE(leveller->MeasurementOf(local.SubItems[0])) << "the local file waited for the share";
  EXPECT_EQ(leveller->StuckThreads(), 1);
  EXPECT_FALSE(leveller->MeasurementOf(hung.SubItems[0]));

  // The share answers again: the stuck read returns, and the next try of the
  // share measures its file.
  ASSERT_TRUE(share.Unblock("hung.wav"));
  while (!leveller->MeasurementOf(hung.SubItems[0]) && Clock::now() < until)
    std::this_thread::sleep_for(20ms);
  EXPECT_TRUE(leveller->MeasurementOf(hung.SubItems[0]));
  while (leveller->StuckThreads() > 0 && Clock::now() < until) std::this_thread::sleep_for(20ms);
  EXPECT_EQ(leveller->StuckThreads(), 0);
  leveller.reset();
  share.Stop();
}

}  // namespace
