// The engine's waits shortened for a test run, so that a script that proves a
// stall, a dead share or its retry takes seconds instead of minutes. A run
// has them only when its command line holds `--test-durations`, a switch no
// user passes and the usage does not name, and the environment holds
// TANDEMIA_TEST_DURATIONS; the variable alone, left in a user's environment,
// changes nothing.
//
//   TANDEMIA_TEST_DURATIONS="tag=1000 stall=2000 retry=15000" tandemia --test-durations
//
// Each entry is NAME=MILLISECONDS, separated by blanks or commas:
//   tag         the tag read's deadline
//   first-look  every wait of the first look at a network share while another one does not answer
//   open        the open's deadline
//   file-look   the look at a stalled item's file
//   stall       how long a playing item's position may stand still
//   retry       how often a share that does not answer is tried again
//   chain-round how often a shop of a chain copies its logs and rewrites its status
//   status-age  the age past which `--estado` marks a shop "SIN NOTICIAS"
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

inline constexpr const char* TestDurationsSwitch = "--test-durations";
inline constexpr const char* TestDurationsVariable = "TANDEMIA_TEST_DURATIONS";

struct TestDurations {
  std::optional<std::chrono::milliseconds> tag;
  std::optional<std::chrono::milliseconds> firstLook;
  std::optional<std::chrono::milliseconds> open;
  std::optional<std::chrono::milliseconds> fileLook;
  std::optional<std::chrono::milliseconds> stall;
  std::optional<std::chrono::milliseconds> retry;
  std::optional<std::chrono::milliseconds> chainRound;
  std::optional<std::chrono::milliseconds> statusAge;
  // What is wrong with the variable's text; empty when nothing.
  std::string error;
};

// The durations `text` names; an unknown name, a value that is no whole
// number of milliseconds above zero, or an entry without "=" is an error.
TestDurations ParseTestDurations(std::string_view text);

// Takes every `--test-durations` out of argv (argc follows), so that the
// start's own options never see it. When there was one and `variable` is not
// null, the durations it names; otherwise none.
TestDurations TakeTestDurations(int& argc, char** argv, const char* variable);
