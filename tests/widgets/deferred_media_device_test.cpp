// The media device made when first needed: what it answers before, which
// calls make it, and a device that cannot be made.
#include "shell/deferred_media_device.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "support/fake_media_device.h"

namespace {

class DeferredDeviceTest : public ::testing::Test {
 protected:
  DeferredMediaDevice device{[this]() -> std::unique_ptr<MediaDevice> {
    ++made;
    if (!failure.empty()) throw MediaError(failure);
    auto fake = std::make_unique<FakeMediaDevice>();
    fake_ = fake.get();
    return fake;
  }};
  FakeMediaDevice& Fake() { return *fake_; }

  int made = 0;
  std::string failure;

 private:
  FakeMediaDevice* fake_ = nullptr;
};

// Before it is made, the device answers as one with no file open, and only
// Open (or the time format, set by play) makes it.
TEST_F(DeferredDeviceTest, BeforeItIsMadeAnswersAsADeviceWithNoFileOpen) {
  EXPECT_EQ(device.Mode(), MediaMode::NotReady);
  EXPECT_EQ(device.Position(), 0);
  device.Close();
  const std::vector<std::pair<const char*, std::function<void()>>> needingAFile = {
      {"Rewind", [&] { device.Rewind(); }},
      {"Length", [&] { device.Length(); }},
      {"Play", [&] { device.Play(); }},
      {"Stop", [&] { device.Stop(); }},
      {"SetPosition", [&] { device.SetPosition(10); }},
  };
  for (const auto& [name, call] : needingAFile) {
    try {
      call();
      ADD_FAILURE() << name << " did not fail";
    } catch (const MediaError& e) {
      EXPECT_STREQ(e.what(), NoDeviceOpenText) << name;
    }
  }
  EXPECT_EQ(made, 0);
  EXPECT_FALSE(device.Prepared());
}

TEST_F(DeferredDeviceTest, AFileNameGivenBeforeReachesTheDeviceItsOpenMakes) {
  device.SetFileName("/music/a.mp3");
  EXPECT_EQ(device.FileName(), "/music/a.mp3");
  device.Open();
  EXPECT_EQ(made, 1);
  EXPECT_EQ(Fake().openedPath, "/music/a.mp3");
  EXPECT_EQ(device.Length(), 1000);
  device.Play();
  EXPECT_EQ(device.Mode(), MediaMode::Playing);
}

TEST_F(DeferredDeviceTest, IsMadeOnceWhateverPreparesIt) {
  device.Prepare();
  device.SetTimeFormatMilliseconds();
  device.Prepare();
  device.SetFileName("/music/b.wav");
  device.Open();
  EXPECT_EQ(made, 1);
  EXPECT_EQ(Fake().CallsWithoutMode(),
            (std::vector<std::string>{"TimeFormat", "FileName=/music/b.wav", "Open"}));
}

TEST_F(DeferredDeviceTest, ADeviceThatCannotBeMadeIsTriedOnceAndOpenFailsWithItsText) {
  failure = "No está instalado el elemento de GStreamer \"playbin\"";
  EXPECT_THROW(device.Prepare(), MediaError);
  device.SetTimeFormatMilliseconds();  // never fails
  device.SetFileName("/music/a.mp3");
  try {
    device.Open();
    ADD_FAILURE() << "Open did not fail";
  } catch (const MediaError& e) {
    EXPECT_EQ(std::string(e.what()), failure);
  }
  EXPECT_EQ(device.Mode(), MediaMode::NotReady);
  EXPECT_EQ(made, 1);
}

}  // namespace

namespace {

// The main window listens before the device is made: the handler reaches the
// device its first use makes, and one set later goes straight to it.
TEST_F(DeferredDeviceTest, AnEndHandlerGivenBeforeReachesTheDeviceItsOpenMakes) {
  int ends = 0;
  device.SetEndHandler([&ends] { ++ends; });
  EXPECT_EQ(made, 0);
  device.SetFileName("/music/a.mp3");
  device.Open();
  device.Play();
  Fake().End();
  EXPECT_EQ(ends, 1);

  int later = 0;
  device.SetEndHandler([&later] { ++later; });
  device.Play();
  Fake().End();
  EXPECT_EQ(ends, 1);
  EXPECT_EQ(later, 1);
}

}  // namespace
