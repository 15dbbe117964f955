// The scale fitted to the screen. Qt reads QT_SCALE_FACTOR only as the
// application object is made, so a scale at which the windows would not fit
// on the screen (a factor of 2 on a 1366x768 screen) is found once that
// object exists and before any window does: the program says so on stderr
// and starts itself again at once with the largest scale that fits. The start
// again is the same program file, under its own name, with the same
// arguments and the launcher's start-up notification (DESKTOP_STARTUP_ID,
// XDG_ACTIVATION_TOKEN, which Qt takes out of the environment as it reads
// them), so that the launcher sees its start complete; the programs the
// player opens get the user's own scale (users_environment.h).
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

class ScaleFit {
 public:
  // Call it before the application object is made: Qt takes its own options
  // out of argv, and the start-up notification out of the environment.
  ScaleFit(int argc, char** argv);

  // Call it once the application object exists and before any window does.
  // Returns only when no start again was needed, or it could not be made
  // (then the program goes on at the scale it has).
  void FitToTheScreen() const;

 private:
  std::vector<std::string> arguments_;
  std::vector<std::pair<std::string, std::optional<std::string>>> notification_;
};
