/*
 * Takes loudness records through their text form and back, then through the file kept in a folder.
 * FormatLoudnessCache's output is the starting point of the parser tests: it is read as written,
 * or altered first to see it refused. The parser answers at two levels: no value when the text as
 * a whole is refused, and a shorter list when only a record is. ReadLoudnessCache gives a plain
 * list instead, so a missing file and a damaged one both come out empty.
 */
#include "levelling/core/loudness_cache.h"

#include <gtest/gtest.h>

#include <limits>

#include "tests/levelling/levelling_test_support.h"

namespace {

// The records reach for the edges of the format: a path holding line ends, a backslash and a NUL,
// a negative time, and silence, whose loudness and peak are both minus infinity.
std::vector<LoudnessRecord> SomeRecords() {
  return {
      {"/música/uno.mp3", {123456, 1700000000123456789}, {-14.25, -0.5}},
      {std::string("/raro/dos\nlíneas\\y\r\0nul.wav", 29), {1, -5}, {-30.0, -20.125}},
      {"/silencio.wav",
       {44, 0},
       {-std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()}},
  };
}

TEST(LoudnessCache, ReadsBackWhatItWroteWithAnyPathBytes) {
  const std::vector<LoudnessRecord> records = SomeRecords();
  const std::optional<std::vector<LoudnessRecord>> read = ParseLoudnessCache(FormatLoudnessCache(records));
  ASSERT_TRUE(read);
  // The loop below indexes both lists, so a difference in size has to stop the test here.
  ASSERT_EQ(read->size(), records.size());
  for (std::size_t i = 0; i < records.size(); ++i) {
    EXPECT_EQ((*read)[i].path, records[i].path);
    EXPECT_EQ((*read)[i].stamp, records[i].stamp);
    EXPECT_DOUBLE_EQ((*read)[i].measured.loudness, records[i].measured.loudness);
    EXPECT_DOUBLE_EQ((*read)[i].measured.truePeak, records[i].measured.truePeak);
  }
  // A cache of no records is still a valid file: the result holds an empty list, unlike the empty
  // text refused in the next test.
  EXPECT_TRUE(ParseLoudnessCache(FormatLoudnessCache({})));
}

// A damaged or foreign file is not trusted in any part.
TEST(LoudnessCache, ADamagedOrForeignFileIsNotReadAtAll) {
  const std::string good = FormatLoudnessCache(SomeRecords());
  std::string flipped = good;
  // The edits look for text the formatter wrote, so they rely on -14.25 coming out as -14.250 and
  // on the end line starting with "fin 3".
  flipped[flipped.find("-14.250")] = '+';  // one byte changed in a record
  std::string forged = good;
  // Seven characters replace seven and still spell a number, -4.25, which lies below the record's
  // peak of -0.5; the value alone does not give the change away.
  forged.replace(forged.find("-14.250"), 7, "-04.250");
  const std::string cut = good.substr(0, good.size() / 2);
  const std::string noEnd = good.substr(0, good.rfind("fin "));
  std::string recount = good;
  // The three records stay in place while the end line now counts two.
  recount.replace(recount.rfind("fin 3"), 5, "fin 2");
  const std::string config = "1\r\n1\r\n1\r\n5\r\n2\r\n0\r\n";
  const std::string otherVersion = "tandemia-niveles 2\n" + good.substr(good.find('\n') + 1);
  // clang-format off
  const std::pair<const char*, std::string> bad[] = {
    {"one byte changed",      flipped},
    {"a value changed",       forged},
    {"cut in the middle",     cut},
    {"no end line",           noEnd},
    {"wrong count",           recount},
    {"someone else's file",   config},
    {"another version",       otherVersion},
    {"empty",                 ""},
    {"binary",                std::string("\0\1\2\3", 4)},
  };
  // clang-format on
  for (const auto& [what, text] : bad) EXPECT_FALSE(ParseLoudnessCache(text)) << what;
}

// A whole file with a right checksum still holds only numbers a file can
// give: an impossible record is dropped (its file is measured again), the
// others are read.
TEST(LoudnessCache, ARecordWhoseNumbersCannotGoTogetherIsDropped) {
  constexpr double Inf = std::numeric_limits<double>::infinity();
  // clang-format off
  const std::pair<const char*, LoudnessMeasurement> impossible[] = {
    {"a peak 30 dB under the loudness",  {-70.0, -100.0}},
    {"a peak 25 dB under the loudness",  {-20.0, -45.0}},
    {"below the meter's floor",          {-90.0, -80.0}},
    {"a loudness without a peak",        {-14.0, -Inf}},
  };
  // clang-format on
  for (const auto& [what, measured] : impossible) {
    std::vector<LoudnessRecord> records = SomeRecords();
    // The impossible record goes in second place, so the two after it show that reading goes on
    // past a dropped one: four are written, three come back.
    records.insert(records.begin() + 1, LoudnessRecord{"/forjado.wav", {4096, 1700000000}, measured});
    const std::optional<std::vector<LoudnessRecord>> read = ParseLoudnessCache(FormatLoudnessCache(records));
    ASSERT_TRUE(read) << what;
    ASSERT_EQ(read->size(), 3u) << what;
    for (const LoudnessRecord& record : *read) EXPECT_NE(record.path, "/forjado.wav") << what;
  }
}

TEST(LoudnessCache, TheFileOnDiskIsReplacedWholeAndADamagedOneReadsAsEmpty) {
  leveltest::Folder folder;
  EXPECT_TRUE(ReadLoudnessCache(folder.Path()).empty());  // missing
  WriteLoudnessCache(folder.Path(), SomeRecords());
  EXPECT_EQ(ReadLoudnessCache(folder.Path()).size(), 3u);
  const std::string path = folder / LoudnessCacheFileName;
  std::string bytes = leveltest::ReadBytes(path);
  // The exclusive or flips one bit, so the byte differs whatever it was.
  bytes[bytes.size() / 2] ^= 0x20;
  leveltest::WriteBytes(path, bytes);
  EXPECT_TRUE(ReadLoudnessCache(folder.Path()).empty());
}

}  // namespace
