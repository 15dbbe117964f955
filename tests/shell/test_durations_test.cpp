// A test run's shortened waits: honoured only with the test switch on the
// command line, the switch never left for the start's own options, and a
// text that cannot be read refused rather than half applied.
#include "shell/core/test_durations.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using std::chrono::milliseconds;

// argv as main gets it, with the null after the last argument.
struct CommandLine {
  // The pointers in argv are taken only after the words have moved into words_, because each one
  // points into a string's own buffer. Adding to words_ later could leave them dangling, and a
  // copy of this object would still point into the original's strings.
  explicit CommandLine(std::vector<std::string> words) : words_(std::move(words)) {
    for (std::string& word : words_) argv.push_back(word.data());
    argv.push_back(nullptr);
    // The null is not counted, so argv holds argc + 1 entries, as main's does.
    argc = static_cast<int>(words_.size());
  }
  // Reads argc at the time of the call, so words beyond a lowered count are left out.
  std::vector<std::string> Left() const { return {argv.begin(), argv.begin() + argc}; }

  int argc;
  std::vector<char*> argv;

 private:
  std::vector<std::string> words_;
};

TEST(TestDurations, AreHonouredOnlyWithTheSwitchAndTheSwitchIsTakenOut) {
  struct Case {
    std::vector<std::string> words;
    const char* variable;
    std::vector<std::string> left;
    bool shortened;
  };
  // clang-format off
  const Case cases[] = {
      {{"tandemia", "--reproducir"}, "stall=100", {"tandemia", "--reproducir"}, false},
      {{"tandemia", "--test-durations", "--reproducir"}, "stall=100", {"tandemia", "--reproducir"}, true},
      {{"tandemia", "--reproducir", "--test-durations"}, "stall=100", {"tandemia", "--reproducir"}, true},
      {{"tandemia", "--test-durations"}, nullptr, {"tandemia"}, false},
      {{"tandemia", "--test-durations=stall=100"}, "stall=100", {"tandemia", "--test-durations=stall=100"}, false},
      {{"tandemia", "--informe", "--test-durations", "2027-01"}, "stall=100", {"tandemia", "--informe", "2027-01"}, true},
  };
  // clang-format on
  for (const Case& c : cases) {
    // Built anew for each case, since the call below changes argc and the argv array in place.
    CommandLine line(c.words);
    SCOPED_TRACE(testing::PrintToString(c.words));
    const TestDurations durations = TakeTestDurations(line.argc, line.argv.data(), c.variable);
    EXPECT_EQ(line.Left(), c.left);
    // With the switch third of four words, argc drops from 4 to 3 and "2027-01" moves from argv[3]
    // to argv[2], so argv[3] must now be the null.
    EXPECT_EQ(line.argv[line.argc], nullptr) << "argv ends with its null";
    EXPECT_EQ(durations.stall.has_value(), c.shortened);
    EXPECT_EQ(durations.error, "");
  }
}

TEST(TestDurations, NameEachWaitInMilliseconds) {
  // Commas, a tab, and single, double, leading and trailing spaces all have to work as separators
  // within one text.
  const TestDurations d = ParseTestDurations(
      " tag=1000,first-look=200  open=3000,file-look=400\tstall=2000,retry=15000 "
      "chain-round=5000 status-age=15000");
  EXPECT_EQ(d.error, "");
  EXPECT_EQ(d.tag, milliseconds(1000));
  EXPECT_EQ(d.firstLook, milliseconds(200));
  EXPECT_EQ(d.open, milliseconds(3000));
  EXPECT_EQ(d.fileLook, milliseconds(400));
  EXPECT_EQ(d.stall, milliseconds(2000));
  EXPECT_EQ(d.retry, milliseconds(15000));
  EXPECT_EQ(d.chainRound, milliseconds(5000));
  EXPECT_EQ(d.statusAge, milliseconds(15000));

  const TestDurations some = ParseTestDurations("retry=5000");
  EXPECT_EQ(some.retry, milliseconds(5000));
  // Tests whether each optional holds a value, not whether that value is zero.
  EXPECT_FALSE(some.tag || some.firstLook || some.open || some.fileLook || some.stall || some.chainRound ||
               some.statusAge)
      << "a wait the text does not name keeps its own";
}

TEST(TestDurations, ATextThatCannotBeReadIsRefusedNamingWhatIsWrong) {
  struct Case {
    const char* text;
    const char* named;
  };
  // A good entry does not rescue a bad one after it, as in "tag=1000 retry=x". An empty name is
  // reported as a pair of quotes, and the twenty-digit number exceeds what 64 bits can hold.
  const Case cases[] = {
      {"stal=2000", "stal"},     {"stall=0", "stall"}, {"stall=-5", "-5"},
      {"stall=2s", "2s"},        {"stall=", "stall"},  {"stall", "stall"},
      {"tag=1000 retry=x", "x"}, {"=100", "\"\""},     {"stall=99999999999999999999", "stall"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const TestDurations d = ParseTestDurations(c.text);
    EXPECT_NE(d.error.find(TestDurationsVariable), std::string::npos) << d.error;
    EXPECT_NE(d.error.find(c.named), std::string::npos) << d.error;
  }
}

}  // namespace
