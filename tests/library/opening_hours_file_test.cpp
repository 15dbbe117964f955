// horario.ini: written as the load reads it, made only once the hours differ
// from the default, and a damaged file read for what it holds without being
// followed, so that a half-read schedule never silences a shop by itself.
#include "library/core/opening_hours_file.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "tests/library/state_test_support.h"

namespace {

using statetest::Folder;
using statetest::ReadBytes;
using statetest::WriteBytes;

OpeningHours ShopWeek() {
  OpeningHours hours;
  hours.Follow = true;
  hours.Days[0] = *ParseDayRanges("10:00-14:00,17:00-20:30");
  hours.Days[4] = *ParseDayRanges("22:00-24:00");
  hours.Days[5] = *ParseDayRanges("00:00-02:00");
  return hours;
}

TEST(OpeningHoursFile, ItsTextIsTheCheckBoxThenSevenDaysFromMonday) {
  const std::string text = OpeningHoursText(ShopWeek());
  EXPECT_EQ(text, "1\r\n10:00-14:00,17:00-20:30\r\n\r\n\r\n\r\n22:00-24:00\r\n00:00-02:00\r\n\r\n");
  const OpeningHoursRead read = ParseOpeningHours(text);
  EXPECT_EQ(read.Hours, ShopWeek());
  EXPECT_EQ(read.Damage, "");
  // Lines ending in LF only, and a last line without its end, read alike.
  EXPECT_EQ(ParseOpeningHours("1\n10:00-14:00,17:00-20:30\n\n\n\n22:00-24:00\n00:00-02:00\n\n").Hours,
            ShopWeek());
  OpeningHours sunday = ShopWeek();
  sunday.Days[6] = *ParseDayRanges("11:00-14:00");
  EXPECT_EQ(ParseOpeningHours(
                "1\r\n10:00-14:00,17:00-20:30\r\n\r\n\r\n\r\n22:00-24:00\r\n00:00-02:00\r\n11:00-14:00")
                .Hours,
            sunday);
  EXPECT_EQ(ParseOpeningHours("0\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n").Hours, OpeningHours{});
}

struct DamageCase {
  const char* what;
  const char* text;
  const char* named;  // what the sentence names
  bool saturdayRead;  // Saturday's line is there and whole
};

TEST(OpeningHoursFile, ADamagedFileIsNotFollowedAndKeepsTheDaysThatCouldBeRead) {
  // clang-format off
  const DamageCase cases[] = {
      {"a day that is no range",    "1\r\n10:00-14:0\r\n\r\n\r\n\r\n22:00-24:00\r\n00:00-02:00\r\n\r\n",
       "la l\xC3\xADnea 2 (\"10:00-14:0\")", true},
      {"a range across midnight",   "1\r\n10:00-14:00,17:00-20:30\r\n\r\n\r\n\r\n22:00-02:00\r\n00:00-02:00\r\n\r\n",
       "la l\xC3\xADnea 6 (\"22:00-02:00\")", true},
      {"a check box of another value", "2\r\n10:00-14:00,17:00-20:30\r\n\r\n\r\n\r\n22:00-24:00\r\n00:00-02:00\r\n\r\n",
       "la l\xC3\xADnea 1 (\"2\")", true},
      {"a line too many",           "1\r\n10:00-14:00,17:00-20:30\r\n\r\n\r\n\r\n22:00-24:00\r\n00:00-02:00\r\n\r\n09:00-10:00\r\n",
       "la l\xC3\xADnea 9 (\"09:00-10:00\")", true},
      {"cut short",                 "1\r\n10:00-14:00,17:00-20:30\r\n",
       "tiene 2 l\xC3\xADneas y no 8", false},
  };
  // clang-format on
  for (const DamageCase& c : cases) {
    SCOPED_TRACE(c.what);
    const OpeningHoursRead read = ParseOpeningHours(c.text);
    EXPECT_FALSE(read.Hours.Follow);
    EXPECT_EQ(read.Hours.Days[5], c.saturdayRead ? ShopWeek().Days[5] : std::vector<DayRange>{});
    EXPECT_NE(read.Damage.find(c.named), std::string::npos) << read.Damage;
    EXPECT_EQ(read.Damage.rfind("horario.ini: ", 0), 0u) << read.Damage;
    EXPECT_NE(read.Damage.find("no se sigue el horario"), std::string::npos) << read.Damage;
  }
  const OpeningHoursRead crossing = ParseOpeningHours(cases[1].text);
  EXPECT_TRUE(crossing.Hours.Days[4].empty());
  EXPECT_EQ(crossing.Hours.Days[5], ShopWeek().Days[5]);
}

TEST(OpeningHoursFile, IsMadeOnlyOnceTheHoursDifferFromTheDefault) {
  Folder folder;
  const std::string path = folder / OpeningHoursFileName;
  SaveOpeningHours(folder.Path(), OpeningHours{});
  EXPECT_FALSE(ReadBytes(path));
  EXPECT_EQ(LoadOpeningHours(folder.Path()).Hours, OpeningHours{});
  EXPECT_EQ(LoadOpeningHours(folder.Path()).Damage, "");

  // Ranges without the check box differ from the default too.
  OpeningHours ranges = ShopWeek();
  ranges.Follow = false;
  SaveOpeningHours(folder.Path(), ranges);
  EXPECT_EQ(LoadOpeningHours(folder.Path()).Hours, ranges);
  SaveOpeningHours(folder.Path(), ShopWeek());
  EXPECT_EQ(ReadBytes(path), OpeningHoursText(ShopWeek()));
  // Back to the default: a file that is there is written.
  SaveOpeningHours(folder.Path(), OpeningHours{});
  EXPECT_EQ(ReadBytes(path), OpeningHoursText(OpeningHours{}));
}

TEST(OpeningHoursFile, AFileThatCannotBeReadIsSaidAndNotFollowed) {
  Folder folder;
  const std::string path = folder / OpeningHoursFileName;
  ASSERT_EQ(mkdir(path.c_str(), 0755), 0);  // a folder at its name
  const OpeningHoursRead read = LoadOpeningHours(folder.Path());
  EXPECT_EQ(read.Hours, OpeningHours{});
  EXPECT_NE(read.Damage.find("no se puede leer"), std::string::npos) << read.Damage;
  EXPECT_THROW(SaveOpeningHours(folder.Path(), ShopWeek()), StateFileError);
}

}  // namespace
