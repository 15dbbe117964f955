// Announcements of 1 s between .wav tracks, through the GStreamer device:
// playback reads such a file through as soon as it is set to follow, before
// its own stream starts, so the item after it must be queued already; every
// item after the first is handed over, in the programme's order.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "playback/gst/decodable.h"
#include "playback/gst/gst_media_device.h"
#include "tests/integration/integration_rig.h"

namespace {

using namespace std::chrono_literals;
using integration::BaseName;
using integration::ProgrammeRig;
using integration::TempFolder;
using ::testing::ElementsAre;

TEST(ShortSpots, OneSecondAnnouncementsBetweenWavTracksAreAllHandedOver) {
  TempFolder folder;
  ASSERT_TRUE(folder.Ok());
  std::vector<std::string> tracks, spots;
  for (int i = 0; i < 3; ++i) {
    tracks.push_back(folder / ("t" + std::to_string(i) + ".wav"));
    spots.push_back(folder / ("a" + std::to_string(i) + ".wav"));
    ASSERT_EQ(integration::MakeTone(tracks.back(), 2.0, 440), "");
    ASSERT_EQ(integration::MakeTone(spots.back(), 1.0, 880), "");
  }
  GstMediaDevice device(GstMediaDevice::Sink::FakeSync);
  DeviceEngine::Options options = ProgrammeRig::EngineOptions();
  options.decodable = FileDecodes;  // as the program's engine looks
  ProgrammeRig rig(device, 1, options, true);
  rig.settings.TracksBetweenBreaks = 1;
  rig.settings.AnnouncementsPerBreak = 1;
  ProgrammeRig::Add(rig.tracks, tracks);
  ProgrammeRig::Add(rig.announcements, spots);
  ASSERT_TRUE(rig.scheduler.Play());
  rig.scheduler.Tick();
  constexpr std::size_t items = 8;
  rig.DeliverWhile([&] { return rig.recorder.Started().size() < items; }, 40s);

  std::vector<std::string> played;
  for (const std::string& path : rig.recorder.Started()) played.push_back(BaseName(path));
  ASSERT_GE(played.size(), items);
  played.resize(items);
  EXPECT_THAT(played,
              ElementsAre("t0.wav", "a0.wav", "t1.wav", "a1.wav", "t2.wav", "a2.wav", "t0.wav", "a0.wav"));
  EXPECT_EQ(rig.recorder.Plays(), 1u)
      << "an item after a 1 s announcement started anew instead of being handed over";
  EXPECT_THAT(rig.errors, ElementsAre());
}

}  // namespace
