/*
 * Checks how the schedule settings and the two play lists are kept in config.ini, lista_1.dat and
 * lista_2.dat, by comparing real bytes on disk. Most tests put raw bytes in a Folder, run
 * LoadState through the Loaded helper and look at the lists, the settings log, the report or the
 * error text. Others call SaveState and read the files back. The later tests pass the LoadReport
 * from the load on to the save, because it carries what the lists cannot: rows over the limit, the
 * bytes after an end-of-file byte, and which files could not be read.
 */
#include "library/core/state_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lists/core/markers.h"
#include "state_test_support.h"

namespace {

using statetest::Flat;
using statetest::Folder;
using statetest::ListOf;
using statetest::ReadBytes;
using statetest::Row;
using statetest::WriteBytes;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// What LoadState gave for a folder.
struct Loaded {
  explicit Loaded(const Folder& folder) {
    try {
      report = LoadState(folder.Path(), settings, tracks, announcements);
    } catch (const ConversionError& e) {
      error = e.what();
    }
    log = statetest::TakeWrittenSettings(settings);
  }

  // The load gets settings whose writes can be logged, so a test can tell a load that wrote
  // nothing (empty log) from one that wrote a value.
  ScheduleSettings settings = statetest::UnwrittenSettings();
  std::vector<std::string> log;  // what the load wrote into the settings
  PlayList tracks, announcements;
  LoadReport report;
  std::string error;  // the ConversionError's text, if one was thrown
};

Loaded Load(const Folder& folder) { return Loaded(folder); }

// ---------------------------------------------------------------- writing

TEST(SaveState, ConfigLinesAreWrittenUnclampedWithCrLf) {
  const struct {
    std::int32_t n, m;
    bool random;
    std::string bytes;
  } cases[] = {
      {5, 2, true, "1\r\n1\r\n1\r\n5\r\n2\r\n1\r\n"},
      {-3, 5000, false, "1\r\n1\r\n1\r\n-3\r\n5000\r\n0\r\n"},
      {INT32_MIN, 999, false, "1\r\n1\r\n1\r\n-2147483648\r\n999\r\n0\r\n"},
  };
  for (const auto& c : cases) {
    Folder folder;
    ScheduleSettings settings;
    settings.TracksBetweenBreaks = c.n;
    settings.AnnouncementsPerBreak = c.m;
    settings.RandomOrder = c.random;
    SaveState(folder.Path(), settings, PlayList{}, PlayList{});
    EXPECT_EQ(ReadBytes(folder / ConfigFileName), c.bytes) << c.n;
  }
}

TEST(SaveState, ListRowsAreCaptionThenPathLines) {
  // Each row takes exactly two lines, so an empty caption still needs its own blank line; without
  // it the path would be read back as a caption and the later pairs would shift. PlayedMarker ends
  // up in the file as a single space.
  Folder folder;
  const PlayList tracks = ListOf({Row(PlayedMarker, "/music/uno.mp3"), Row("", "/music/dos.wav")});
  const PlayList announcements = ListOf({Row("00:12", "/spots/oferta.wma")});
  SaveState(folder.Path(), ScheduleSettings{}, tracks, announcements);
  EXPECT_EQ(ReadBytes(folder / TrackListFileName), " \r\n/music/uno.mp3\r\n\r\n/music/dos.wav\r\n");
  EXPECT_EQ(ReadBytes(folder / AnnouncementListFileName), "00:12\r\n/spots/oferta.wma\r\n");
  EXPECT_THAT(folder.Strays(), IsEmpty());
}

TEST(SaveState, ListWithoutRowsLeavesItsFileAsItWas) {
  Folder folder;
  const std::string oldTracks = "\r\n/old/track.mp3\r\n";
  WriteBytes(folder / TrackListFileName, oldTracks);
  // The inode number is compared as well as the bytes: a save that wrote a new file and renamed it
  // into place could leave equal bytes but would change the inode.
  struct stat before {};
  ASSERT_EQ(stat((folder / TrackListFileName).c_str(), &before), 0);

  SaveState(folder.Path(), ScheduleSettings{}, PlayList{}, PlayList{});

  struct stat after {};
  ASSERT_EQ(stat((folder / TrackListFileName).c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino) << "rewritten rather than left alone";
  EXPECT_EQ(ReadBytes(folder / TrackListFileName), oldTracks);
  EXPECT_FALSE(ReadBytes(folder / AnnouncementListFileName)) << "an empty list must not create its file";
  EXPECT_TRUE(ReadBytes(folder / ConfigFileName));

  // The next start shows the old tracks again.
  const Loaded loaded = Load(folder);
  EXPECT_THAT(Flat(loaded.tracks), ElementsAre("|/old/track.mp3"));
}

TEST(SaveState, RoundTripKeepsEveryByte) {
  Folder folder;
  // The bytes are single-byte accented letters, which are not valid UTF-8, so the test also proves
  // that no re-encoding takes place. The literal is split after \xBF because a hex escape takes in
  // all hex digits that follow, and the "d" of the next word is one.
  const std::string accented =
      "/m\xFAsica/Canci\xF3n de a\xF1o nuevo \xBF"
      "d\xF3nde?.mp3";
  // The length adds up as 1 + 150 + 1 + 148 + 4 = 304 bytes, split over two path components.
  const std::string longPath = "/" + std::string(150, 'a') + "/" + std::string(148, '\xE9') + ".mp3";
  ASSERT_EQ(longPath.size(), 304u);
  // These rows probe the two-line format: a carriage return inside a path is not a line end, and a
  // row with both fields empty becomes two blank lines that must still come back as a row.
  const std::vector<ListEntry> trackRows = {
      Row("03:25", accented),
      Row(PlayedMarker, longPath),
      Row("", "/con\rretorno.wav"),
      Row("100:00", "/x"),
      Row("", ""),
  };
  ScheduleSettings settings;
  settings.TracksBetweenBreaks = 7;
  settings.AnnouncementsPerBreak = 3;
  settings.RandomOrder = true;
  SaveState(folder.Path(), settings, ListOf(trackRows), ListOf({Row(" ", "/spots/\xC1guila.wav")}));
  // Copied now because the second save below writes the same file again, and its result is
  // compared with this first one.
  const std::string savedTracks = *ReadBytes(folder / TrackListFileName);

  const Loaded loaded = Load(folder);
  ASSERT_EQ(loaded.error, "");
  EXPECT_EQ(loaded.settings.ConfigLoaded, 1);
  EXPECT_THAT(loaded.log, ElementsAre("N=7", "M=3", "R=1"));
  ASSERT_EQ(loaded.tracks.RowCount(), trackRows.size());
  for (std::size_t i = 0; i < trackRows.size(); ++i) {
    EXPECT_EQ(loaded.tracks.Row(i).Caption, trackRows[i].Caption) << i;
    EXPECT_EQ(loaded.tracks.Row(i).SubItems[0], trackRows[i].SubItems[0]) << i;
  }
  EXPECT_THAT(Flat(loaded.announcements), ElementsAre(" |/spots/\xC1guila.wav"));

  // Saved again, the file is the same bytes.
  SaveState(folder.Path(), loaded.settings, loaded.tracks, loaded.announcements);
  EXPECT_EQ(ReadBytes(folder / TrackListFileName), savedTracks);
}

// SaveState does not create the folder it is given. The error names config.ini, although a track
// list was passed too, because the config is the first file written and its failure ends the save.
TEST(SaveState, DirectoryThatCannotExistFails) {
  Folder folder;
  WriteBytes(folder / "plain", "not a folder");
  const struct {
    std::string directory;
    const char* systemText;
  } cases[] = {
      {folder / "plain", "Not a directory"},
      {folder / "missing/deeper", "No such file or directory"},
  };
  for (const auto& c : cases) {
    try {
      SaveState(c.directory, ScheduleSettings{}, ListOf({Row("", "/a")}), PlayList{});
      // ADD_FAILURE records the problem and lets the loop reach the next case, where FAIL would
      // return from the test.
      ADD_FAILURE() << "no error for " << c.directory;
    } catch (const StateFileError& e) {
      EXPECT_EQ(std::string(e.what()), c.directory + "/config.ini: " + c.systemText);
    }
  }
  EXPECT_THAT(folder.Strays(), ElementsAre("plain"));
}

// The files are saved in the order config.ini, lista_1.dat, lista_2.dat, and each takes effect by
// itself. When the second one fails, the new config stays, nothing is rolled back, and the third
// file keeps its old bytes.
TEST(SaveState, FailureOnTheSecondFileKeepsTheFirstAndWritesNoLater) {
  Folder folder;
  WriteBytes(folder / ConfigFileName, "old config");
  WriteBytes(folder / AnnouncementListFileName, "old spots\r\n/s.wav\r\n");
  // A folder in the place of lista_1.dat: the rename over it fails, for root too.
  ASSERT_EQ(mkdir((folder / TrackListFileName).c_str(), 0755), 0);
  WriteBytes(folder / TrackListFileName + "/keep", "x");

  ScheduleSettings settings;
  settings.TracksBetweenBreaks = 4;
  try {
    SaveState(folder.Path(), settings, ListOf({Row("", "/t.mp3")}), ListOf({Row("", "/new.wav")}));
    FAIL() << "no error";
  } catch (const StateFileError& e) {
    EXPECT_THAT(e.what(), HasSubstr(folder / TrackListFileName + ": "));
    EXPECT_THAT(e.what(), HasSubstr("Is a directory"));
  }
  // Only the tracks between breaks were set, to 4; the 1 and 0 after it are the defaults of
  // ScheduleSettings.
  EXPECT_EQ(ReadBytes(folder / ConfigFileName), "1\r\n1\r\n1\r\n4\r\n1\r\n0\r\n");
  EXPECT_EQ(ReadBytes(folder / AnnouncementListFileName), "old spots\r\n/s.wav\r\n");
  EXPECT_THAT(folder.Strays(), IsEmpty()) << "the temporary file must be removed";
}

// The files that are there are written in place; one that is not cannot be
// made.
TEST(SaveState, ReadOnlyFolderCannotTakeANewFile) {
  if (geteuid() == 0) GTEST_SKIP() << "permissions do not bind root";
  Folder folder;
  WriteBytes(folder / ConfigFileName, "old config");
  WriteBytes(folder / AnnouncementListFileName, "old spots");
  // Mode 0555 forbids making, renaming or removing names in the folder but does not stop writes to
  // the contents of a file already there. So config.ini can still be updated, while lista_1.dat,
  // which has no file yet, is the first to fail.
  ASSERT_EQ(chmod(folder.Path().c_str(), 0555), 0);
  try {
    SaveState(folder.Path(), ScheduleSettings{}, ListOf({Row("", "/t.mp3")}), ListOf({Row("", "/s.wav")}));
    FAIL() << "no error";
  } catch (const StateFileError& e) {
    EXPECT_EQ(std::string(e.what()), folder / TrackListFileName + ": Permission denied");
  }
  EXPECT_EQ(ReadBytes(folder / ConfigFileName), "1\r\n1\r\n1\r\n1\r\n1\r\n0\r\n");
  EXPECT_FALSE(ReadBytes(folder / TrackListFileName));
  EXPECT_EQ(ReadBytes(folder / AnnouncementListFileName), "old spots")
      << "no file after the failing one is written";
}

TEST(SaveState, LeftoverTemporariesAreRemovedByTheNextSave) {
  Folder folder;
  // The numbers at the end of these names differ from case to case, so the clean-up has to go by
  // the name pattern. The user's own notes.txt does not match it and must survive.
  WriteBytes(folder / ".config.ini.saving-123-456", "half a config");
  WriteBytes(folder / ".lista_1.dat.saving-9-9", "half a list");
  WriteBytes(folder / "notes.txt", "the user's own file");
  SaveState(folder.Path(), ScheduleSettings{}, ListOf({Row("", "/t.mp3")}), PlayList{});
  EXPECT_THAT(folder.Strays(), ElementsAre("notes.txt"));
}

// ---------------------------------------------------------------- reading

TEST(LoadState, ConfigLines) {
  // clang-format off
  const struct {
    const char* name;
    std::string bytes;
    std::vector<std::string> log;
    std::string error;
  } cases[] = {
      {"saved example", "1\r\n1\r\n1\r\n5\r\n2\r\n1\r\n", {"N=5", "M=2", "R=1"}, ""},
      {"LF endings, no last line end", "1\n1\n1\n5\n2\n1", {"N=5", "M=2", "R=1"}, ""},
      {"lines 1-3 are ignored", "x\r\n\r\nzz\r\n5\r\n2\r\n1\r\n", {"N=5", "M=2", "R=1"}, ""},
      {"the raw value is written (0)", "1\r\n1\r\n1\r\n0\r\n5000\r\n0\r\n", {"N=0", "M=5000", "R=0"}, ""},
      {"negative", "1\r\n1\r\n1\r\n-3\r\n-2147483648\r\n0\r\n", {"N=-3", "M=-2147483648", "R=0"}, ""},
      {"blanks, sign and hex", "1\r\n1\r\n1\r\n  +12\r\n$1F\r\n1\r\n", {"N=12", "M=31", "R=1"}, ""},
      {"line 6 empty", "1\r\n1\r\n1\r\n5\r\n2\r\n\r\n", {"N=5", "M=2", "R=0"}, ""},
      {"line 6 a word", "1\r\n1\r\n1\r\n5\r\n2\r\ns\xED\r\n", {"N=5", "M=2", "R=0"}, ""},
      {"line 6 blank before", "1\r\n1\r\n1\r\n5\r\n2\r\n 1\r\n", {"N=5", "M=2", "R=0"}, ""},
      {"line 6 blank after", "1\r\n1\r\n1\r\n5\r\n2\r\n1 \r\n", {"N=5", "M=2", "R=0"}, ""},
      {"line 6 lone CR", "1\r\n1\r\n1\r\n5\r\n2\r\n1\r\r\n", {"N=5", "M=2", "R=0"}, ""},
      {"five lines", "1\r\n1\r\n1\r\n5\r\n2\r\n", {"N=5", "M=2", "R=0"}, ""},
      {"extra lines ignored", "1\r\n1\r\n1\r\n5\r\n2\r\n1\r\nmore\r\n", {"N=5", "M=2", "R=1"}, ""},
      {"end-of-file byte cuts line 6", "1\r\n1\r\n1\r\n5\r\n2\r\n\x1A" "1\r\n", {"N=5", "M=2", "R=0"}, ""},
      {"no bytes", "", {}, "'' is not a valid integer value"},
      {"abc in line 4", "1\r\n1\r\n1\r\nabc\r\n2\r\n1\r\n", {}, "'abc' is not a valid integer value"},
      {"trailing blank in line 4", "1\r\n1\r\n1\r\n5 \r\n2\r\n1\r\n", {}, "'5 ' is not a valid integer value"},
      {"beyond 32 bits", "1\r\n1\r\n1\r\n2147483648\r\n2\r\n1\r\n", {}, "'2147483648' is not a valid integer value"},
      {"raw bytes in the text", "1\r\n1\r\n1\r\ncinc\xF3\r\n2\r\n1\r\n", {}, "'cinc\xF3' is not a valid integer value"},
      {"bad line 5, line 4 applied", "1\r\n1\r\n1\r\n7\r\ndos\r\n1\r\n", {"N=7"}, "'dos' is not a valid integer value"},
      {"four lines", "1\r\n1\r\n1\r\n7\r\n", {"N=7"}, "'' is not a valid integer value"},
      {"end-of-file byte in line 5", "1\r\n1\r\n1\r\n7\r\n2\x1A\r\n1\r\n", {"N=7", "M=2", "R=0"}, ""},
  };
  // clang-format on
  for (const auto& c : cases) {
    Folder folder;
    WriteBytes(folder / ConfigFileName, c.bytes);
    const Loaded loaded = Load(folder);
    // ConfigLoaded is 1 even in the cases that end in an error: it says that the file could be
    // opened and read, not that its values were good.
    EXPECT_EQ(loaded.settings.ConfigLoaded, 1) << c.name;
    EXPECT_EQ(loaded.log, c.log) << c.name;
    EXPECT_EQ(loaded.error, c.error) << c.name;
  }
}

// The config is read before the lists, and its ConversionError leaves LoadState at once. Both
// lists therefore stay empty although their files hold rows, and the files on disk must be
// untouched.
TEST(LoadState, AfterAConversionErrorNoListIsRead) {
  Folder folder;
  const std::string tracks = "\r\n/t.mp3\r\n";
  const std::string spots = " \r\n/s.wav\r\n";
  WriteBytes(folder / ConfigFileName, "1\r\n1\r\n1\r\nabc\r\n2\r\n1\r\n");
  WriteBytes(folder / TrackListFileName, tracks);
  WriteBytes(folder / AnnouncementListFileName, spots);

  const Loaded loaded = Load(folder);
  EXPECT_EQ(loaded.error, "'abc' is not a valid integer value");
  EXPECT_EQ(loaded.settings.ConfigLoaded, 1);
  EXPECT_TRUE(loaded.tracks.Empty());
  EXPECT_TRUE(loaded.announcements.Empty());
  EXPECT_EQ(ReadBytes(folder / TrackListFileName), tracks);
  EXPECT_EQ(ReadBytes(folder / AnnouncementListFileName), spots);
  EXPECT_THAT(folder.Strays(), IsEmpty());
}

// A file that cannot be opened is no error and does not stop the others from loading. ConfigLoaded
// is what tells "no config" from "config read", since in both cases the error text is empty.
TEST(LoadState, FilesThatCannotBeOpenedAreSkipped) {
  // clang-format off
  const struct {
    const char* name;
    bool config, tracks, spots;  // which files exist
    // A directory with the name of the config exists on disk but cannot be read as a file; for the
    // settings it counts like a config that is not there.
    bool configIsFolder;
  } cases[] = {
      {"first run, nothing", false, false, false, false},
      {"only the lists", false, true, true, false},
      {"only the config", true, false, false, false},
      {"config and spots", true, false, true, false},
      {"a folder named config.ini", false, true, false, true},
  };
  // clang-format on
  for (const auto& c : cases) {
    Folder folder;
    if (c.config) WriteBytes(folder / ConfigFileName, "1\r\n1\r\n1\r\n3\r\n4\r\n1\r\n");
    if (c.configIsFolder) {
      ASSERT_EQ(mkdir((folder / ConfigFileName).c_str(), 0755), 0);
    }
    if (c.tracks) WriteBytes(folder / TrackListFileName, "\r\n/t.mp3\r\n");
    if (c.spots) WriteBytes(folder / AnnouncementListFileName, "\r\n/s.wav\r\n");
    const Loaded loaded = Load(folder);
    EXPECT_EQ(loaded.error, "") << c.name;
    EXPECT_EQ(loaded.settings.ConfigLoaded, c.config ? 1 : 0) << c.name;
    const std::vector<std::string> applied = {"N=3", "M=4", "R=1"};
    EXPECT_EQ(loaded.log, c.config ? applied : std::vector<std::string>()) << c.name;
    EXPECT_EQ(loaded.tracks.RowCount(), c.tracks ? 1u : 0u) << c.name;
    EXPECT_EQ(loaded.announcements.RowCount(), c.spots ? 1u : 0u) << c.name;
  }
}

TEST(LoadState, UnreadableConfigIsSkipped) {
  if (geteuid() == 0) GTEST_SKIP() << "permissions do not bind root";
  Folder folder;
  WriteBytes(folder / ConfigFileName, "1\r\n1\r\n1\r\n3\r\n4\r\n1\r\n");
  ASSERT_EQ(chmod((folder / ConfigFileName).c_str(), 0), 0);
  const Loaded loaded = Load(folder);
  EXPECT_EQ(loaded.settings.ConfigLoaded, 0);
  EXPECT_THAT(loaded.log, IsEmpty());
}

// Lines are paired into caption and path. A line ends at a line feed, and at most one carriage
// return right before it is dropped, so "\r\r\n" leaves one "\r" in the text, and a carriage
// return at the very end of the file stays too.
TEST(LoadState, ListLines) {
  const struct {
    const char* name;
    // Of an odd number of lines, the last one becomes a row with an empty path, so "\r\n" alone
    // makes one row. Nothing at all, or a byte 1A where a caption would start, makes none. The NUL
    // case passes explicit lengths, 12 and 9, because building a string from a plain literal would
    // stop at the NUL.
    std::string bytes;
    std::vector<std::string> rows;  // caption|path
  } cases[] = {
      {"CR LF", " \r\n/a.mp3\r\n\r\n/b.mp3\r\n", {" |/a.mp3", "|/b.mp3"}},
      {"LF", "03:25\n/a.mp3\n\n/b.mp3\n", {"03:25|/a.mp3", "|/b.mp3"}},
      {"mixed", "\n/a.mp3\r\n\r\n/b.mp3\n", {"|/a.mp3", "|/b.mp3"}},
      {"last line without its end", "\r\n/a.mp3\r\n \r\n/b.mp3", {"|/a.mp3", " |/b.mp3"}},
      {"cut after a caption", "\r\n/a.mp3\r\n00:07\r\n", {"|/a.mp3", "00:07|"}},
      {"cut inside a caption", "\r\n/a.mp3\r\n00:0", {"|/a.mp3", "00:0|"}},
      {"lone CR is part of the line", "a\rb\r\n/x\ry.mp3\r\n", {"a\rb|/x\ry.mp3"}},
      {"CR before CR LF stays", "\r\r\n/a.mp3\r\r\n", {"\r|/a.mp3\r"}},
      {"CR at the very end stays", "\r\n/a.mp3\r", {"|/a.mp3\r"}},
      {"end-of-file byte", "\r\n/a.mp3\r\n\x1A\r\n/b.mp3\r\n", {"|/a.mp3"}},
      {"end-of-file byte inside a path", "\r\n/a.m\x1Ap3\r\n\r\n/b.mp3\r\n", {"|/a.m"}},
      {"end-of-file byte first", "\x1A\r\n/a.mp3\r\n", {}},
      {"no bytes", "", {}},
      {"one empty line", "\r\n", {"|"}},
      {"blank lines make rows", "\r\n\r\n\r\n\r\n", {"|", "|"}},
      {"a NUL byte is kept", std::string("\r\n/a\0b.mp3\r\n", 12), {std::string("|/a\0b.mp3", 9)}},
  };
  for (const auto& c : cases) {
    Folder folder;
    WriteBytes(folder / TrackListFileName, c.bytes);
    // The same bytes go into both files, since the two lists must follow the same line rules.
    WriteBytes(folder / AnnouncementListFileName, c.bytes);
    const Loaded loaded = Load(folder);
    EXPECT_EQ(Flat(loaded.tracks), c.rows) << c.name;
    EXPECT_EQ(Flat(loaded.announcements), c.rows) << c.name;
    EXPECT_FALSE(loaded.report.listTruncated) << c.name;
  }
}

// Counts finished appends and ignores the other notifications, so a test can tell one batch from
// an append per row.
class CountingListener : public PlayListListener {
 public:
  int appends = 0;
  void RowsAboutToBeAppended(std::size_t, std::size_t) override {}
  void RowsAppended() override { ++appends; }
  void CaptionsChanged(std::size_t, std::size_t) override {}
  void AboutToReset() override {}
  void Reset() override {}
};

// Builds a list file with empty captions and paths numbered from 0, so that a path tells a row's
// place in the file.
std::string ListFileOf(std::size_t rows) {
  std::string bytes;
  for (std::size_t i = 0; i < rows; ++i) bytes += "\r\n/m/" + std::to_string(i) + ".mp3\r\n";
  return bytes;
}

TEST(LoadState, RowsArriveInOneBatchAndStopAtTheLimit) {
  const struct {
    // The limit holds for the list as a whole, not for what one file brings. With MaxListRows - 5
    // rows already there, a file of 10 rows gives 5 to the list and counts as truncated, while a
    // file of 5 fills it exactly and does not.
    std::size_t already, inFile, expected;
    bool truncated;
  } cases[] = {
      {0, MaxListRows, MaxListRows, false},
      {0, MaxListRows + 1, MaxListRows, true},
      {MaxListRows - 5, 10, MaxListRows, true},
      {MaxListRows - 5, 5, MaxListRows, false},
      {3, 2, 5, false},
  };
  for (const auto& c : cases) {
    Folder folder;
    WriteBytes(folder / TrackListFileName, ListFileOf(c.inFile));
    ScheduleSettings settings;
    PlayList tracks, announcements;
    std::vector<ListEntry> existing(c.already, Row(" ", "/old.mp3"));
    // The old rows go in before the listener is added, so their append is not counted and the
    // expected count of 1 belongs to the load.
    tracks.Append(std::move(existing));
    CountingListener listener;
    tracks.AddListener(&listener);

    const LoadReport report = LoadState(folder.Path(), settings, tracks, announcements);
    EXPECT_EQ(tracks.RowCount(), c.expected) << c.already << "+" << c.inFile;
    EXPECT_EQ(report.listTruncated, c.truncated) << c.already << "+" << c.inFile;
    EXPECT_EQ(listener.appends, 1) << "one notification per file";
    // The loaded rows follow the rows already there, in file order.
    if (c.already > 0) {
      EXPECT_EQ(tracks.Row(c.already - 1).SubItems[0], "/old.mp3");
    }
    EXPECT_EQ(tracks.Row(c.already).SubItems[0], "/m/0.mp3");
    // The number in the last path is the row's place in the file, so the rows already there are
    // subtracted. For 3 old rows and 2 loaded ones it is 5 - 3 - 1 = 1, the path "/m/1.mp3".
    EXPECT_EQ(tracks.Row(c.expected - 1).SubItems[0],
              "/m/" + std::to_string(c.expected - c.already - 1) + ".mp3");
    // The listener is declared after the list and so is destroyed first; taking it out here leaves
    // the list no pointer to a dead object.
    tracks.RemoveListener(&listener);
  }
}

}  // namespace

namespace {

// ------------------------------------------------- names a list can hold

TEST(ListFileCanHold, NamesWithALineEndOrTheEndOfFileByteCannotBeHeld) {
  // clang-format off
  const struct {
    // A line feed in a path would split it into two lines and shift the caption and path pairs
    // after it, and a byte 1A would end the list there. Carriage returns are refused wherever they
    // stand. Other bytes, valid UTF-8 or not, are accepted, and so is an empty path.
    std::string path;
    bool held;
  } cases[] = {
      {"/m/uno.mp3", true},
      {"/m\xC3\xBAsica/canci\xC3\xB3n.mp3", true},  // UTF-8 bytes
      {"/m/\xE9t\xE9.mp3", true},                   // not UTF-8: bytes as they are
      {"/m/a b;c\t\"d\".mp3", true},
      {"", true},
      {"/m/dos\nlineas.mp3", false},
      {"/m/fin\r\n.mp3", false},
      {"/m/retorno\r.mp3", false},
      {"\r/m/x.mp3", false},
      {"/m/corte\x1A.mp3", false},
  };
  // clang-format on
  for (const auto& c : cases) EXPECT_EQ(ListFileCanHold(c.path), c.held) << c.path;
}

// The rule is for names to be added; rows read from a file come back from
// the next save as they were, a lone carriage return included.
TEST(ListFileCanHold, RowsReadFromAFileAreKeptWhateverTheyHold) {
  Folder folder;
  // The first path has a carriage return in its middle; the second ends in one, which stands right
  // before its CR LF.
  const std::string bytes = "\r\n/m/con\rretorno.mp3\r\n \r\n/m/fin\r\r\n\r\n/m/normal.mp3\r\n";
  WriteBytes(folder / TrackListFileName, bytes);
  Loaded loaded = Load(folder);
  ASSERT_EQ(loaded.tracks.RowCount(), 3u);
  // The name rule refuses this path, yet the save below must write it: SaveState does not filter
  // rows by ListFileCanHold, or loading and saving would lose rows the user already had.
  EXPECT_FALSE(ListFileCanHold(loaded.tracks.Row(0).SubItems[0]));
  SaveState(folder.Path(), loaded.settings, loaded.tracks, loaded.announcements);
  EXPECT_EQ(ReadBytes(folder / TrackListFileName), bytes);
}

}  // namespace

namespace {

// ------------------------------------------ rows beyond what a list takes

std::string NumberedRows(std::size_t first, std::size_t count) {
  std::string bytes;
  for (std::size_t i = first; i < first + count; ++i)
    bytes += (i % 3 == 0 ? " " : "") + std::string("\r\n/m/") + std::to_string(i) + ".mp3\r\n";
  return bytes;
}

TEST(StateFilesBeyondTheLimit, ALongListFileKeepsEveryRowThroughLoadAndSave) {
  Folder folder;
  // The list takes 65535 rows, numbered 0 to 65534. The other 70001 - 65535 = 4466, numbered 65535
  // to 70000, go into the report.
  const std::size_t inFile = 70001;
  const std::string bytes = NumberedRows(0, inFile);
  WriteBytes(folder / TrackListFileName, bytes);
  WriteBytes(folder / AnnouncementListFileName, NumberedRows(0, 3));

  Loaded loaded = Load(folder);
  ASSERT_EQ(loaded.tracks.RowCount(), MaxListRows);
  ASSERT_EQ(loaded.report.hiddenTracks.size(), inFile - MaxListRows);
  EXPECT_EQ(loaded.report.hiddenTracks.front().SubItems[0], "/m/65535.mp3");
  EXPECT_EQ(loaded.report.hiddenTracks.back().SubItems[0], "/m/70000.mp3");
  EXPECT_TRUE(loaded.report.hiddenAnnouncements.empty());
  EXPECT_TRUE(loaded.report.listTruncated);

  // The report has to go back into the save: the list holds just the shown rows, so the hidden
  // ones reach the file from hiddenTracks, written after the shown ones.
  SaveState(folder.Path(), loaded.settings, loaded.tracks, loaded.announcements, loaded.report);
  EXPECT_EQ(ReadBytes(folder / TrackListFileName), bytes) << "every row, in order";
  // Saved again (every close saves), still the same.
  SaveState(folder.Path(), loaded.settings, loaded.tracks, loaded.announcements, loaded.report);
  EXPECT_EQ(ReadBytes(folder / TrackListFileName), bytes);
}

TEST(StateFilesBeyondTheLimit, RemovalsAndAddsOfShownRowsKeepTheHiddenRowsBehindThem) {
  Folder folder;
  WriteBytes(folder / TrackListFileName, NumberedRows(0, 70001));
  Loaded loaded = Load(folder);
  // The first ten shown rows taken out, then two rows added at the end.
  std::vector<bool> selected(10, true);
  // The selection has 10 entries and the list 65535 rows; rows past its end count as not selected.
  // That leaves 65525 rows and room for 10, so both rows appended next are accepted.
  loaded.tracks.RemoveRows(selected);
  ASSERT_EQ(loaded.tracks.Append({Row("", "/nuevo/a.mp3"), Row("", "/nuevo/b.mp3")}), 2u);

  SaveState(folder.Path(), loaded.settings, loaded.tracks, loaded.announcements, loaded.report);
  // Expected order: shown rows 10 to 65534, the two new ones, then the hidden rows 65535 to 70000.
  // A new row goes behind the shown rows, not behind the whole file.
  EXPECT_EQ(ReadBytes(folder / TrackListFileName),
            NumberedRows(10, 65525) + "\r\n/nuevo/a.mp3\r\n\r\n/nuevo/b.mp3\r\n" + NumberedRows(65535, 4466));

  // The next start shows the first 65,535 of them and keeps the rest hidden.
  Loaded again = Load(folder);
  // The file now has 65525 + 2 + 4466 = 69993 rows, so 69993 - 65535 = 4458 stay hidden. Places
  // 65525 and 65526 hold the new rows, so place 65534 holds number 65542 and the first hidden row
  // is 65543.
  ASSERT_EQ(again.tracks.RowCount(), MaxListRows);
  EXPECT_EQ(again.tracks.Row(65524).SubItems[0], "/m/65534.mp3");
  EXPECT_EQ(again.tracks.Row(65525).SubItems[0], "/nuevo/a.mp3");
  EXPECT_EQ(again.tracks.Row(65534).SubItems[0], "/m/65542.mp3");
  ASSERT_EQ(again.report.hiddenTracks.size(), 4458u);
  EXPECT_EQ(again.report.hiddenTracks.front().SubItems[0], "/m/65543.mp3");
}

// A byte 1A ends what the load reads of a list file; what follows it is no row
// of the list, but the save writes it back, after every row, as it was.
TEST(StateFilesAfterTheEndOfFileByte, EverySaveWritesBackWhatFollowsTheByte) {
  // The tail starts with the byte 1A that ends the list, and holds a second 1A and a byte FF
  // further on. Both must come back unchanged: the first 1A is the one that counts, and what
  // follows is kept as raw bytes, not as lines.
  const std::string tail = "\x1A\r\n/m/despues.mp3\r\n03:25\r\n/m/otra.mp3\r\n\x1A\xFFresto";
  const struct {
    const char* name;
    // The last case has two rows over the limit as well, so the save must write the shown rows,
    // the hidden rows and then the tail. With the tail any earlier, the next load would stop
    // before the remaining rows.
    std::string before;  // the file up to the byte 1A
    bool changeRows;     // the first row removed and a row added before the save
    std::string saved;   // the file after the save, up to the byte 1A
  } cases[] = {
      {"rows unchanged", "\r\n/m/a.mp3\r\n \r\n/m/b.mp3\r\n", false, "\r\n/m/a.mp3\r\n \r\n/m/b.mp3\r\n"},
      {"a row removed, a row added", "\r\n/m/a.mp3\r\n \r\n/m/b.mp3\r\n", true,
       " \r\n/m/b.mp3\r\n\r\n/nuevo.mp3\r\n"},
      // The row the byte cuts short is saved as it was read, with its line end.
      {"the byte inside a path", "\r\n/m/a.mp3\r\n\r\n/m/b", false, "\r\n/m/a.mp3\r\n\r\n/m/b\r\n"},
      {"rows beyond the limit as well", NumberedRows(0, 65537), false, NumberedRows(0, 65537)},
  };
  for (const auto& c : cases) {
    Folder folder;
    WriteBytes(folder / TrackListFileName, c.before + tail);
    WriteBytes(folder / AnnouncementListFileName, c.before + tail);
    Loaded loaded = Load(folder);
    if (c.changeRows) {
      for (PlayList* list : {&loaded.tracks, &loaded.announcements}) {
        // Selects the first row alone, so " |/m/b.mp3" moves to the front and the new row follows
        // it, still ahead of the tail.
        list->RemoveRows({true});
        list->Append({Row("", "/nuevo.mp3")});
      }
    }
    // The second pass uses the same report again: a save must neither use up the kept tail nor add
    // it twice.
    for (int save = 0; save < 2; ++save) {
      SaveState(folder.Path(), loaded.settings, loaded.tracks, loaded.announcements, loaded.report);
      EXPECT_EQ(ReadBytes(folder / TrackListFileName), c.saved + tail) << c.name << ", save " << save;
      EXPECT_EQ(ReadBytes(folder / AnnouncementListFileName), c.saved + tail) << c.name << ", save " << save;
    }
    // The next start reads the same rows, and nothing after the byte.
    Loaded again = Load(folder);
    EXPECT_EQ(Flat(again.tracks), Flat(loaded.tracks)) << c.name;
  }
}

// The total in each message is the shown rows plus the hidden ones: 65535 + 4466 = 70001 and 65535
// + 1 = 65536. Each list with hidden rows gets one line, with a line break between the two and
// none at the end; without hidden rows the text is empty.
TEST(StateFilesBeyondTheLimit, TheLoadSaysHowManyRowsAreKeptHidden) {
  Folder folder;
  WriteBytes(folder / TrackListFileName, NumberedRows(0, 70001));
  WriteBytes(folder / AnnouncementListFileName, NumberedRows(0, 65536));
  const Loaded loaded = Load(folder);
  EXPECT_EQ(
      HiddenRowsMessage(loaded.report, loaded.tracks, loaded.announcements),
      "lista_1.dat tiene 70001 elementos y la lista solo puede mostrar 65535: los 4466 \xC3\xBAltimos no se "
      "muestran ni se reproducen, pero se conservan en el archivo al guardar, detr\xC3\xA1s de los "
      "dem\xC3\xA1s.\n"
      "lista_2.dat tiene 65536 elementos y la lista solo puede mostrar 65535: los 1 \xC3\xBAltimos no se "
      "muestran ni se reproducen, pero se conservan en el archivo al guardar, detr\xC3\xA1s de los "
      "dem\xC3\xA1s.");
  Folder small;
  WriteBytes(small / TrackListFileName, NumberedRows(0, 5));
  const Loaded few = Load(small);
  EXPECT_EQ(HiddenRowsMessage(few.report, few.tracks, few.announcements), "");
}

// ---------------------------------------- files there but not readable

// A folder named like a state file: root cannot read it either.
TEST(StateFilesLeftAsTheyWere, AStateFileThatCouldNotBeReadIsNotReplacedByTheSave) {
  for (const char* name : {ConfigFileName, TrackListFileName, AnnouncementListFileName}) {
    SCOPED_TRACE(name);
    Folder folder;
    WriteBytes(folder / ConfigFileName, "1\r\n1\r\n1\r\n3\r\n4\r\n1\r\n");
    WriteBytes(folder / TrackListFileName, "\r\n/t.mp3\r\n");
    WriteBytes(folder / AnnouncementListFileName, "\r\n/s.wav\r\n");
    // The file has to go first, because mkdir fails on a name already taken.
    std::filesystem::remove(folder / name);
    ASSERT_EQ(mkdir((folder / name).c_str(), 0755), 0);
    // A file inside shows whether the directory was emptied or replaced by the save.
    WriteBytes(folder / name + "/dentro", "lo que el usuario guarda");

    Loaded loaded = Load(folder);
    ASSERT_EQ(loaded.report.unreadable.size(), 1u);
    EXPECT_EQ(loaded.report.unreadable[0].name, name);
    EXPECT_EQ(loaded.report.unreadable[0].reason, std::system_category().message(EISDIR));
    loaded.settings.TracksBetweenBreaks = 9;
    // The state is changed after the load so that there is something to save for each file. An
    // unreadable list loads as empty, and an empty list is not written anyway, so without these
    // rows the test would pass even if the report were ignored.
    loaded.tracks.Append(Row("", "/nueva.mp3"));
    loaded.announcements.Append(Row("", "/nueva.wav"));

    SaveState(folder.Path(), loaded.settings, loaded.tracks, loaded.announcements, loaded.report);
    EXPECT_TRUE(std::filesystem::is_directory(folder / name));
    EXPECT_EQ(ReadBytes(folder / name + "/dentro"), "lo que el usuario guarda");
    // The other files are saved as usual.
    if (std::string(name) != ConfigFileName) {
      // 9 is the value set after the load; 4 and 1 come from the loaded file.
      EXPECT_EQ(ReadBytes(folder / ConfigFileName), "1\r\n1\r\n1\r\n9\r\n4\r\n1\r\n");
    }
    if (std::string(name) != TrackListFileName) {
      EXPECT_EQ(ReadBytes(folder / TrackListFileName), "\r\n/t.mp3\r\n\r\n/nueva.mp3\r\n");
    }
    EXPECT_EQ(LeftAsTheyWereMessage(loaded.report),
              std::string(name) + " no se ha guardado: no se pudo leer al arrancar (" +
                  std::system_category().message(EISDIR) + ") y se ha dejado como estaba.");
  }
}

// A file that does not exist must not be listed as unreadable: listed files are left alone by the
// save, so a first run could then never create them.
TEST(StateFilesLeftAsTheyWere, AMissingFileIsNoneOfThem) {
  Folder folder;
  const Loaded loaded = Load(folder);
  EXPECT_TRUE(loaded.report.unreadable.empty());
  EXPECT_EQ(LeftAsTheyWereMessage(loaded.report), "");
}

// Runs again as an ordinary user, for whom the permission binds.
TEST(StateFilesLeftAsTheyWere, AnUnreadableConfigKeepsTheUsersSettings) {
  if (geteuid() == 0) GTEST_SKIP() << "permissions do not bind root";
  Folder folder;
  const std::string settings = "1\r\n1\r\n1\r\n7\r\n3\r\n1\r\n";
  WriteBytes(folder / ConfigFileName, settings);
  ASSERT_EQ(chmod((folder / ConfigFileName).c_str(), 0), 0);
  Loaded loaded = Load(folder);
  // The settings in memory are not the user's here, since the config was never read. Writing them
  // would replace the stored 7, 3 and 1, which is why the save has to skip the file.
  EXPECT_EQ(loaded.settings.ConfigLoaded, 0);
  ASSERT_EQ(loaded.report.unreadable.size(), 1u);
  EXPECT_EQ(loaded.report.unreadable[0].reason, std::system_category().message(EACCES));

  SaveState(folder.Path(), loaded.settings, loaded.tracks, loaded.announcements, loaded.report);
  struct stat info {};
  ASSERT_EQ(stat((folder / ConfigFileName).c_str(), &info), 0);
  // The mode is checked before it is changed below: a file newly made by the save would hardly
  // have mode 000, so this shows that the old one is still in place.
  EXPECT_EQ(info.st_mode & 0777, 0u) << "the file was replaced";
  // Gives back read permission so that ReadBytes can open the file and compare its bytes.
  ASSERT_EQ(chmod((folder / ConfigFileName).c_str(), 0600), 0);
  EXPECT_EQ(ReadBytes(folder / ConfigFileName), settings);
}

}  // namespace
