// Saves cut short by the system: a child process that is killed half-way, one
// whose file size limit makes a write fail in the middle of a file, and one
// without a free descriptor.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <random>
#include <string>
#include <system_error>
#include <thread>

#include "library/core/state_files.h"
#include "state_test_support.h"

namespace {

using statetest::Folder;
using statetest::LimitFileSize;
using statetest::ReadBytes;
using statetest::Row;
using statetest::RunInChild;
using statetest::WaitBounded;
using statetest::WriteBytes;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

using Clock = std::chrono::steady_clock;

struct Snapshot {
  Snapshot(char tag, std::int32_t n);

  ScheduleSettings settings;
  PlayList tracks, announcements;
  std::string config, trackBytes, announcementBytes;  // what a save of it writes
};

Snapshot::Snapshot(char tag, std::int32_t n) {
  settings.TracksBetweenBreaks = n;
  settings.AnnouncementsPerBreak = n + 1;
  std::vector<ListEntry> rows;
  rows.reserve(MaxListRows);
  const std::string folder = "/m\xFAsica/" + std::string(180, tag) + "/";
  for (std::size_t i = 0; i < MaxListRows; ++i) {
    rows.push_back(Row(tag == 'a' ? "" : "03:25", folder + std::to_string(i) + ".mp3"));
  }
  tracks.Append(std::move(rows));
  announcements.Append(Row(std::string(1, tag), "/spots/" + std::string(1, tag) + ".wav"));
  Folder scratch;
  SaveState(scratch.Path(), settings, tracks, announcements);
  config = *ReadBytes(scratch / ConfigFileName);
  trackBytes = *ReadBytes(scratch / TrackListFileName);
  announcementBytes = *ReadBytes(scratch / AnnouncementListFileName);
}

Snapshot MakeSnapshot(char tag, std::int32_t n) { return Snapshot(tag, n); }

pid_t SaveInChild(const Folder& folder, const Snapshot& s) {
  const pid_t pid = fork();
  if (pid == 0) {
    try {
      SaveState(folder.Path(), s.settings, s.tracks, s.announcements);
    } catch (...) {
      _exit(1);
    }
    _exit(0);
  }
  return pid;
}

TEST(InterruptedSave, KilledHalfWayLeavesEachFileOldOrNewWhole) {
  const Snapshot a = MakeSnapshot('a', 3);
  const Snapshot b = MakeSnapshot('b', 4);
  ASSERT_NE(a.trackBytes, b.trackBytes);
  ASSERT_EQ(a.trackBytes.size(), b.trackBytes.size() - 5 * MaxListRows);

  Folder folder;
  SaveState(folder.Path(), a.settings, a.tracks, a.announcements);

  // How long a whole save takes here, so that the kills land inside one.
  const auto started = Clock::now();
  const pid_t timed = SaveInChild(folder, b);
  ASSERT_TRUE(timed > 0);
  const int timedStatus = WaitBounded(timed, std::chrono::seconds(120));
  ASSERT_TRUE(WIFEXITED(timedStatus) && WEXITSTATUS(timedStatus) == 0);
  const auto whole = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - started);

  // Which snapshot each file holds now: 'a' or 'b'.
  char config = 'b', tracks = 'b', spots = 'b';
  int cutBetweenFiles = 0, cutBeforeAnyFile = 0;  // for the record only: timing varies
  std::mt19937 random(std::random_device{}());
  std::uniform_int_distribution<long> moment(0, whole.count());
  for (int round = 0; round < 12; ++round) {
    const Snapshot& next = round % 2 == 0 ? a : b;
    const char nextTag = round % 2 == 0 ? 'a' : 'b';
    const pid_t pid = SaveInChild(folder, next);
    ASSERT_TRUE(pid > 0);
    std::this_thread::sleep_for(std::chrono::microseconds(moment(random)));
    kill(pid, SIGKILL);
    WaitBounded(pid, std::chrono::seconds(30));

    const auto check = [&](const char* name, char& held, const std::string& bytesA,
                           const std::string& bytesB) {
      const std::string now = ReadBytes(folder / name).value_or("<missing>");
      const std::string& old = held == 'a' ? bytesA : bytesB;
      const std::string& fresh = nextTag == 'a' ? bytesA : bytesB;
      if (now == fresh) {
        held = nextTag;
      } else {
        EXPECT_TRUE(now == old) << name << " is neither the old nor the new content, round " << round << " ("
                                << now.size() << " bytes)";
      }
    };
    const char configBefore = config, tracksBefore = tracks, spotsBefore = spots;
    check(ConfigFileName, config, a.config, b.config);
    check(TrackListFileName, tracks, a.trackBytes, b.trackBytes);
    check(AnnouncementListFileName, spots, a.announcementBytes, b.announcementBytes);
    // The files are replaced in order, so a later file replaced in this round
    // means the earlier ones were too.
    if (spotsBefore != nextTag && spots == nextTag) {
      EXPECT_EQ(tracks, nextTag) << "round " << round;
    }
    if (tracksBefore != nextTag && tracks == nextTag) {
      EXPECT_EQ(config, nextTag) << "round " << round;
    }
    if (configBefore != nextTag && config == nextTag && tracks != nextTag) ++cutBetweenFiles;
    if (configBefore != nextTag && config != nextTag) ++cutBeforeAnyFile;

    // Whatever the kill left behind is hidden and never read as state.
    for (const std::string& stray : folder.Strays()) {
      EXPECT_EQ(stray.rfind('.', 0), 0u) << stray;
      EXPECT_THAT(stray, HasSubstr(".saving-"));
    }
  }

  RecordProperty("WholeSaveMicroseconds", static_cast<int>(whole.count()));
  RecordProperty("KillsBeforeAnyFile", cutBeforeAnyFile);
  RecordProperty("KillsBetweenFiles", cutBetweenFiles);

  // A load after a kill sees one whole list.
  ScheduleSettings settings;
  PlayList loadedTracks, loadedSpots;
  LoadState(folder.Path(), settings, loadedTracks, loadedSpots);
  EXPECT_EQ(loadedTracks.RowCount(), MaxListRows);

  // The next save removes what the kills left.
  SaveState(folder.Path(), b.settings, b.tracks, b.announcements);
  EXPECT_THAT(folder.Strays(), IsEmpty());
  EXPECT_EQ(ReadBytes(folder / TrackListFileName), b.trackBytes);
}

TEST(InterruptedSave, WriteFailingMidFileKeepsTheOldFile) {
  Folder folder;
  const std::string oldTracks = "\r\n/old/uno.mp3\r\n";
  const std::string oldSpots = "\r\n/old/spot.wav\r\n";
  WriteBytes(folder / ConfigFileName, "old");
  WriteBytes(folder / TrackListFileName, oldTracks);
  WriteBytes(folder / AnnouncementListFileName, oldSpots);

  const std::string message =
      RunInChild([&] {
        // The file size limit makes a write fail part-way, as a full disk would.
        LimitFileSize(4096);
        ScheduleSettings settings;
        settings.TracksBetweenBreaks = 9;
        std::vector<ListEntry> rows(1000, Row("", "/" + std::string(100, 'p') + ".mp3"));
        PlayList tracks;
        tracks.Append(std::move(rows));
        PlayList spots;
        spots.Append(Row("", "/new/spot.wav"));
        try {
          SaveState(folder.Path(), settings, tracks, spots);
        } catch (const StateFileError& e) {
          return std::string(e.what());
        }
        return std::string("no error");
      }).text;

  EXPECT_EQ(message, folder / TrackListFileName + ": File too large");
  EXPECT_EQ(ReadBytes(folder / ConfigFileName), "1\r\n1\r\n1\r\n9\r\n1\r\n0\r\n");
  EXPECT_EQ(ReadBytes(folder / TrackListFileName), oldTracks);
  EXPECT_EQ(ReadBytes(folder / AnnouncementListFileName), oldSpots);
  EXPECT_THAT(folder.Strays(), IsEmpty());
}

// Every descriptor the process may have is taken (a player near its limit):
// the save fails with the system's own text for it, naming the file, and
// leaves the old files as they were.
TEST(InterruptedSave, NoFreeDescriptorIsSaidWithTheSystemsText) {
#if defined(__SANITIZE_ADDRESS__)
  // The sanitizers' own checks need descriptors of their own, and end the
  // child when there are none.
  GTEST_SKIP() << "not under the sanitizers";
#endif
  Folder folder;
  WriteBytes(folder / ConfigFileName, "old");
  WriteBytes(folder / TrackListFileName, "\r\n/old/uno.mp3\r\n");

  auto saveWithoutDescriptors = [&] {
    const rlimit limit{64, 64};
    if (setrlimit(RLIMIT_NOFILE, &limit) != 0) return std::string("no limit");
    while (open("/dev/null", O_RDONLY) >= 0) {
    }
    if (errno != EMFILE) return std::string("not full");
    ScheduleSettings settings;
    settings.TracksBetweenBreaks = 9;
    PlayList tracks;
    tracks.Append(Row("", "/new/uno.mp3"));
    try {
      SaveState(folder.Path(), settings, tracks, PlayList());
    } catch (const StateFileError& e) {
      return std::string(e.what());
    }
    return std::string("no error");
  };
  const std::string message = RunInChild(saveWithoutDescriptors).text;

  EXPECT_EQ(message, folder / ConfigFileName + ": " + std::system_category().message(EMFILE));
  EXPECT_EQ(ReadBytes(folder / ConfigFileName), "old");
  EXPECT_EQ(ReadBytes(folder / TrackListFileName), "\r\n/old/uno.mp3\r\n");
  EXPECT_THAT(folder.Strays(), IsEmpty());
}

}  // namespace
