/*
 * Checks the CSV file that holds announcement schedules, from a single line up to a whole load and
 * save in a folder. Parsing splits the bytes into entries and lines kept as they were;
 * SpotSchedules takes both through Assign, and formatting or saving writes both back. That path is
 * what lets a line nobody could read survive a save. The last test leaves files aside and checks
 * change notices and the question whether a moment lies within a path's schedule.
 */
#include "library/core/schedule_file.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include "tests/library/state_test_support.h"

namespace {

using statetest::Folder;
using statetest::ReadBytes;
using statetest::WriteBytes;

const std::string Mark = "\xEF\xBB\xBF";
// The literal is split because a hex escape takes all the hex digits that follow: the "a" of "as"
// would otherwise be read as part of \xAD.
const std::string Header = std::string("archivo;desde;hasta;d\xC3\xAD") + "as;horas\r\n";

// Weekday bits count from Monday as bit 0, so 0x1f is Monday to Friday, written LMXJV. Ranges are
// minutes of the day: 10 * 60 is 10:00.
AnnouncementSchedule Summer() {
  AnnouncementSchedule s;
  s.From = CalendarDate{2027, 7, 1};
  s.To = CalendarDate{2027, 8, 31};
  s.Weekdays = 0x1f;
  s.Ranges = {{10 * 60, 13 * 60}, {17 * 60, 20 * 60}};
  return s;
}

// Dates and weekdays stay at their defaults and are written as empty fields. The end of the day is
// minute 1440, written 24:00.
AnnouncementSchedule Closing() {
  AnnouncementSchedule s;
  s.Ranges = {{20 * 60 + 50, 24 * 60}};
  return s;
}

// Bits 5 and 6 are Saturday and Sunday, written SD.
AnnouncementSchedule UntilAndWeekend() {
  AnnouncementSchedule s;
  s.To = CalendarDate{2027, 12, 24};
  s.Weekdays = (1 << 5) | (1 << 6);
  return s;
}

struct LineCase {
  SpotSchedules::Entry entry;
  const char* line;
};

TEST(ScheduleFileLine, IsWrittenAsTheLogWritesItAndReadBackToTheSameBytes) {
  // A path with a semicolon or a quote is quoted and its quotes doubled. The apostrophe put before
  // "=" is taken off again on reading, so a name that itself begins with an apostrophe and "-"
  // gets a second one; otherwise it would lose its own.
  const LineCase cases[] = {
      {{"/home/tienda/Locuciones/verano.mp3", Summer()},
       "/home/tienda/Locuciones/verano.mp3;01/07/2027;31/08/2027;LMXJV;10:00-13:00,17:00-20:00"},
      {{"/srv/cierre.mp3", Closing()}, "/srv/cierre.mp3;;;;20:50-24:00"},
      {{"/srv/navidad.wav", UntilAndWeekend()}, "/srv/navidad.wav;;24/12/2027;SD;"},
      // A name in Windows-1252 keeps its bytes, not a UTF-8 spelling of them.
      {{"/m\xFAsica/oferta \xE9xito.mp3", Closing()}, "/m\xFAsica/oferta \xE9xito.mp3;;;;20:50-24:00"},
      {{"/srv/a;b \"dos\".mp3", Closing()}, "\"/srv/a;b \"\"dos\"\".mp3\";;;;20:50-24:00"},
      // A relative name that a spreadsheet would take for a formula.
      {{"=SUMA(A1).mp3", Closing()}, "'=SUMA(A1).mp3;;;;20:50-24:00"},
      {{"'-cuña.mp3", Closing()}, "''-cuña.mp3;;;;20:50-24:00"},
  };
  for (const LineCase& c : cases) {
    EXPECT_EQ(FormatScheduleLine(c.entry), c.line);
    const auto read = ParseScheduleLine(c.line);
    ASSERT_TRUE(read.has_value()) << c.line;
    EXPECT_EQ(*read, c.entry) << c.line;
  }
}

TEST(ScheduleFileLine, WhatDoesNotReadIsNoSchedule) {
  // Apart from the first two lines and the open quote, each has its five fields, so the count of
  // fields is not what rejects it.
  const char* lines[] = {
      "/a.mp3;01/07/2027;31/08/2027;LMXJV",         // a field missing
      "/a.mp3;01/07/2027;31/08/2027;LMXJV;;extra",  // one too many
      ";01/07/2027;;;",                             // no path
      "/a.mp3;32/07/2027;;;",                       // no such date
      "/a.mp3;2027-07-01;;;",                       // not dd/mm/aaaa
      "/a.mp3;01/09/2027;31/08/2027;;",             // last date before the first
      "/a.mp3;;;LMXQ;",                             // no such weekday
      "/a.mp3;;;LL;",                               // a weekday twice
      "/a.mp3;;;lmx;",                              // letters are capitals
      "/a.mp3;;;;22:00-02:00",                      // a range across midnight
      "/a.mp3;;;;13:00-10:00",                      // ends before it starts
      "\"/a.mp3;;;;",                               // a quote left open
      "\"/a\"x.mp3;;;;",                            // text after a closing quote
  };
  for (const char* line : lines) EXPECT_EQ(ParseScheduleLine(line), std::nullopt) << line;
}

TEST(ScheduleFile, KeepsDamagedLinesAsTheyWereAndWritesThemBack) {
  const std::string good1 = "/srv/verano.mp3;01/07/2027;31/08/2027;LMXJV;10:00-13:00,17:00-20:00";
  const std::string good2 = "/srv/cierre.mp3;;;;20:50-24:00";
  const std::string bad1 = "/srv/roto.mp3;31/02/2027;;;";
  const std::string bad2 = "una l\xEDnea \"suelta";
  const std::string again = "/srv/cierre.mp3;;;LMX;";  // a second line for the same path
  // Mixes CRLF and LF, a blank line, and a last line without its end.
  const std::string bytes =
      Mark + Header + good1 + "\r\n" + bad1 + "\r\n\r\n" + good2 + "\n" + bad2 + "\r\n" + again;
  const ScheduleFileContent content = ParseScheduleFile(bytes);
  ASSERT_EQ(content.Entries.size(), 2u);
  EXPECT_EQ(content.Entries[0].Path, "/srv/verano.mp3");
  EXPECT_EQ(content.Entries[0].Schedule, Summer());
  EXPECT_EQ(content.Entries[1].Path, "/srv/cierre.mp3");
  EXPECT_EQ(content.Entries[1].Schedule, Closing());
  // A second line for a path does not override the first; it is kept like a damaged one. The blank
  // line is kept nowhere.
  EXPECT_EQ(content.KeptLines, (std::vector<std::string>{bad1, bad2, again}));

  SpotSchedules schedules;
  schedules.Assign(content.Entries, content.KeptLines);
  // Entries come first in file order, then the kept lines, so bad1 moves behind good2. Line ends
  // all become CRLF.
  EXPECT_EQ(FormatScheduleFile(schedules),
            Mark + Header + good1 + "\r\n" + good2 + "\r\n" + bad1 + "\r\n" + bad2 + "\r\n" + again + "\r\n");
  // A file without its mark and header (made by hand) reads the same.
  EXPECT_EQ(ParseScheduleFile(good1 + "\n" + good2 + "\n").Entries, content.Entries);
}

TEST(ScheduleFile, LoadNamesEachUnreadableLineOnceAndTheSaveReplacesTheFileWhole) {
  Folder folder;
  const std::string path = folder / "programacion.csv";
  WriteBytes(path, Mark + Header + "/srv/cierre.mp3;;;;20:50-24:00\r\nbasura\r\n");
  ::testing::internal::CaptureStderr();
  const ScheduleFileLoad load = LoadScheduleFile(folder.Path());
  const std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_TRUE(load.Found);
  EXPECT_EQ(load.Failure, "");
  ASSERT_EQ(load.Content.Entries.size(), 1u);
  // Equal first and last positions mean the bad line is not repeated in the message.
  EXPECT_EQ(said.find("basura"), said.rfind("basura"));
  EXPECT_NE(said.find(path), std::string::npos);
  EXPECT_EQ(said.find("cierre"), std::string::npos);

  SpotSchedules schedules;
  schedules.Assign(load.Content.Entries, load.Content.KeptLines);
  // A path not yet scheduled is added after the loaded ones, and still ahead of the kept lines.
  schedules.Set("/srv/verano.mp3", Summer());
  // A mode set by hand, to show that it survives the save.
  chmod(path.c_str(), 0640);
  SaveScheduleFile(folder.Path(), schedules);
  EXPECT_EQ(ReadBytes(path), Mark + Header + "/srv/cierre.mp3;;;;20:50-24:00\r\n" +
                                 "/srv/verano.mp3;01/07/2027;31/08/2027;LMXJV;10:00-13:00,17:00-20:00\r\n" +
                                 "basura\r\n");
  struct stat info {};
  ASSERT_EQ(stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0640u);
  // Strays lists the schedule file itself here, so a single name means no temporary was left
  // behind.
  EXPECT_EQ(folder.Strays(), std::vector<std::string>{"programacion.csv"});
}

TEST(ScheduleFile, NoScheduleAndNoFileWritesNothingButAnEmptiedOneIsWritten) {
  Folder folder;
  SpotSchedules schedules;
  EXPECT_FALSE(LoadScheduleFile(folder.Path()).Found);
  SaveScheduleFile(folder.Path(), schedules);
  EXPECT_EQ(ReadBytes(folder / "programacion.csv"), std::nullopt);

  schedules.Set("/srv/cierre.mp3", Closing());
  SaveScheduleFile(folder.Path(), schedules);
  // The default schedule removes the entry, which leaves nothing to write. The file must still be
  // rewritten, or the old line would be back at the next load.
  schedules.Set("/srv/cierre.mp3", AnnouncementSchedule{});  // "Siempre"
  SaveScheduleFile(folder.Path(), schedules);
  EXPECT_EQ(ReadBytes(folder / "programacion.csv"), Mark + Header);
}

TEST(ScheduleFile, AFileThatCannotBeReadIsSaidAndFound) {
  Folder folder;
  // A folder at the file's name cannot be read as a file even by root, whom permission bits would
  // not stop.
  ASSERT_EQ(mkdir((folder / "programacion.csv").c_str(), 0755), 0);
  ::testing::internal::CaptureStderr();
  const ScheduleFileLoad load = LoadScheduleFile(folder.Path());
  const std::string said = ::testing::internal::GetCapturedStderr();
  // Found stays true, which tells an unreadable file from a missing one.
  EXPECT_TRUE(load.Found);
  EXPECT_NE(load.Failure, "");
  EXPECT_NE(said.find("programacion.csv"), std::string::npos);
}

TEST(SpotSchedules, ASetTellsOneChangeAndSiempreTakesTheScheduleAway) {
  SpotSchedules schedules;
  int told = 0;
  schedules.SetChangeListener([&] { ++told; });
  schedules.SetEach({"/a.mp3", "/b.mp3"}, Summer());
  EXPECT_EQ(told, 1);
  schedules.Set("/a.mp3", Summer());  // the same: nothing changes
  EXPECT_EQ(told, 1);
  ASSERT_NE(schedules.Find("/b.mp3"), nullptr);
  EXPECT_EQ(*schedules.Find("/b.mp3"), Summer());
  schedules.Set("/a.mp3", AnnouncementSchedule{});
  // Set on the default schedule counts as a change because it takes an existing entry away.
  EXPECT_EQ(told, 2);
  EXPECT_EQ(schedules.Find("/a.mp3"), nullptr);
  EXPECT_EQ(schedules.Entries().size(), 1u);
  // Weekday 5 is Saturday and the time is 11:00. Date and hour both fit Summer, so /b.mp3 is
  // refused for its weekday alone, while /a.mp3, now without a schedule, is within.
  const LocalTime saturday{{2027, 7, 3}, 5, 11 * 60, 0};
  EXPECT_TRUE(schedules.Within("/a.mp3", saturday));
  EXPECT_FALSE(schedules.Within("/b.mp3", saturday));
}

}  // namespace
