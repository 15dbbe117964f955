/*
 * Strips the test switch from the command line and turns the variable's text into optional waits.
 * TakeTestDurations compacts argv first and hands the text to ParseTestDurations only if the
 * switch was there. The parser walks the entries left to right and stops at the first bad one, so
 * a result with an error may still hold the entries before it.
 */
#include "shell/core/test_durations.h"

#include <charconv>
#include <cstring>
#include <system_error>

namespace {

// Gives a pointer to member, so one assignment in the parser serves every name; null means the
// name is unknown.
std::optional<std::chrono::milliseconds> TestDurations::*Field(std::string_view name) {
  if (name == "tag") return &TestDurations::tag;
  if (name == "first-look") return &TestDurations::firstLook;
  if (name == "open") return &TestDurations::open;
  if (name == "file-look") return &TestDurations::fileLook;
  if (name == "stall") return &TestDurations::stall;
  if (name == "retry") return &TestDurations::retry;
  if (name == "chain-round") return &TestDurations::chainRound;
  if (name == "status-age") return &TestDurations::statusAge;
  return nullptr;
}

bool Separator(char c) { return c == ' ' || c == '\t' || c == ','; }

}  // namespace

TestDurations ParseTestDurations(std::string_view text) {
  TestDurations durations;
  std::size_t i = 0;
  while (i < text.size()) {
    if (Separator(text[i])) {
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < text.size() && !Separator(text[end])) ++end;
    const std::string_view entry = text.substr(i, end - i);
    i = end;
    const std::size_t equals = entry.find('=');
    if (equals == std::string_view::npos) {
      durations.error =
          std::string(TestDurationsVariable) + ": falta \"=\" en \"" + std::string(entry) + "\"";
      return durations;
    }
    const std::string_view name = entry.substr(0, equals);
    const std::string_view value = entry.substr(equals + 1);
    const auto field = Field(name);
    if (!field) {
      durations.error =
          std::string(TestDurationsVariable) + ": duraci\xC3\xB3n desconocida \"" + std::string(name) + "\"";
      return durations;
    }
    long long milliseconds = 0;
    const auto [stop, failure] = std::from_chars(value.data(), value.data() + value.size(), milliseconds);
    // The whole value must be digits: "15s" stops at "s", an empty or overflowing one sets
    // failure, and "-5" parses but is not above zero.
    if (failure != std::errc() || stop != value.data() + value.size() || milliseconds <= 0) {
      durations.error = std::string(TestDurationsVariable) + ": \"" + std::string(value) +
                        "\" no es un n\xC3\xBAmero de milisegundos para " + std::string(name);
      return durations;
    }
    // A repeated name overwrites: "tag=1000 tag=2000" leaves 2000.
    durations.*field = std::chrono::milliseconds(milliseconds);
  }
  return durations;
}

TestDurations TakeTestDurations(int& argc, char** argv, const char* variable) {
  bool asked = false;
  int kept = 1;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], TestDurationsSwitch) == 0)
      asked = true;
    else
      argv[kept++] = argv[i];
  }
  // With argc 0, kept is still 1 and would raise the count.
  if (argc > 0) {
    for (int i = kept; i < argc; ++i) argv[i] = nullptr;
    argc = kept;
  }
  if (!asked || variable == nullptr) return {};
  return ParseTestDurations(variable);
}
