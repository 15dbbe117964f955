// A file whose read never returns (a dead network share, a failing USB
// stick): the device gives up on it within its deadlines, says so, and plays
// the next file; nothing that closes or destroys it waits on that read.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "device/media_files.h"
#include "playback/gst/gst_media_device.h"
#include "tests/support/process_figures.h"

namespace {

using media_test::MediaFiles;
using media_test::RunShell;
using media_test::ScriptsDir;
using media_test::WaitUntilNotPlaying;
using namespace std::chrono_literals;

// Time given beyond a deadline of the device for the thread switches of a
// busy machine.
constexpr auto Slack = 2s;
// The open's deadline in these tests, where a tone on the local disc opens
// in a small part of it: a file that blocks costs this, not the device's
// own 15 s, and the paths are the same.
constexpr auto OpenWait = 3s;

// Runs `call` in a thread of its own and waits for it at most `limit`. When it
// has not returned by then the thread is left to it, with what it holds.
bool ReturnsWithin(std::function<void()> call, std::chrono::milliseconds limit) {
  auto done = std::make_shared<std::promise<void>>();
  std::future<void> returned = done->get_future();
  std::thread([call = std::move(call), done] {
    call();
    done->set_value();
  }).detach();
  return returned.wait_for(limit) == std::future_status::ready;
}

// Each blocking file takes one reader at a time: a test makes one for each
// open.
class ABlockingFile : public ::testing::Test {
 protected:
  void SetUp() override {
    REQUIRE_MEDIA_FILES();
    std::string why;
    if (!MakeBlockingFile(&why)) GTEST_SKIP() << why;
  }
  // Lets the blocked reads return, so that whatever still waits on them ends.
  void TearDown() override { ReleaseBlockingFiles(); }

  // A new blocking file, in `made_`; false with the reason when this machine
  // has none to offer.
  bool MakeBlockingFile(std::string* why) {
    const std::string path = MediaFiles::Get().Path("stuck-" + std::to_string(made_.size()) + ".wav");
    const int status = RunShell("bash '" + ScriptsDir() + "/blocking_file.sh' make '" + path + "' 2>&1", why);
    if (status == 77) return false;
    EXPECT_EQ(status, 0) << *why;
    made_.push_back(path);
    return status == 0;
  }
  void ReleaseBlockingFiles() {
    for (const std::string& path : made_)
      RunShell("exec bash '" + ScriptsDir() + "/blocking_file.sh' release '" + path + "'");
    made_.clear();
  }

  // Opens a new blocking file on `device` (whose open waits OpenWait) from
  // another thread; the text it failed with, or "" when it did not fail
  // within its deadline.
  std::string OpenStuck(const std::shared_ptr<GstMediaDevice>& device) {
    std::string why;
    if (made_.empty() || opened_ == made_.size()) {
      if (!MakeBlockingFile(&why)) return "cannot make another blocking file: " + why;
    }
    const std::string path = made_[opened_++];
    auto text = std::make_shared<std::string>();
    const bool returned = ReturnsWithin(
        [device, text, path] {
          device->SetFileName(path);
          try {
            device->Open();
            *text = "(opened)";
          } catch (const MediaError& e) {
            *text = e.what();
          }
        },
        OpenWait + Slack);
    return returned ? *text : std::string();
  }

  std::vector<std::string> made_;
  std::size_t opened_ = 0;
};

// The open gives up with a text naming the file; the close, the next file,
// another blocking file and the device's end all go on without waiting for
// the read.
TEST_F(ABlockingFile, IsPassedOverAndTheDeviceGoesOn) {
  auto device = std::make_shared<GstMediaDevice>(GstMediaDevice::Sink::FakeSync);
  device->SetOpenWait(OpenWait);
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE("blocking file number " + std::to_string(round + 1));
    const std::string text = OpenStuck(device);
    ASSERT_FALSE(text.empty()) << "Open did not return within its deadline";
    EXPECT_NE(text.find("no se ha podido abrir"), std::string::npos) << text;
    EXPECT_NE(text.find(made_[round]), std::string::npos) << "names the file: " << text;
    EXPECT_NE(device->Mode(), MediaMode::Playing);
    EXPECT_THROW(device->Length(), MediaError) << "a failed open leaves no file open";
    ASSERT_TRUE(ReturnsWithin([device] { device->Close(); },
                              std::chrono::milliseconds(MediaCloseWaitMilliseconds) + Slack))
        << "Close waits for the blocked read";

    auto ended = std::make_shared<bool>(false);
    ASSERT_TRUE(ReturnsWithin(
        [device, ended] {
          device->SetFileName(MediaFiles::Get().Path("tone.wav"));
          device->Open();
          device->Rewind();
          device->Play();
          *ended = WaitUntilNotPlaying(*device, 6s);
          device->Stop();
        },
        10s))
        << "the next file does not open";
    EXPECT_TRUE(*ended) << "the next file plays to its end";
    EXPECT_NEAR(device->Position(), 2000, 250);
  }

  OpenStuck(device);
  ASSERT_TRUE(ReturnsWithin([device = std::move(device)]() mutable { device.reset(); },
                            std::chrono::milliseconds(MediaCloseWaitMilliseconds) + Slack))
      << "the device's end waits for the blocked read";
}

// What the device gave up on is let go of once its read returns: the
// threads it was left to end, and the device that made them is long gone.
TEST_F(ABlockingFile, WhatWasGivenUpOnEndsOnceTheReadReturns) {
  auto device = std::make_shared<GstMediaDevice>(GstMediaDevice::Sink::FakeNoSync);
  device->SetOpenWait(OpenWait);
  // GStreamer keeps a few idle threads for its streams once it has run one.
  device->SetFileName(MediaFiles::Get().Path("tone.wav"));
  device->Open();
  device->Play();
  ASSERT_TRUE(WaitUntilNotPlaying(*device, 5s));
  device->Close();
  const int before = ThreadCount();
  {
    ASSERT_FALSE(OpenStuck(device).empty()) << "Open did not return within its deadline";
    ASSERT_TRUE(ReturnsWithin([device = std::move(device)]() mutable { device.reset(); },
                              std::chrono::milliseconds(MediaCloseWaitMilliseconds) + Slack));
  }
  ReleaseBlockingFiles();
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (ThreadCount() > before && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(50ms);
  EXPECT_LE(ThreadCount(), before) << "threads left waiting after the read returned";
}

}  // namespace
