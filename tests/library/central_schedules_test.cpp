/*
 * Checks how the schedule file of the central folder is found, read and turned into entries with
 * whole paths. CentralSchedulePath is tried alone first, then ReadCentralSchedules on real
 * folders. The outcome of a read has three forms: entries, an empty schedule when there is no
 * file, and no Content but a Failure text when the file is there and cannot be read.
 */
#include "library/core/central_schedules.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <string>

#include "library/state_test_support.h"

namespace {

// A relative path is joined to the central folder with one slash, whether or not the folder ends
// in one, and leading "./" parts are dropped, however often they are repeated here. Bytes that are
// not UTF-8 pass through unchanged.
TEST(CentralSchedulePath, MakesTheCentralFilesPathsTheRowsPaths) {
  // clang-format off
  const struct { const char* central; const char* path; const char* row; } cases[] = {
    {"/srv/cadena", "locuciones/verano.mp3", "/srv/cadena/locuciones/verano.mp3"},
    {"/srv/cadena/", "locuciones/verano.mp3", "/srv/cadena/locuciones/verano.mp3"},
    {"/srv/cadena", "./locuciones/verano.mp3", "/srv/cadena/locuciones/verano.mp3"},
    {"/srv/cadena", "././locuciones/verano.mp3", "/srv/cadena/locuciones/verano.mp3"},
    {"/srv/cadena", "verano.mp3", "/srv/cadena/verano.mp3"},
    {"/srv/cadena", "/home/tienda/propia.mp3", "/home/tienda/propia.mp3"},  // a whole path stays
    {"/media/usb cadena", "locuciones/cu\xF1" "a.mp3", "/media/usb cadena/locuciones/cu\xF1" "a.mp3"},
  };
  // clang-format on
  for (const auto& c : cases) EXPECT_EQ(CentralSchedulePath(c.central, c.path), c.row) << c.path;
}

TEST(ReadCentralSchedules, GivesWholePathsNoScheduleWithoutAFileAndNothingWhenItCannotBeRead) {
  statetest::Folder folder;
  const std::string central = folder.Path();
  // No file: no schedule, which takes away the schedules had before.
  CentralSchedulesRead read = ReadCentralSchedules(central);
  // Content is present but empty here; a caller must tell this from an absent Content, which means
  // the read failed.
  ASSERT_TRUE(read.Content);
  EXPECT_TRUE(read.Content->Entries.empty());

  // The text starts with a UTF-8 byte order mark and a heading line, and neither ends up among the
  // entries or the kept lines. The literal is split after \xAD because the "a" that follows would
  // be taken as another hex digit.
  statetest::WriteBytes(folder / ScheduleFileName,
                        "\xEF\xBB\xBF"
                        "archivo;desde;hasta;d\xC3\xAD"
                        "as;horas\r\n"
                        "locuciones/verano.mp3;01/07/2027;31/08/2027;LMXJV;10:00-13:00\r\n"
                        "no es una l\xC3\xADnea\r\n"
                        "/home/tienda/propia.mp3;;;;20:50-24:00\r\n");
  read = ReadCentralSchedules(central);
  ASSERT_TRUE(read.Content) << read.Failure;
  ASSERT_EQ(read.Content->Entries.size(), 2u);
  EXPECT_EQ(read.Content->Entries[0].Path, central + "/locuciones/verano.mp3");
  // Dates are read day first: 01/07/2027 is the first of July, not the seventh of January.
  EXPECT_EQ(read.Content->Entries[0].Schedule.From, (CalendarDate{2027, 7, 1}));
  EXPECT_EQ(read.Content->Entries[1].Path, "/home/tienda/propia.mp3");
  // A line that is no schedule is kept word for word, without its line end, and does not stop the
  // lines after it.
  EXPECT_EQ(read.Content->KeptLines, std::vector<std::string>{"no es una l\xC3\xADnea"});

  // A folder of that name cannot be read: nothing, with the system's words.
  statetest::Folder other;
  ASSERT_EQ(::mkdir((other / ScheduleFileName).c_str(), 0755), 0);
  read = ReadCentralSchedules(other.Path());
  EXPECT_FALSE(read.Content);
  EXPECT_EQ(read.Failure, std::strerror(EISDIR));
}

}  // namespace
