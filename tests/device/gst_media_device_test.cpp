// GstMediaDevice on short files of each format, into fake sinks.
#include "playback/gst/gst_media_device.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "device/media_files.h"
#include "playback/gst/sound_font.h"

namespace {

using media_test::MediaFiles;
using media_test::WaitUntilNotPlaying;
using media_test::WaitUntilPositionPasses;
using namespace std::chrono_literals;

void OpenFile(GstMediaDevice& device, const std::string& name) {
  device.Close();
  device.SetFileName(MediaFiles::Get().Path(name));
  device.Open();
}

void Sleep(std::chrono::milliseconds ms) { std::this_thread::sleep_for(ms); }

// Every tone file is made 2.0 s long.
constexpr std::int32_t ToneLength = 2000;
constexpr std::int32_t LengthTolerance = 50;

class EachFormat : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override { REQUIRE_MEDIA_FILES(); }
};

INSTANTIATE_TEST_SUITE_P(Formats, EachFormat,
                         ::testing::Values("tone.wav", "tone.mp3", "tone.wma", "tone.mid"),
                         [](const auto& info) {
                           std::string name = info.param;
                           return name.substr(name.find('.') + 1);
                         });

// The scheduler's start: Close, FileName, Open, Rewind, Length, Play; then it
// polls Mode until the file has ended.
TEST_P(EachFormat, KnowsItsLengthAndPlaysInRealTimeToItsEnd) {
  GstMediaDevice device(GstMediaDevice::Sink::FakeSync);
  OpenFile(device, GetParam());
  device.Rewind();
  EXPECT_NEAR(device.Length(), ToneLength, LengthTolerance);
  EXPECT_NE(device.Mode(), MediaMode::Playing) << "an opened file is not playing yet";

  const auto started = std::chrono::steady_clock::now();
  device.Play();
  EXPECT_EQ(device.Mode(), MediaMode::Playing);
  EXPECT_TRUE(WaitUntilPositionPasses(device, 200, 3s)) << "the position never moved";
  EXPECT_EQ(device.Mode(), MediaMode::Playing) << "a 2 s file still plays at 0.2 s";

  ASSERT_TRUE(WaitUntilNotPlaying(device, 6s)) << "the end of the file was never seen";
  const auto played = std::chrono::steady_clock::now() - started;
  EXPECT_GT(played, 1500ms) << "the file ended before it could have played through";
  EXPECT_GE(device.Position(), ToneLength - 250);
  EXPECT_EQ(device.Mode(), MediaMode::Stopped) << "the end stays seen";
}

// The interruption of a track and its resumption: Position read, Stop, then
// Close, FileName, Open, Position set, Play.
TEST_P(EachFormat, ResumesFromASetPosition) {
  GstMediaDevice device(GstMediaDevice::Sink::FakeSync);
  OpenFile(device, GetParam());
  EXPECT_EQ(device.Position(), 0);

  device.SetPosition(1500);
  EXPECT_NEAR(device.Position(), 1500, 50);
  device.Play();
  EXPECT_TRUE(WaitUntilPositionPasses(device, 1550, 3s)) << "play goes on from the set position";
  ASSERT_TRUE(WaitUntilNotPlaying(device, 3s)) << "0.5 s from the end, the file never ended";

  device.Rewind();
  EXPECT_LT(device.Position(), 50);
  device.Play();
  Sleep(300ms);
  EXPECT_EQ(device.Mode(), MediaMode::Playing) << "after a rewind the file plays again";
  device.Stop();
}

// A resume may come back at the very end of a track, or past it when the file
// changed: the play ends at once and the position reads no more than the end.
TEST_P(EachFormat, AResumeAtOrPastTheEndEndsAtOnce) {
  GstMediaDevice device(GstMediaDevice::Sink::FakeNoSync);
  for (std::int32_t beyond : {0, 5000}) {
    SCOPED_TRACE(beyond);
    OpenFile(device, GetParam());
    const std::int32_t length = device.Length();
    device.SetPosition(length + beyond);
    device.Play();
    EXPECT_TRUE(WaitUntilNotPlaying(device, 2s));
    EXPECT_EQ(device.Position(), length);
  }
}

class WithFiles : public ::testing::Test {
 protected:
  void SetUp() override { REQUIRE_MEDIA_FILES(); }
};

// A file that cannot be opened fails with a text that says what and which, and
// leaves the device closed and ready for the next file.
TEST_F(WithFiles, AFileThatCannotBeOpenedFailsWithAClearTextAndTheNextOneStillPlays) {
  struct Case {
    const char* name;
    const char* textPart;  // GStreamer's own words, in the C locale
  };
  const Case cases[] = {
      {"missing.mp3", "not found"},
      {"text.mp3", "type of stream"},
      {"empty.mp3", "no data"},
  };
  ScopedEnvironment env;
  env.Set("LANGUAGE", "C");  // the untranslated texts
  GstMediaDevice device(GstMediaDevice::Sink::FakeNoSync);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    OpenFile(device, "tone.wav");
    device.Play();
    device.Close();
    device.SetFileName(MediaFiles::Get().Path(c.name));
    try {
      device.Open();
      ADD_FAILURE() << "Open succeeded";
    } catch (const MediaError& e) {
      const std::string text = e.what();
      EXPECT_NE(text.find(c.textPart), std::string::npos) << text;
      EXPECT_NE(text.find(MediaFiles::Get().Path(c.name)), std::string::npos) << "names the file: " << text;
    }
    EXPECT_NE(device.Mode(), MediaMode::Playing);
    EXPECT_THROW(device.Length(), MediaError) << "a failed open leaves no file open";

    OpenFile(device, "tone.mp3");
    EXPECT_NEAR(device.Length(), ToneLength, LengthTolerance);
    device.Play();
    EXPECT_TRUE(WaitUntilNotPlaying(device, 5s));
  }
}

// A name that is not UTF-8 (a list made on an older system) is named in the
// text as the lists show it: its bytes decoded as Windows-1252.
TEST_F(WithFiles, AFailedNameThatIsNotUtf8IsNamedAsTheListsShowIt) {
  GstMediaDevice device(GstMediaDevice::Sink::FakeNoSync);
  device.SetFileName(MediaFiles::Get().Path("caf\xE9.mp3"));
  try {
    device.Open();
    ADD_FAILURE() << "Open succeeded";
  } catch (const MediaError& e) {
    const std::string text = e.what();
    EXPECT_NE(text.find(MediaFiles::Get().Path("caf\xC3\xA9.mp3")), std::string::npos) << text;
    EXPECT_EQ(text.find("\xEF\xBF\xBD"), std::string::npos) << "no replacement mark: " << text;
  }
}

// The system ends a path at its first NUL byte. A path holding one (a damaged
// list file) names no file: it fails as a missing file does, in the same
// words, and never plays the file named by the bytes before the NUL.
TEST_F(WithFiles, APathHoldingANulByteFailsAsAMissingFile) {
  ScopedEnvironment env;
  env.Set("LANGUAGE", "C");
  GstMediaDevice device(GstMediaDevice::Sink::FakeNoSync);
  auto openFailure = [&device](const std::string& path) {
    device.Close();
    device.SetFileName(path);
    try {
      device.Open();
    } catch (const MediaError& e) {
      return std::string(e.what());
    }
    return std::string("(opened)");
  };
  const std::string missing = openFailure(MediaFiles::Get().Path("missing.mp3"));
  ASSERT_NE(missing.find(": \""), std::string::npos) << missing;
  const std::string missingWords = missing.substr(0, missing.find(": \""));

  const std::string path = MediaFiles::Get().Path("tone.wav") + std::string("\0junk", 5);
  const std::string text = openFailure(path);
  EXPECT_EQ(text.substr(0, text.find(": \"")), missingWords) << text;
  EXPECT_NE(text.find(MediaFiles::Get().Path("tone.wav")), std::string::npos) << "names the file: " << text;
  EXPECT_NE(text.find("junk"), std::string::npos) << "with the bytes after the NUL: " << text;
  EXPECT_EQ(text.find('\0'), std::string::npos) << "a text for the box holds no NUL";
  EXPECT_THROW(device.Length(), MediaError) << "no file is open";
  EXPECT_NE(device.Mode(), MediaMode::Playing);

  OpenFile(device, "tone.wav");
  EXPECT_NEAR(device.Length(), ToneLength, LengthTolerance) << "the device is ready for the next file";
}

TEST_F(WithFiles, OperationsThatNeedAFileFailWhenNoneIsOpen) {
  const std::pair<const char*, std::function<void(MediaDevice&)>> operations[] = {
      {"Rewind", [](MediaDevice& d) { d.Rewind(); }},
      {"Length", [](MediaDevice& d) { d.Length(); }},
      {"Play", [](MediaDevice& d) { d.Play(); }},
      {"Stop", [](MediaDevice& d) { d.Stop(); }},
      {"SetPosition", [](MediaDevice& d) { d.SetPosition(500); }},
  };
  GstMediaDevice device(GstMediaDevice::Sink::FakeNoSync);
  for (bool afterAClose : {false, true}) {
    if (afterAClose) {
      OpenFile(device, "tone.wav");
      device.Play();
      device.Close();
    }
    for (const auto& [name, operation] : operations) {
      SCOPED_TRACE(std::string(name) + (afterAClose ? " after a close" : " on a new device"));
      try {
        operation(device);
        ADD_FAILURE() << "did not fail";
      } catch (const MediaError& e) {
        EXPECT_STREQ(e.what(), NoDeviceOpenText);
      }
      EXPECT_NE(device.Mode(), MediaMode::Playing);
      EXPECT_EQ(device.Position(), 0);
    }
    EXPECT_NO_THROW(device.Close());
    EXPECT_NO_THROW(device.SetTimeFormatMilliseconds());
  }
}

// Stop is a pause: the position holds, and Play goes on from it.
TEST_F(WithFiles, StopHoldsThePositionAndPlayGoesOnFromIt) {
  GstMediaDevice device(GstMediaDevice::Sink::FakeSync);
  OpenFile(device, "tone.wav");
  device.Play();
  EXPECT_TRUE(WaitUntilPositionPasses(device, 300, 3s));
  device.Stop();
  EXPECT_EQ(device.Mode(), MediaMode::Stopped);
  const std::int32_t held = device.Position();
  EXPECT_GT(held, 300);
  Sleep(300ms);
  EXPECT_NEAR(device.Position(), held, 5) << "a stopped file does not move";
  EXPECT_EQ(device.Mode(), MediaMode::Stopped);

  device.Play();
  EXPECT_TRUE(WaitUntilPositionPasses(device, held + 100, 3s));
  ASSERT_TRUE(WaitUntilNotPlaying(device, 4s));
  // The scheduler's Stop after the end: Stop, Close.
  EXPECT_NO_THROW(device.Stop());
  device.Close();
}

// Play on a file that has ended must not report playing forever, or the
// scheduler would never start the next item.
TEST_F(WithFiles, PlayAfterTheEndDoesNotReportPlaying) {
  GstMediaDevice device(GstMediaDevice::Sink::FakeNoSync);
  OpenFile(device, "tone.wav");
  device.Play();
  ASSERT_TRUE(WaitUntilNotPlaying(device, 5s));
  device.Play();
  Sleep(100ms);
  EXPECT_NE(device.Mode(), MediaMode::Playing);
}

// Open closes the open file first, without a Close from the caller.
TEST_F(WithFiles, OpenReplacesAPlayingFile) {
  GstMediaDevice device(GstMediaDevice::Sink::FakeSync);
  OpenFile(device, "long.mp3");
  EXPECT_NEAR(device.Length(), 4000, LengthTolerance);
  device.Play();
  Sleep(300ms);
  device.SetFileName(MediaFiles::Get().Path("tone.wma"));
  device.Open();
  EXPECT_NE(device.Mode(), MediaMode::Playing);
  EXPECT_NEAR(device.Length(), ToneLength, LengthTolerance);
  EXPECT_LT(device.Position(), 50);
}

// A file cut short plays what it holds, and its end is seen.
TEST_F(WithFiles, ATruncatedFilePlaysToItsEnd) {
  GstMediaDevice device(GstMediaDevice::Sink::FakeNoSync);
  OpenFile(device, "truncated.mp3");
  EXPECT_GT(device.Length(), 1000);
  device.Play();
  ASSERT_TRUE(WaitUntilNotPlaying(device, 5s));
  EXPECT_EQ(device.Mode(), MediaMode::Stopped);
  EXPECT_GT(device.Position(), 1500);
}

// Paths are the file system's bytes: a Windows-1252 name is not valid UTF-8.
TEST_F(WithFiles, OpensAFileWhoseNameIsNotUtf8) {
  GstMediaDevice device(GstMediaDevice::Sink::FakeNoSync);
  OpenFile(device, "canci\xf3n.wav");
  EXPECT_NEAR(device.Length(), 1000, LengthTolerance);
}

TEST_F(WithFiles, FindsASoundFontForMidiWhenTheSystemHasOne) {
  std::error_code ec;
  if (!std::filesystem::is_directory("/usr/share/sounds/sf2", ec))
    GTEST_SKIP() << "no sound font installed in /usr/share/sounds/sf2";
  GstMediaDevice device(GstMediaDevice::Sink::FakeNoSync);
  ASSERT_FALSE(device.SoundFont().empty());
  EXPECT_TRUE(std::filesystem::is_regular_file(device.SoundFont())) << device.SoundFont();
}

}  // namespace

namespace {

// Counts the calls of an end handler and keeps what Mode said at the moment
// the first one was seen by the test's thread.
class EndWatch {
 public:
  std::function<void()> Handler() {
    return [this] {
      std::lock_guard<std::mutex> lock(mutex_);
      ++calls_;
      if (std::this_thread::get_id() != testThread_) ++fromOtherThreads_;
      changed_.notify_all();
    };
  }
  // Waits for the first call, at most `limit`.
  bool WaitForCall(std::chrono::milliseconds limit) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, limit, [this] { return calls_ > 0; });
  }
  int Calls() {
    std::lock_guard<std::mutex> lock(mutex_);
    return calls_;
  }
  int FromOtherThreads() {
    std::lock_guard<std::mutex> lock(mutex_);
    return fromOtherThreads_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  int calls_ = 0;
  int fromOtherThreads_ = 0;
  std::thread::id testThread_ = std::this_thread::get_id();
};

// The device says when a file has ended: once, from its own thread, and by
// then Mode no longer reports playing, so a tick run for it starts the next
// item. Also at an end reached at once (a resume past the end).
TEST_P(EachFormat, SaysOnceWhenThePlayedFileHasEnded) {
  GstMediaDevice device(GstMediaDevice::Sink::FakeNoSync);
  for (bool pastTheEnd : {false, true}) {
    SCOPED_TRACE(pastTheEnd ? "resumed past the end" : "played from the start");
    EndWatch watch;
    device.SetEndHandler(watch.Handler());
    OpenFile(device, GetParam());
    if (pastTheEnd) device.SetPosition(device.Length() + 1000);
    device.Play();
    ASSERT_TRUE(watch.WaitForCall(5s)) << "the end was not said";
    EXPECT_NE(device.Mode(), MediaMode::Playing) << "said before Mode agreed";
    Sleep(200ms);
    EXPECT_EQ(watch.Calls(), 1);
    EXPECT_EQ(watch.FromOtherThreads(), 1);
    device.Play();  // a Play after the end is no second end
    Sleep(200ms);
    EXPECT_EQ(watch.Calls(), 1);
    device.Close();
  }
}

// Nothing is said for a file that stopped, that was closed, that failed to
// open, or to a handler that was replaced; the rewound file says its end again.
TEST_F(WithFiles, SaysNothingButTheEndOfWhatPlays) {
  GstMediaDevice device(GstMediaDevice::Sink::FakeSync);
  EndWatch stopped;
  device.SetEndHandler(stopped.Handler());
  OpenFile(device, "tone.wav");
  device.Play();
  Sleep(300ms);
  device.Stop();
  Sleep(2500ms);
  EXPECT_EQ(stopped.Calls(), 0) << "said for a file that was stopped";
  OpenFile(device, "tone.wav");
  device.Play();
  Sleep(300ms);
  device.Close();
  device.SetFileName(MediaFiles::Get().Path("text.mp3"));
  EXPECT_THROW(device.Open(), MediaError);
  Sleep(2500ms);
  EXPECT_EQ(stopped.Calls(), 0) << "said for a closed file or a failed open";

  EndWatch replaced;
  EndWatch current;
  device.SetEndHandler(replaced.Handler());
  device.SetEndHandler(current.Handler());
  device.SetFileName(MediaFiles::Get().Path("tone.wav"));
  device.Open();
  device.SetPosition(1700);
  device.Play();
  ASSERT_TRUE(current.WaitForCall(3s));
  device.Rewind();
  device.SetPosition(1700);
  device.Play();
  const auto deadline = std::chrono::steady_clock::now() + 3s;
  while (current.Calls() < 2 && std::chrono::steady_clock::now() < deadline) Sleep(20ms);
  EXPECT_EQ(current.Calls(), 2) << "the end after a seek is said again";
  EXPECT_EQ(replaced.Calls(), 0);
  device.SetEndHandler(nullptr);
}

}  // namespace

namespace {

// A MIDI file is ready once its song is read; its synthesiser loads the sound
// font afterwards. A font that cannot be loaded then shows as a file that
// does not play (or, when the failure comes first, as a failed open), never
// as one that plays forever.
TEST_F(WithFiles, AMidiFileWhoseSoundFontFailsDoesNotPlay) {
  const std::string font = MediaFiles::Get().Path("broken.sf2");
  std::ofstream(font) << "RIFF, but not a sound font";
  ScopedEnvironment env;
  env.Set(SoundFontVariable, font);
  GstMediaDevice device(GstMediaDevice::Sink::FakeSync);
  ASSERT_EQ(device.SoundFont(), font);
  EndWatch watch;
  device.SetEndHandler(watch.Handler());
  device.SetFileName(MediaFiles::Get().Path("tone.mid"));
  try {
    device.Open();
  } catch (const MediaError& e) {
    SUCCEED() << "reported at the open: " << e.what();
    return;
  }
  device.Rewind();
  device.Play();
  EXPECT_TRUE(WaitUntilNotPlaying(device, 2s)) << "a MIDI file without its font still reports playing";
  EXPECT_TRUE(watch.WaitForCall(1s)) << "its end was not said";
  device.Close();
  OpenFile(device, "tone.wav");
  EXPECT_NEAR(device.Length(), ToneLength, LengthTolerance) << "the device goes on";
}

}  // namespace
