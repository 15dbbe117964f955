// A run's stages: the one-time load is taken once, only once the windows are
// made and before any close; the saves may write only after it.
#include <gtest/gtest.h>
#include <string>

#include "shell/process/run_lifecycle.h"

namespace {

using Stage = RunLifecycle::Stage;

// Each step is a letter: W the windows are made, L the strip's tick asks for
// the load, C a close or a shutdown. `taken` holds one letter per L: whether
// the load ran then.
TEST(RunLifecycleTest, TheLoadRunsOnceBetweenTheWindowsAndTheClose) {
  struct Case {
    const char* steps;
    const char* taken;
    Stage stage;
    bool loaded;
    bool closing;
  };
  const Case cases[] = {
      {"", "", Stage::Starting, false, false},           {"L", "n", Stage::Starting, false, false},
      {"W", "", Stage::LoadDue, false, false},           {"WW", "", Stage::LoadDue, false, false},
      {"LWLL", "nyn", Stage::Running, true, false},      {"WLWL", "yn", Stage::Running, true, false},
      {"C", "", Stage::ClosingUnloaded, false, true},    {"CWL", "n", Stage::ClosingUnloaded, false, true},
      {"WCL", "n", Stage::ClosingUnloaded, false, true}, {"WLC", "y", Stage::Closing, true, true},
      {"WLCCL", "yn", Stage::Closing, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.steps);
    RunLifecycle life;
    std::string taken;
    for (const char* s = c.steps; *s; ++s) {
      if (*s == 'W') life.WindowsMade();
      if (*s == 'L') taken += life.TakeLoad() ? 'y' : 'n';
      if (*s == 'C') life.BeginClosing();
    }
    EXPECT_EQ(taken, c.taken);
    EXPECT_EQ(life.Now(), c.stage);
    EXPECT_EQ(life.Loaded(), c.loaded);
    EXPECT_EQ(life.Closing(), c.closing);
  }
}

}  // namespace
