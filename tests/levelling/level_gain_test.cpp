/*
 * Checks the arithmetic that turns a loudness measurement into a gain in dB, and the text form of
 * the levelling settings. The gain tests run from tables of measurement, target and expected gain,
 * then cover which measurements are accepted at all and how a list's gains reduce to one median.
 * The settings tests parse text directly first, then go through a real folder, where whether the
 * file already exists changes what a save does. The tests share no state beyond constant tables,
 * so they can run in any order.
 */
#include "levelling/core/level_gain.h"

#include <gtest/gtest.h>

#include <limits>

#include "library/core/level_settings_file.h"
#include "tests/levelling/levelling_test_support.h"

namespace {

constexpr double Inf = std::numeric_limits<double>::infinity();

// The expected gain is the smallest of three limits: target minus loudness, -1 minus peak, and 20.
// For {-30, -6} at -16 these are 14, 5 and 20, so 5 wins; for {-16, 0.5} they are 0, -1.5 and 20,
// so the file is cut although its loudness is on target.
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
  {"a very quiet file is raised by 20 dB",      {-60.0, -45.0}, -16.0, 20.0},
  {"a lifted announcement stops at 20 dB too",  {-40.0, -30.0}, -4.0,  20.0},
  {"a file on the meter's floor",               {-70.0, -52.0}, -16.0, 20.0},
  {"impossible numbers leave it as it is",      {-70.0, -100.0}, -16.0, 0.0},
};
// clang-format on

TEST(LevelGain, BringsEachFileToTheTargetWithinThePeakCeilingAndNeverAbove20Db) {
  for (const GainCase& c : GainCases) EXPECT_NEAR(LevelGainDb(c.measured, c.target), c.gain, 1e-9) << c.what;
  // 20 dB is an amplitude factor of 10, since the factor is 10^(dB/20); the small slack absorbs
  // rounding.
  EXPECT_LE(DbToFactor(MaxGainDb), 10.0 + 1e-9);
}

// Numbers a file can give, from the meter's edges, and numbers none can.
TEST(LevelGain, OnlyNumbersThatCanGoTogetherArePlausible) {
  constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
  // clang-format off
  const std::pair<const char*, LoudnessMeasurement> possible[] = {
    {"a loud master",                       {-8.0, -0.2}},
    {"a master with overs",                 {-5.0, 2.5}},
    {"on the floor",                        {-70.0, -60.0}},
    {"the loudness 20 dB over the peak",    {-30.0, -50.0}},
    {"silent",                              {-Inf, -Inf}},
    {"every block under the floor",         {-Inf, -75.0}},
  };
  // With the possible rows this pins the limit from both sides: a loudness 20 dB over the peak
  // passes, 21 dB does not. Infinity is not symmetric either: a loudness of -Inf may have a finite
  // peak, but a finite loudness needs a finite peak.
  const std::pair<const char*, LoudnessMeasurement> impossible[] = {
    {"a peak 30 dB under the loudness",     {-70.0, -100.0}},
    {"a peak 21 dB under the loudness",     {-10.0, -31.0}},
    {"below the meter's floor",             {-80.0, -60.0}},
    {"a loudness without a peak",           {-20.0, -Inf}},
    {"NaN loudness",                        {NaN, -10.0}},
    {"NaN peak",                            {-20.0, NaN}},
    {"infinitely loud",                     {Inf, 0.0}},
    {"an infinite peak",                    {-20.0, Inf}},
    {"silent with a NaN peak",              {-Inf, NaN}},
  };
  // clang-format on
  for (const auto& [what, measured] : possible) EXPECT_TRUE(PlausibleMeasurement(measured)) << what;
  for (const auto& [what, measured] : impossible) {
    EXPECT_FALSE(PlausibleMeasurement(measured)) << what;
    // A refused measurement must give exactly 0, not a clamped gain: {-70, -100} would otherwise
    // reach the 20 dB limit.
    EXPECT_EQ(LevelGainDb(measured, TargetLoudness), 0.0) << what;
  }
}

// An even count takes the lower of the two middle gains, not their mean: {9, -3, 1, 2} sorts to
// -3, 1, 2, 9 and gives 1, not 1.5. An empty list has no median, so callers must check before
// dereferencing.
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
  // Each line falls back on its own: a bad lift of 3.5 becomes 3 while the 0 before it still turns
  // levelling off. A number too large for a 32-bit int is still clamped to 12, not treated as
  // garbage.
  for (const SettingsCase& c : SettingsCases) {
    const LevelSettings read = ParseLevelSettings(c.text);
    EXPECT_EQ(read.On, c.on) << c.what;
    EXPECT_EQ(read.LiftDb, c.lift) << c.what;
  }
  // The lifts are both ends of the accepted range, so clamping must leave them unchanged.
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
  // This has to come first, while the folder has no settings file.
  SaveLevelSettings(folder.Path(), LevelSettings{});
  EXPECT_FALSE(std::filesystem::exists(path));
  SaveLevelSettings(folder.Path(), LevelSettings{false, 6});
  EXPECT_EQ(leveltest::ReadBytes(path), "0\r\n6\r\n");
  EXPECT_FALSE(LoadLevelSettings(folder.Path()).On);
  // Skipping the defaults here would leave the earlier 0 and 6 on disk, and the next load would
  // turn levelling off again.
  SaveLevelSettings(folder.Path(), LevelSettings{});
  EXPECT_EQ(leveltest::ReadBytes(path), "1\r\n3\r\n");
  EXPECT_TRUE(LoadLevelSettings(folder.Path()).On);
  EXPECT_EQ(LoadLevelSettings(folder.Path() + "/missing").LiftDb, LevelSettings::DefaultLift);
}

}  // namespace
