// The media device made while another thread of the program is still in
// gst_init, scanning the plugins into a new registry (a user's first start,
// with the loudness meter's thread starting at the load): GStreamer already
// says it is initialised then, while the elements are not yet known.
#include <gst/gst.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>

#include "playback/gst/gst_media_device.h"
#include "support/scoped_environment.h"

TEST(GstInitRace, ADeviceMadeWhileAnotherThreadScansThePluginsFindsItsElements) {
  // Each test runs in a process of its own: nothing has initialised GStreamer.
  ASSERT_FALSE(gst_is_initialized());
  const std::filesystem::path registry =
      std::filesystem::temp_directory_path() / ("tandemia-registry-" + std::to_string(getpid()) + ".bin");
  std::filesystem::remove(registry);
  ScopedEnvironment env;
  env.Set("GST_REGISTRY", registry.string());
  std::thread scanner([] { gst_init(nullptr, nullptr); });
  while (!gst_is_initialized()) std::this_thread::sleep_for(std::chrono::microseconds(100));
  EXPECT_NO_THROW(GstMediaDevice device(GstMediaDevice::Sink::Auto));
  scanner.join();
  std::filesystem::remove(registry);
}
