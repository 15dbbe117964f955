/*
 * Follows announcement files from a folder on disk to the rows of the announcements list.
 * LookAtSpotsFolder lists the files whose names SpotFileName takes, SettledSpots holds back those
 * that may still be being written, and FollowSpots makes the list match the names taken while
 * keeping the scheduler's turn valid. Each step is tested alone: the settling tests make up their
 * files and clock times, so nothing waits for real, and only the folder tests touch the disk.
 */
#include "library/core/central_spots.h"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "library/state_test_support.h"
#include "lists/core/markers.h"
#include "playback/scheduler_test_rig.h"
#include "support/scheduler_test_access.h"

namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using Names = std::vector<std::string>;

// The ending is compared without regard to case and needs a name before it, so "mp3" and ".mp3"
// are refused. A right ending is not enough either: hidden files, names starting with a tilde,
// conflict copies and names with control characters are refused although they end in .mp3.
TEST(SpotFileName, TakesAnnouncementTypesAndLeavesWhatTheSynchronisationWrites) {
  // clang-format off
  const struct { const char* name; bool taken; } cases[] = {
    {"oferta.mp3", true},
    {"OFERTA.MP3", true},
    {"cierre.Wav", true},
    {"aviso 2.wma", true},
    {"tema.mid", false},            // a track type, not an announcement's
    {"notas.txt", false},
    {"mp3", false},
    {".mp3", false},
    {".syncthing.oferta.mp3.tmp", false},
    {".oculta.mp3", false},
    {"~oferta.mp3", false},         // an editor's or an office's temporary copy
    {"oferta.sync-conflict-20270105-101010-ABCDEFG.mp3", false},
    {"oferta\n.mp3", false},        // a list file could not hold it
    {"oferta\r.mp3", false},
    {"oferta\x1A.mp3", false},
    {"oferta.mp3~", false},
  };
  // clang-format on
  for (const auto& c : cases) EXPECT_EQ(SpotFileName(c.name), c.taken) << c.name;
}

// A look at the folder, seconds after the first one, with the files it saw:
// each a name, a size and its time in seconds after the first look.
struct Look {
  int at;
  std::vector<SeenFile> files;
  // Every file taken so far that is still in the folder, in name order, not just those new at this
  // look.
  Names taken;
  // Empty when no file is waiting to settle.
  std::optional<int> nextDue;  // seconds after the first look
};

// File times are counted in nanoseconds. The 64-bit type matters: Wall is 1.8e18, which fits below
// the limit of about 9.2e18.
constexpr std::int64_t Second = 1'000'000'000;
// The first look's time on the system's clock; files are timed from it.
constexpr std::int64_t Wall = 1'800'000'000 * Second;
// A negative modifiedAt is a time before the first look: -60 makes a file already a minute old
// when first seen.
SeenFile File(const char* name, std::uint64_t size, int modifiedAt) {
  return {name, size, Wall + modifiedAt * Second};
}

// A file settles in either of two ways: its own time is at least five seconds old, or it has been
// seen with the same size and time for five seconds. A file dated -3 and first seen at 0 has its
// next look due at 5, counted from the sighting, yet a look at 2 takes it because its own time is
// then five seconds back. With a time an hour ahead only the second way works, and it is taken at
// 5.
TEST(SettledSpots, TakesAFileOnlyOnceItHasStayedTheSameForFiveSeconds) {
  // clang-format off
  const struct { const char* what; std::vector<Look> looks; } cases[] = {
    {"old files are taken at once", {
      {0, {File("a.mp3", 10, -60), File("b.mp3", 20, -5)}, {"a.mp3", "b.mp3"}, std::nullopt}}},
    {"a file just written waits five seconds of being the same", {
      {0, {File("a.mp3", 10, -1)}, {}, 5},
      {3, {File("a.mp3", 10, -1)}, {}, 5},
      {5, {File("a.mp3", 10, -1)}, {"a.mp3"}, std::nullopt}}},
    {"a file still growing waits from its last change", {
      {0, {File("a.mp3", 10, 0)}, {}, 5},
      {4, {File("a.mp3", 900, 4)}, {}, 9},
      {8, {File("a.mp3", 900, 4)}, {}, 9},
      {9, {File("a.mp3", 900, 4)}, {"a.mp3"}, std::nullopt}}},
    {"a time that changes alone counts as a change", {
      {0, {File("a.mp3", 10, 0)}, {}, 5},
      {4, {File("a.mp3", 10, 3)}, {}, 9},
      {9, {File("a.mp3", 10, 3)}, {"a.mp3"}, std::nullopt}}},
    {"a share's clock ahead of ours: seen the same for five seconds is enough", {
      {0, {File("a.mp3", 10, 3600)}, {}, 5},
      {5, {File("a.mp3", 10, 3600)}, {"a.mp3"}, std::nullopt}}},
    {"by its own time it has settled before our five seconds are up", {
      {0, {File("a.mp3", 10, -3)}, {}, 5},
      {2, {File("a.mp3", 10, -3)}, {"a.mp3"}, std::nullopt}}},
    {"a file taken stays taken while it is rewritten", {
      {0, {File("a.mp3", 10, -60)}, {"a.mp3"}, std::nullopt},
      {1, {File("a.mp3", 5, 1)}, {"a.mp3"}, std::nullopt}}},
    {"a file that goes is forgotten: back again, it waits anew", {
      {0, {File("a.mp3", 10, 0)}, {}, 5},
      {4, {}, {}, std::nullopt},
      {6, {File("a.mp3", 10, 6)}, {}, 11},
      {11, {File("a.mp3", 10, 6)}, {"a.mp3"}, std::nullopt}}},
    {"the next look is due for the first file to settle; the others come in name order", {
      {0, {File("c.mp3", 1, -60), File("b.mp3", 1, 0)}, {"c.mp3"}, 5},
      {2, {File("a.mp3", 1, 2), File("b.mp3", 1, 0), File("c.mp3", 1, -60)}, {"c.mp3"}, 5},
      {5, {File("a.mp3", 1, 2), File("b.mp3", 1, 0), File("c.mp3", 1, -60)}, {"b.mp3", "c.mp3"}, 7},
      {7, {File("a.mp3", 1, 2), File("b.mp3", 1, 0), File("c.mp3", 1, -60)}, {"a.mp3", "b.mp3", "c.mp3"},
       std::nullopt}}},
  };
  // clang-format on
  const auto start = SettledSpots::Clock::time_point{} + std::chrono::hours(100);
  for (const auto& c : cases) {
    // One object goes through all the looks of a case, since what it saw before decides what it
    // takes now; a new one for each case keeps them apart.
    SettledSpots settled;
    for (const Look& look : c.looks) {
      // Look gets the same moment on two clocks: its own Clock for how long a file has been
      // watched, and the system's time for comparing with the file's date.
      const Names taken =
          settled.Look(look.files, start + std::chrono::seconds(look.at), Wall + look.at * Second);
      EXPECT_THAT(taken, ElementsAreArray(look.taken)) << c.what << ", at " << look.at << " s";
      std::optional<int> due;
      // The due time is asked for after Look, which has just brought it up to date, and is turned
      // back into seconds from the first look to compare with the table.
      if (settled.NextLookDue())
        due = static_cast<int>(
            std::chrono::duration_cast<std::chrono::seconds>(*settled.NextLookDue() - start).count());
      EXPECT_EQ(due, look.nextDue) << c.what << ", at " << look.at << " s";
    }
  }
}

// Only a path for building rows: no test here creates this folder.
const std::string Spots = "/srv/cadena/locuciones";

// The list's rows as "path|marker", the spots folder's paths by their names.
Names RowsOf(const PlayList& list) {
  Names rows;
  for (const ListEntry& row : list.Rows()) {
    std::string path = row.SubItems[0];
    // rfind from position 0 matches only at the start. A path outside the spots folder stays
    // whole, so a row of elsewhere left behind would show in the comparison.
    if (path.rfind(Spots + "/", 0) == 0) path = path.substr(Spots.size() + 1);
    rows.push_back(path + "|" + row.Caption);
  }
  return rows;
}

// The reverse of RowsOf: "b.mp3|00:30" becomes the path of b.mp3 in the spots folder with 00:30 as
// its marker. Each text needs a bar and a path before it. Rows are appended, so the list should
// start empty.
void SetRows(PlayList& list, const Names& rows) {
  std::vector<ListEntry> entries;
  for (const std::string& text : rows) {
    ListEntry entry;
    const std::size_t bar = text.find('|');
    const std::string path = text.substr(0, bar);
    entry.SubItems[0] = path.front() == '/' ? path : Spots + "/" + path;
    entry.Caption = text.substr(bar + 1);
    entries.push_back(std::move(entry));
  }
  list.Append(std::move(entries));
}

// The turn is kept as row numbers, not as files. When b.mp3 goes from a, b, c, d with 2 as the
// next row, the 2 stays and now means d.mp3. A number past the new end becomes 0 for the next row
// and NoRow for the row shown. Removals come before additions: with viejo.mp3 and b.mp3 and next
// at 1, one row is left after the removal, so next becomes 0, and adding c.mp3 does not bring the
// 1 back.
TEST(FollowSpots, RowsComeAndGoWithTheFolderAndTheTurnGoesOnAsARemovalLeavesIt) {
  const std::string played = PlayedMarker;
  // clang-format off
  const struct {
    const char* what;
    Names rows;                 // "name|marker"; a whole path is a row of elsewhere
    std::uint16_t next, shown;  // the announcements' turn before
    Names names;                // the spots taken
    // Additions alone leave the markers as they were; any removal clears those of the rows that
    // stay.
    Names after;
    std::uint16_t nextAfter, shownAfter;
    // What FollowSpots returns: whether any row was added or removed.
    bool changed;
  } cases[] = {
    {"nothing new keeps everything, markers too",
     {"a.mp3|" + played, "b.mp3|00:30", "c.mp3|"}, 2, 1, {"a.mp3", "b.mp3", "c.mp3"},
     {"a.mp3|" + played, "b.mp3|00:30", "c.mp3|"}, 2, 1, false},
    {"a file that appears becomes a row at the end, the others keep their markers",
     {"b.mp3|" + played, "c.mp3|"}, 1, 0, {"a.mp3", "b.mp3", "c.mp3"},
     {"b.mp3|" + played, "c.mp3|", "a.mp3|"}, 1, 0, true},
    {"files that appear come in the order given",
     {}, 0, NoRow, {"a.mp3", "b.mp3"}, {"a.mp3|", "b.mp3|"}, 0, NoRow, true},
    {"a file that goes loses its row, as a removal clears the markers",
     {"a.mp3|" + played, "b.mp3|" + played, "c.mp3|", "d.mp3|"}, 2, 1, {"a.mp3", "c.mp3", "d.mp3"},
     {"a.mp3|", "c.mp3|", "d.mp3|"}, 2, 1, true},
    {"the next spot's row gone off the end starts the turn again",
     {"a.mp3|" + played, "b.mp3|" + played, "c.mp3|"}, 2, 1, {"a.mp3", "b.mp3"},
     {"a.mp3|", "b.mp3|"}, 0, 1, true},
    {"the row shown gone off the end shows none",
     {"a.mp3|", "b.mp3|00:12"}, 0, 1, {"a.mp3"}, {"a.mp3|"}, 0, NoRow, true},
    {"one going and one coming: the removal, then the new row at the end",
     {"a.mp3|" + played, "b.mp3|" + played, "c.mp3|"}, 1, 0, {"a.mp3", "c.mp3", "d.mp3"},
     {"a.mp3|", "c.mp3|", "d.mp3|"}, 1, 0, true},
    {"the shop's own rows of elsewhere go when it starts to follow",
     {"/home/tienda/viejo.mp3|" + played, "b.mp3|"}, 1, 0, {"b.mp3", "c.mp3"},
     {"b.mp3|", "c.mp3|"}, 0, 0, true},
    {"a second row of one file goes",
     {"a.mp3|", "b.mp3|", "a.mp3|"}, 2, 2, {"a.mp3", "b.mp3"}, {"a.mp3|", "b.mp3|"}, 0, NoRow, true},
    {"an empty folder empties the list",
     {"a.mp3|" + played, "b.mp3|"}, 1, 0, {}, {}, 0, NoRow, true},
  };
  // clang-format on
  for (const auto& c : cases) {
    SchedulerRig rig;
    SetRows(rig.announcements, c.rows);
    // The numbers refer to the rows just set, and both are given directly so a case can start in
    // the middle of a turn without playing anything.
    SchedulerTestAccess::SetAnnouncementRows(rig.scheduler, c.next, c.shown);

    EXPECT_EQ(FollowSpots(rig.announcements, Spots, c.names, rig.scheduler), c.changed) << c.what;
    EXPECT_THAT(RowsOf(rig.announcements), ElementsAreArray(c.after)) << c.what;
    EXPECT_EQ(rig.scheduler.NextAnnouncement(), c.nextAfter) << c.what;
    EXPECT_EQ(rig.scheduler.ShownAnnouncementRow(), c.shownAfter) << c.what;
  }
}

// Were the slash doubled when joining, the row's path would not match the file's: the row would be
// removed and added again, losing its played marker.
TEST(FollowSpots, AFolderPathWithATrailingSlashNamesTheSameRows) {
  SchedulerRig rig;
  SetRows(rig.announcements, {"a.mp3|" + std::string(PlayedMarker)});
  EXPECT_FALSE(FollowSpots(rig.announcements, Spots + "/", {"a.mp3"}, rig.scheduler));
  EXPECT_THAT(RowsOf(rig.announcements), ElementsAre("a.mp3|" + std::string(PlayedMarker)));
}

// Replaces a file that is already there; the folder it goes in must exist.
void Write(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

TEST(LookAtSpotsFolder, ListsTheSpotsFilesInNameOrderWithTheirSizesAndTimes) {
  statetest::Folder folder;
  Write(folder / "b.mp3", "12345");
  Write(folder / "A.WAV", "1");
  Write(folder / ".syncthing.c.mp3.tmp", "partial");
  Write(folder / "notas.txt", "x");
  std::filesystem::create_directory(folder / "viejas.mp3");  // a folder named as a spot
  Write(folder / "viejas.mp3/d.mp3", "x");
  // A link to a file counts as a spot under the link's own name, while one that leads nowhere is
  // left out.
  std::filesystem::create_symlink(folder / "b.mp3", folder / "enlace.mp3");
  std::filesystem::create_symlink(folder / "missing.mp3", folder / "roto.mp3");
  // UTIME_OMIT leaves the access time alone. The 250 nanoseconds show that the time is not cut to
  // whole seconds. This comes after the file is written, as writing would set a new time.
  struct timespec times[2] = {{0, UTIME_OMIT}, {1'700'000'000, 250}};
  ASSERT_EQ(utimensat(AT_FDCWD, (folder / "b.mp3").c_str(), times, 0), 0);

  std::string error;
  const auto files = LookAtSpotsFolder(folder.Path(), &error);
  ASSERT_TRUE(files) << error;
  Names names;
  for (const SeenFile& file : *files) names.push_back(file.Name);
  // Names are in byte order, so the capital of A.WAV sorts before b.mp3. The folder viejas.mp3 is
  // neither listed nor entered.
  EXPECT_THAT(names, ElementsAre("A.WAV", "b.mp3", "enlace.mp3"));
  EXPECT_EQ((*files)[1].Size, 5u);
  EXPECT_EQ((*files)[1].ModifiedNs, 1'700'000'000 * Second + 250);
}

// An unreadable folder gives no list at all, which differs from the empty list of an empty folder:
// FollowSpots would clear every row for the latter. Both errors here come from the path itself, so
// they do not depend on the user's permissions.
TEST(LookAtSpotsFolder, AFolderThatCannotBeReadGivesTheSystemsWords) {
  statetest::Folder folder;
  Write(folder / "archivo", "x");
  const struct {
    std::string path;
    int error;
  } cases[] = {
      {folder / "missing", ENOENT},
      {folder / "archivo", ENOTDIR},
  };
  for (const auto& c : cases) {
    std::string error;
    EXPECT_FALSE(LookAtSpotsFolder(c.path, &error)) << c.path;
    // The text is the system's message alone, without the path.
    EXPECT_EQ(error, std::strerror(c.error)) << c.path;
  }
}

}  // namespace
