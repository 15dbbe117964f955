// Files that cannot be played, among good ones, through the GStreamer device:
// each is reported once, the next tick goes on with the next item, and the
// lists keep every row while the programme goes round.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <future>
#include <iostream>
#include <string>
#include <vector>

#include "lists/core/markers.h"
#include "playback/gst/gst_media_device.h"
#include "tests/integration/integration_rig.h"

namespace {

using namespace std::chrono_literals;
using integration::ProgrammeRig;
using integration::TempFolder;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;

enum class Spoil { Empty, TextFile, Folder, Deleted, Unreadable, NulInRow };
enum class Where { TrackList, AnnouncementList };

struct BadMedia {
  const char* name;
  const char* file;
  Spoil spoil;
  // The file plays in the first round and is spoiled only after it.
  bool spoiledAfterFirstRound;
};

const BadMedia kBadMedia[] = {
    {"EmptyFile", "empty.mp3", Spoil::Empty, false},
    {"TextFileNamedMp3", "text.mp3", Spoil::TextFile, false},
    {"FolderNamedWav", "x.wav", Spoil::Folder, false},
    {"DeletedAfterAdding", "gone.wav", Spoil::Deleted, true},
    // Permissions do not bind for root: this case skips there and runs again
    // as an ordinary user (tests/support/as_other_user.sh).
    {"WithoutReadPermission", "locked.wav", Spoil::Unreadable, false},
    // A row of a damaged list file: the path of a good file, a NUL byte and
    // more. It names no file; the good one must not be played for it.
    {"NulByteAfterAGoodFile", "a.wav", Spoil::NulInRow, false},
};

void PrintTo(const BadMedia& bad, std::ostream* os) { *os << bad.name; }
void PrintTo(Where where, std::ostream* os) {
  *os << (where == Where::TrackList ? "track list" : "announcement list");
}

constexpr double kToneSeconds = 0.3;
constexpr int kRounds = 3;

class BadMediaAmongGoodFiles : public ::testing::TestWithParam<std::tuple<BadMedia, Where>> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(folder_.Ok()) << "cannot make a temporary folder";
    for (const char* name : {"g0.wav", "g1.mp3", "spot.wav"})
      ASSERT_EQ(integration::MakeTone(folder_ / name, kToneSeconds), "") << name;
  }

  // Makes the bad file as it is when it is added to the list.
  void MakeBadFile(const BadMedia& bad, const std::string& path) {
    switch (bad.spoil) {
      case Spoil::Empty: std::ofstream(path, std::ios::binary).flush(); break;
      case Spoil::TextFile:
        std::ofstream(path, std::ios::binary) << "Esto no es un archivo de sonido.\nSolo texto.\n";
        break;
      case Spoil::Folder: ASSERT_TRUE(std::filesystem::create_directory(path)); break;
      case Spoil::Deleted:
      case Spoil::NulInRow: ASSERT_EQ(integration::MakeTone(path, kToneSeconds, 660), ""); break;
      case Spoil::Unreadable:
        ASSERT_EQ(integration::MakeTone(path, kToneSeconds, 660), "");
        ASSERT_EQ(chmod(path.c_str(), 0), 0);
        // The case means something only when the file really cannot be read.
        ASSERT_EQ(open(path.c_str(), O_RDONLY), -1) << "the unreadable file can be read";
        break;
    }
  }

  void SpoilAfterFirstRound(const BadMedia& bad, const std::string& path) {
    if (bad.spoil == Spoil::Deleted) {
      ASSERT_TRUE(std::filesystem::remove(path));
    }
  }

  TempFolder folder_;
};

TEST_P(BadMediaAmongGoodFiles, IsReportedOnceAndPassedOver) {
  const auto& [bad, where] = GetParam();
  if (bad.spoil == Spoil::Unreadable && geteuid() == 0)
    GTEST_SKIP() << "file permissions do not bind for root; as_other_user.sh runs this case as nobody";
  const std::string badPath = folder_ / bad.file;
  ASSERT_NO_FATAL_FAILURE(MakeBadFile(bad, badPath));
  const std::string badRow = bad.spoil == Spoil::NulInRow ? badPath + std::string("\0junk", 5) : badPath;

  GstMediaDevice device(GstMediaDevice::Sink::FakeSync);
  ProgrammeRig rig(device);
  // A round: g0, the bad file, g1 among the tracks, with no breaks; or g0 and
  // g1 each followed by a break whose one announcement is the bad file (a
  // break whose every announcement failed ends). A bad file that is passed
  // over counts towards no break, so the rounds stay the same whether it
  // plays or not.
  std::vector<std::string> round;
  if (where == Where::TrackList) {
    ProgrammeRig::Add(rig.tracks, {folder_ / "g0.wav", badRow, folder_ / "g1.mp3"});
    rig.settings.TracksBetweenBreaks = 999;
    round = {"g0.wav", "bad", "g1.mp3"};
  } else {
    ProgrammeRig::Add(rig.tracks, {folder_ / "g0.wav", folder_ / "g1.mp3"});
    ProgrammeRig::Add(rig.announcements, {badRow});
    rig.settings.TracksBetweenBreaks = 1;
    round = {"g0.wav", "bad", "g1.mp3", "bad"};
  }
  rig.settings.AnnouncementsPerBreak = 1;
  const auto tracksBefore = ProgrammeRig::Paths(rig.tracks);
  const auto announcementsBefore = ProgrammeRig::Paths(rig.announcements);
  ASSERT_TRUE(rig.scheduler.Play());

  bool stuck = false;
  auto settle = [&] {
    if (!integration::WaitUntilNotPlaying(rig.recorder, 5s)) stuck = true;
  };
  std::vector<std::string> ticks;
  std::vector<std::string> expected;
  bool reported = false;
  for (int r = 0; r < kRounds && !stuck; ++r) {
    if (r == 1) {
      ASSERT_NO_FATAL_FAILURE(SpoilAfterFirstRound(bad, badPath));
    }
    const bool plays = r == 0 && bad.spoiledAfterFirstRound;
    for (const std::string& token : round) {
      if (token != "bad") {
        expected.push_back(token);
      } else if (plays) {
        expected.push_back(bad.file);
      } else {
        expected.push_back(reported ? "-" : "!");
        reported = true;
      }
    }
    for (std::size_t i = 0; i < round.size() && !stuck; ++i) ticks.push_back(rig.Step(settle));
  }
  ASSERT_FALSE(stuck) << "an item still played after 5 s; ticks so far: " << ::testing::PrintToString(ticks);

  // Reported at the one tick that met it first, passed over in silence after
  // that, and the next tick always started the next item.
  EXPECT_THAT(ticks, ElementsAreArray(expected));
  ASSERT_EQ(rig.errors.size(), 1u);
  EXPECT_THAT(rig.errors[0], HasSubstr(bad.file)) << "the report names the file";
  RecordProperty("ErrorText", rig.errors[0]);
  std::cout << "reported: " << rig.errors[0] << "\n";

  EXPECT_EQ(ProgrammeRig::Paths(rig.tracks), tracksBefore);
  EXPECT_EQ(ProgrammeRig::Paths(rig.announcements), announcementsBefore);
  EXPECT_TRUE(rig.scheduler.Stop());
}

std::string CaseName(const ::testing::TestParamInfo<std::tuple<BadMedia, Where>>& info) {
  return std::string(std::get<0>(info.param).name) +
         (std::get<1>(info.param) == Where::TrackList ? "InTrackList" : "InAnnouncementList");
}

INSTANTIATE_TEST_SUITE_P(Files, BadMediaAmongGoodFiles,
                         ::testing::Combine(::testing::ValuesIn(kBadMedia),
                                            ::testing::Values(Where::TrackList, Where::AnnouncementList)),
                         CaseName);

}  // namespace

namespace {

// A damaged file that still opens is not an error: the device plays what it
// holds, the row gets the length the device gave, and the next tick starts
// the next item. What each one really does:
// - an MP3 cut in the middle: its length is that of the frames it holds (the
//   bit rate over what is left of the file), and it plays them to the cut;
// - a WMA cut in the middle: its length is the whole file's, read from the
//   ASF header, and it ends where the bytes end, well before that length;
// - a WAV with its header and no samples: length 0, "00:00", and it is not
//   playing at the next tick.
struct Damaged {
  const char* name;
  const char* whole;   // made whole first, then cut
  long keepBytes;      // < 0: keep half of the whole file
  double lengthShare;  // the length given, as a share of the whole file's
  bool playsToItsLength;
};

void PrintTo(const Damaged& d, std::ostream* os) { *os << d.name; }

const Damaged kDamaged[] = {
    {"TruncatedMp3", "whole.mp3", -1, 0.5, true},
    {"TruncatedWma", "whole.wma", -1, 1.0, false},
    {"WavHeaderOnly", "whole.wav", 44, 0.0, false},
};

class DamagedButOpenable : public ::testing::TestWithParam<Damaged> {};

TEST_P(DamagedButOpenable, PlaysWhatItHoldsWithoutAReportAndTheProgrammeGoesOn) {
  const Damaged& damaged = GetParam();
  TempFolder folder;
  ASSERT_TRUE(folder.Ok());
  ASSERT_EQ(integration::MakeTone(folder / damaged.whole, 2.0), "");
  ASSERT_EQ(integration::MakeTone(folder / "next.wav", kToneSeconds), "");
  const std::string cut =
      folder / (std::string("cut") + std::filesystem::path(damaged.whole).extension().string());
  {
    const auto size = static_cast<long>(std::filesystem::file_size(folder / damaged.whole));
    std::ifstream whole(folder / damaged.whole, std::ios::binary);
    std::string kept(static_cast<std::size_t>(damaged.keepBytes < 0 ? size / 2 : damaged.keepBytes), '\0');
    whole.read(kept.data(), static_cast<std::streamsize>(kept.size()));
    std::ofstream(cut, std::ios::binary) << kept;
  }

  GstMediaDevice device(GstMediaDevice::Sink::FakeSync);
  device.SetFileName(folder / damaged.whole);
  device.Open();
  const std::int32_t wholeLength = device.Length();
  device.Close();

  ProgrammeRig rig(device);
  ProgrammeRig::Add(rig.tracks, {cut, folder / "next.wav"});
  ASSERT_TRUE(rig.scheduler.Play());

  std::int32_t length = -1;
  std::int32_t furthest = 0;
  bool ended = false;
  auto watch = [&] {
    length = device.Length();
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (device.Mode() == MediaMode::Playing && std::chrono::steady_clock::now() < deadline) {
      furthest = std::max(furthest, device.Position());
      std::this_thread::sleep_for(5ms);
    }
    ended = device.Mode() != MediaMode::Playing;
  };
  EXPECT_EQ(rig.Step(watch), integration::BaseName(cut));
  ASSERT_TRUE(ended) << "the damaged file still played after 5 s";
  EXPECT_TRUE(rig.errors.empty()) << rig.errors[0];

  EXPECT_NEAR(length, wholeLength * damaged.lengthShare, wholeLength * 0.1);
  EXPECT_EQ(rig.tracks.Row(0).Caption, FormatDuration(length / 1000));
  if (damaged.playsToItsLength) {
    EXPECT_GE(furthest, length - 250) << "it stopped before the cut";
  } else {
    EXPECT_LT(furthest, std::max(length - 250, 1)) << "it played past the bytes it holds";
  }

  EXPECT_EQ(rig.Step([&] { integration::WaitUntilNotPlaying(device, 5s); }), "next.wav");
  EXPECT_TRUE(rig.errors.empty());
  rig.scheduler.Stop();
}

INSTANTIATE_TEST_SUITE_P(Files, DamagedButOpenable, ::testing::ValuesIn(kDamaged),
                         [](const ::testing::TestParamInfo<Damaged>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace

namespace {

// A named pipe with an audio file's name (a list file may name any path).
// Opening a pipe for reading waits for a writer, for ever: the tick must not
// wait with it, since the whole window would freeze and Stop with it. The
// tag reader opens without blocking and the device refuses what is not a
// regular file, with an error the scheduler reports once.
class NamedPipeInAList : public ::testing::TestWithParam<Where> {};

TEST_P(NamedPipeInAList, TheTickReturnsReportsItOnceAndGoesOn) {
  TempFolder folder;
  ASSERT_TRUE(folder.Ok());
  for (const char* name : {"g0.wav", "g1.mp3", "spot.wav"})
    ASSERT_EQ(integration::MakeTone(folder / name, kToneSeconds), "") << name;
  const std::string pipe = folder / "pipe.wav";
  ASSERT_EQ(mkfifo(pipe.c_str(), 0644), 0);

  GstMediaDevice device(GstMediaDevice::Sink::FakeSync);
  ProgrammeRig rig(device);
  // The pipe is passed over and counts towards no break; in the announcement
  // list the next announcement plays in the same break.
  std::vector<std::string> expected;
  if (GetParam() == Where::TrackList) {
    ProgrammeRig::Add(rig.tracks, {folder / "g0.wav", pipe, folder / "g1.mp3"});
    ProgrammeRig::Add(rig.announcements, {folder / "spot.wav"});
    rig.settings.TracksBetweenBreaks = 2;
    expected = {"g0.wav", "!", "g1.mp3", "spot.wav", "g0.wav", "-", "g1.mp3", "spot.wav"};
  } else {
    ProgrammeRig::Add(rig.tracks, {folder / "g0.wav", folder / "g1.mp3"});
    ProgrammeRig::Add(rig.announcements, {pipe, folder / "spot.wav"});
    rig.settings.TracksBetweenBreaks = 1;
    expected = {"g0.wav", "!", "spot.wav", "g1.mp3", "-", "spot.wav", "g0.wav", "-"};
  }
  ASSERT_TRUE(rig.scheduler.Play());

  // Each tick runs in a thread of its own, so a tick that hangs fails the test
  // instead of the test hanging. The pipe is then opened for writing and
  // closed again, which lets a hung open() go on and a read() that follows
  // see the end of the pipe, until the tick returns (bounded).
  auto settle = [&] { integration::WaitUntilNotPlaying(device, 5s); };
  std::vector<std::string> ticks;
  for (int i = 0; i < 8; ++i) {
    auto tick = std::async(std::launch::async, [&] { return rig.Step(settle); });
    if (tick.wait_for(10s) != std::future_status::ready) {
      ADD_FAILURE() << "tick " << i << " did not return within 10 s";
      for (int attempt = 0; attempt < 50 && tick.wait_for(0s) != std::future_status::ready; ++attempt) {
        const int writer = open(pipe.c_str(), O_RDWR | O_NONBLOCK);
        tick.wait_for(200ms);
        if (writer >= 0) close(writer);
        tick.wait_for(200ms);
      }
      if (tick.wait_for(0s) != std::future_status::ready) {
        std::cerr << "the hung tick did not come free; leaving the process\n";
        std::_Exit(1);
      }
      break;
    }
    ticks.push_back(tick.get());
  }
  EXPECT_THAT(ticks, ElementsAreArray(expected));
  EXPECT_EQ(rig.errors.size(), 1u);
  rig.scheduler.Stop();
}

INSTANTIATE_TEST_SUITE_P(Lists, NamedPipeInAList,
                         ::testing::Values(Where::TrackList, Where::AnnouncementList),
                         [](const ::testing::TestParamInfo<Where>& info) {
                           return std::string(info.param == Where::TrackList ? "TrackList"
                                                                             : "AnnouncementList");
                         });

}  // namespace
