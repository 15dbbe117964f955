// The program's own sink with no sound server and no sound card: the owner is
// warned once, and the programme still runs in real time, item after item.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "playback/gst/gst_media_device.h"
#include "tests/integration/integration_rig.h"
#include "tests/support/scoped_environment.h"

namespace {

using namespace std::chrono_literals;
using integration::ProgrammeRig;
using integration::TempFolder;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

TEST(WithoutAnySoundOutput, TheOwnerIsWarnedOnceAndTheProgrammeAdvances) {
  TempFolder folder;
  ASSERT_TRUE(folder.Ok());
  for (const char* name : {"t0.wav", "t1.mp3", "spot.wav"})
    ASSERT_EQ(integration::MakeTone(folder / name, 1.0), "") << name;

  // A server address where nothing listens, no autospawn, and an empty ALSA
  // configuration, so that no sound card is found either.
  ScopedEnvironment env;
  std::ofstream(folder / "client.conf") << "autospawn = no\n";
  std::ofstream(folder / "asound.conf").flush();
  env.Set("PULSE_SERVER", "unix:" + folder / "no-server-here");
  env.Set("PULSE_CLIENTCONFIG", folder / "client.conf");
  env.Set("ALSA_CONFIG_PATH", folder / "asound.conf");

  GstMediaDevice device(GstMediaDevice::Sink::Auto);
  std::vector<std::string> warnings;
  device.SetWarningHandler([&](const std::string& text) { warnings.push_back(text); });
  ProgrammeRig rig(device);
  ProgrammeRig::Add(rig.tracks, {folder / "t0.wav", folder / "t1.mp3"});
  ProgrammeRig::Add(rig.announcements, {folder / "spot.wav"});
  rig.settings.TracksBetweenBreaks = 2;
  rig.settings.AnnouncementsPerBreak = 1;
  ASSERT_TRUE(rig.scheduler.Play());

  // The silent sink runs in real time: a 1 s file is still playing right
  // after its start (it does not race through the list), and ends on its own.
  std::vector<bool> playingAfterStart;
  bool stuck = false;
  std::vector<bool> intoNothing;
  auto settle = [&] {
    playingAfterStart.push_back(device.Mode() == MediaMode::Playing);
    intoNothing.push_back(device.PlaysIntoNothing());
    if (!integration::WaitUntilNotPlaying(device, 5s)) stuck = true;
  };
  std::vector<std::string> ticks;
  for (int i = 0; i < 6 && !stuck; ++i) {
    ticks.push_back(rig.Step(settle));
    if (i == 0) {
      EXPECT_EQ(warnings.size(), 1u) << "the warning comes with the first start";
    }
  }
  ASSERT_FALSE(stuck) << "a 1 s file still played after 5 s";

  EXPECT_THAT(ticks, ElementsAre("t0.wav", "t1.mp3", "spot.wav", "t0.wav", "t1.mp3", "spot.wav"));
  EXPECT_THAT(playingAfterStart, ElementsAreArray(std::vector<bool>(6, true)));
  // What the log is told: nobody hears any of them.
  EXPECT_THAT(intoNothing, ElementsAreArray(std::vector<bool>(6, true)));
  EXPECT_TRUE(rig.errors.empty()) << rig.errors[0];
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0], GstMediaDevice::NoSoundServerText);
  rig.scheduler.Stop();
}

}  // namespace
