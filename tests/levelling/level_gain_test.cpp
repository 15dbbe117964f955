#include "levelling/core/level_gain.h"

#include <gtest/gtest.h>

#include <limits>

#include "library/core/level_settings_file.h"
#include "tests/levelling/levelling_test_support.h"

namespace {

constexpr double Inf = std::numeric_limits<double>::infinity();

struct GainCase {
  const char* what;
  LoudnessMeasurement measured;
  double target;
  double gain;
};

// clang-format off
const GainCase GainCases[] = {
  {"a loud master is turned down",              {-8.0, -0.2},  -16.0, -8.0},
  {"a quiet file is raised to the target",      {-30.0, -20.0}, -16.0, 14.0},
  {"the true peak stops the raise at -1 dBTP",  {-30.0, -6.0},  -16.0, 5.0},
  {"a lifted announcement",                     {-16.0, -10.0}, -13.0, 3.0},
  {"a file already over the ceiling is cut",    {-16.0, 0.5},   -16.0, -1.5},
  {"a silent file is left as it is",            {-Inf, -Inf},   -16.0, 0.0},
};
// clang-format on

TEST(LevelGain, BringsEachFileToTheTargetWithinThePeakCeiling) {
  for (const GainCase& c : GainCases) EXPECT_NEAR(LevelGainDb(c.measured, c.target), c.gain, 1e-9) << c.what;
}

TEST(LevelGain, TheMedianIsAFileOfTheListAndLeansQuieterOnEvenCounts) {
  EXPECT_FALSE(MedianGainDb({}).has_value());
  EXPECT_DOUBLE_EQ(*MedianGainDb({4.0}), 4.0);
  EXPECT_DOUBLE_EQ(*MedianGainDb({9.0, -3.0, 1.0}), 1.0);
  EXPECT_DOUBLE_EQ(*MedianGainDb({9.0, -3.0, 1.0, 2.0}), 1.0);
  EXPECT_NEAR(DbToFactor(-6.0206), 0.5, 1e-4);
}

struct SettingsCase {
  const char* what;
  const char* text;
  bool on;
  int lift;
};

// clang-format off
const SettingsCase SettingsCases[] = {
  {"as written",                    "0\r\n7\r\n", false, 7},
  {"LF line ends",                  "1\n12\n",    true,  12},
  {"empty: the defaults",           "",           true,  3},
  {"a lift above 12 is 12",         "1\r\n40\r\n", true, 12},
  {"a negative lift is 0",          "1\r\n-5\r\n", true, 0},
  {"a huge lift is 12",             "1\r\n99999999999999\r\n", true, 12},
  {"garbage keeps levelling on",    "x\r\nabc\r\n", true, 3},
  {"a lift with a fraction is bad", "0\r\n3.5\r\n", false, 3},
};
// clang-format on

TEST(LevelSettingsFile, ReadsWhatItWritesAndNeverTrustsAWrongLine) {
  for (const SettingsCase& c : SettingsCases) {
    const LevelSettings read = ParseLevelSettings(c.text);
    EXPECT_EQ(read.On, c.on) << c.what;
    EXPECT_EQ(read.LiftDb, c.lift) << c.what;
  }
  for (const LevelSettings written : {LevelSettings{false, 0}, LevelSettings{true, 12}}) {
    const LevelSettings read = ParseLevelSettings(LevelSettingsText(written));
    EXPECT_EQ(read.On, written.On);
    EXPECT_EQ(read.LiftDb, written.LiftDb);
  }
}

// The defaults leave a folder without the file as it is; anything else, or a
// file already there, is written and read back.
TEST(LevelSettingsFile, IsWrittenWhenItHoldsSomethingOrIsThere) {
  leveltest::Folder folder;
  const std::string path = folder / LevelSettingsFileName;
  SaveLevelSettings(folder.Path(), LevelSettings{});
  EXPECT_FALSE(std::filesystem::exists(path));
  SaveLevelSettings(folder.Path(), LevelSettings{false, 6});
  EXPECT_EQ(leveltest::ReadBytes(path), "0\r\n6\r\n");
  EXPECT_FALSE(LoadLevelSettings(folder.Path()).On);
  SaveLevelSettings(folder.Path(), LevelSettings{});
  EXPECT_EQ(leveltest::ReadBytes(path), "1\r\n3\r\n");
  EXPECT_TRUE(LoadLevelSettings(folder.Path()).On);
  EXPECT_EQ(LoadLevelSettings(folder.Path() + "/missing").LiftDb, LevelSettings::DefaultLift);
}

}  // namespace
