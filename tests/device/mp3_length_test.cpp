// MP3 on the device: the length of a variable-bitrate file without a frame
// count, which only reading all its frames can tell, and the decoder chosen.
#include <gst/gst.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "device/media_files.h"
#include "playback/gst/gst_media_device.h"

namespace {

using media_test::MediaFiles;
using media_test::RunShell;

// 2 s of noise then 2 s of a sine, so the bitrate swings between the two;
// GStreamer's MP3 encoder writes no frame count.
std::string MakeVariableBitrateMp3(std::string* problem) {
  const std::string folder = MediaFiles::Get().Folder();
  const std::string path = folder + "/variable.mp3";
  if (std::filesystem::exists(path)) return path;
  const std::string command = "cd '" + folder +
                              "' && sox -q -n -r 44100 -c 2 -b 16 v-noise.wav synth 2 whitenoise vol 0.3 && "
                              "sox -q -n -r 44100 -c 2 -b 16 v-sine.wav synth 2 sine 440 vol 0.5 && "
                              "sox v-noise.wav v-sine.wav v-both.wav && "
                              "gst-launch-1.0 -q filesrc location=v-both.wav ! wavparse ! audioconvert ! "
                              "lamemp3enc target=quality quality=4 ! filesink location=variable.mp3 2>&1";
  if (RunShell(command, problem) != 0) return {};
  return path;
}

TEST(Mp3Length, AVariableBitrateFileWithoutAFrameCountIsReadToItsEnd) {
  REQUIRE_MEDIA_FILES();
  std::string problem;
  const std::string path = MakeVariableBitrateMp3(&problem);
  ASSERT_FALSE(path.empty()) << problem;

  GstMediaDevice device(GstMediaDevice::Sink::FakeNoSync);
  device.SetFileName(path);
  device.Open();
  // 4 s of sound; the encoder adds up to about two frames (52 ms) of its own.
  // Taken from the first frame's bitrate the length would be off by seconds.
  EXPECT_NEAR(device.Length(), 4000, 100);
}

// libav's MP3 decoder would map libavcodec (about 40 MB) for every .mp3.
TEST(Mp3Decoder, Mpg123GoesBeforeLibavOnceADeviceIsMade) {
  GstMediaDevice device(GstMediaDevice::Sink::FakeNoSync);
  GstPluginFeature* mpg123 = gst_registry_lookup_feature(gst_registry_get(), "mpg123audiodec");
  GstPluginFeature* libav = gst_registry_lookup_feature(gst_registry_get(), "avdec_mp3");
  const bool both = mpg123 && libav;
  const guint mpg123Rank = mpg123 ? gst_plugin_feature_get_rank(mpg123) : 0;
  const guint libavRank = libav ? gst_plugin_feature_get_rank(libav) : 0;
  if (mpg123) gst_object_unref(mpg123);
  if (libav) gst_object_unref(libav);
  if (!both) GTEST_SKIP() << "mpg123audiodec or avdec_mp3 is not installed";
  EXPECT_GT(mpg123Rank, libavRank);
}

}  // namespace
