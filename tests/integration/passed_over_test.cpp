// Files passed over through the GStreamer device: they count towards no break,
// and a list in which no track opens stops playback after one pass.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "playback/core/start_failures.h"
#include "playback/gst/gst_media_device.h"
#include "tests/integration/integration_rig.h"

namespace {

using namespace std::chrono_literals;
using integration::ProgrammeRig;
using integration::TempFolder;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;

constexpr double kToneSeconds = 0.3;

// Each tick steps the rig once and hands it a wait that lets the item play out. The wait's result
// is dropped, so an item that outlasts 5 s is not reported here. A tick yields the name of the
// file started, "!" when it brought a message, or "-" when it brought neither.
std::vector<std::string> RunTicks(ProgrammeRig& rig, MediaDevice& device, int ticks) {
  std::vector<std::string> out;
  for (int i = 0; i < ticks; ++i)
    out.push_back(rig.Step([&] { integration::WaitUntilNotPlaying(device, 5s); }));
  return out;
}

TEST(PassedOver, AMissingTrackDoesNotBringTwoBreaksBackToBack) {
  TempFolder folder;
  ASSERT_TRUE(folder.Ok());
  ASSERT_EQ(integration::MakeTone(folder / "la440.wav", kToneSeconds, 440), "");
  ASSERT_EQ(integration::MakeTone(folder / "do550.mp3", kToneSeconds, 550), "");
  ASSERT_EQ(integration::MakeTone(folder / "spot.wav", kToneSeconds, 880), "");

  GstMediaDevice device(GstMediaDevice::Sink::FakeSync);
  ProgrammeRig rig(device);
  ProgrammeRig::Add(rig.tracks, {folder / "la440.wav", folder / "missing.wav", folder / "do550.mp3"});
  ProgrammeRig::Add(rig.announcements, {folder / "spot.wav"});
  rig.settings.TracksBetweenBreaks = 1;
  rig.settings.AnnouncementsPerBreak = 1;
  ASSERT_TRUE(rig.scheduler.Play());
  // One pass takes five ticks: two tracks, a break after each, and the missing file. Had that file
  // counted as a track, a second spot.wav would follow it directly. On the second pass it gives
  // "-" because its one message has already been given.
  EXPECT_THAT(RunTicks(rig, device, 10), ElementsAre("la440.wav", "spot.wav", "!", "do550.mp3", "spot.wav",
                                                     "la440.wav", "spot.wav", "-", "do550.mp3", "spot.wav"));
  ASSERT_EQ(rig.errors.size(), 1u);
  EXPECT_THAT(rig.errors[0], HasSubstr("missing.wav"));
  rig.scheduler.Stop();
}

TEST(PassedOver, AListInWhichNoTrackOpensStopsAfterOnePassWithOneMessage) {
  TempFolder folder;
  ASSERT_TRUE(folder.Ok());
  // A folder named like a track exists on disk, so it fails differently from the missing path and
  // from the file without bytes.
  ASSERT_TRUE(std::filesystem::create_directory(folder / "folder.wav"));
  { std::ofstream(folder / "empty.mp3").flush(); }
  ASSERT_EQ(integration::MakeTone(folder / "spot.wav", kToneSeconds), "");

  GstMediaDevice device(GstMediaDevice::Sink::FakeSync);
  for (bool random : {false, true}) {
    SCOPED_TRACE(random ? "random order" : "list order");
    ProgrammeRig rig(device, 5);
    ProgrammeRig::Add(rig.tracks, {folder / "missing.wav", folder / "folder.wav", folder / "empty.mp3"});
    ProgrammeRig::Add(rig.announcements, {folder / "spot.wav"});
    rig.settings.TracksBetweenBreaks = 1;
    rig.settings.RandomOrder = random;
    ASSERT_TRUE(rig.scheduler.Play());
    // The three files give three messages, and the fourth tick brings the one for the whole list,
    // errors[3]. spot.wav never starts although a break is due after every track, since no track
    // has counted.
    EXPECT_THAT(RunTicks(rig, device, 8), ElementsAre("!", "!", "!", "!", "-", "-", "-", "-"));
    ASSERT_EQ(rig.errors.size(), 4u);
    EXPECT_EQ(rig.errors[3], NoTrackPlayableText);
    // Playback waits for the files to come back.
    EXPECT_EQ(rig.scheduler.Playing(), 1);
    EXPECT_TRUE(rig.scheduler.Stop());
    EXPECT_FALSE(rig.recorder.Mode() == MediaMode::Playing);
  }
}

}  // namespace
