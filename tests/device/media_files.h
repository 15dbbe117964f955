// Test audio files made once per test process by tests/support/make_media.sh
// into a temporary folder, removed at the end of the process.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <sys/wait.h>

#include "playback/core/media_device.h"
#include "tests/support/scoped_environment.h"

namespace media_test {

// Runs a shell command; returns its exit status and, when asked, its stdout.
inline int RunShell(const std::string& command, std::string* output = nullptr) {
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return -1;
  std::string text;
  char buffer[512];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) text.append(buffer, n);
  int status = pclose(pipe);
  if (output) *output = text;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

inline std::string ScriptsDir() {
  const char* dir = std::getenv("TANDEMIA_TEST_SCRIPTS");
  return dir ? dir : "";
}

class MediaFiles {
 public:
  // The folder with the files, or "" with Problem() saying why not.
  static MediaFiles& Get() {
    static MediaFiles files;
    return files;
  }
  const std::string& Folder() const { return folder_; }
  const std::string& Problem() const { return problem_; }
  std::string Path(const std::string& name) const { return folder_ + "/" + name; }

  ~MediaFiles() {
    if (!folder_.empty()) {
      std::error_code ec;
      std::filesystem::remove_all(folder_, ec);
    }
  }

 private:
  MediaFiles() {
    if (ScriptsDir().empty()) {
      problem_ = "TANDEMIA_TEST_SCRIPTS is not set (ctest sets it to tests/support)";
      return;
    }
    char pattern[] = "/tmp/tandemia-media.XXXXXX";
    if (!mkdtemp(pattern)) {
      problem_ = "cannot make a temporary folder";
      return;
    }
    std::string folder = pattern;
    std::string log;
    int status = RunShell("bash '" + ScriptsDir() + "/make_media.sh' '" + folder + "' 2>&1", &log);
    if (status != 0) {
      std::error_code ec;
      std::filesystem::remove_all(folder, ec);
      problem_ = (status == 77 ? "a tool is missing: " : "make_media.sh failed: ") + log;
      return;
    }
    folder_ = folder;
  }
  std::string folder_;
  std::string problem_;
};

// Skips the test when a tool is genuinely missing; fails it on any other
// problem with the files.
#define REQUIRE_MEDIA_FILES()                                                                    \
  do {                                                                                           \
    const auto& files_ = ::media_test::MediaFiles::Get();                                        \
    if (files_.Folder().empty()) {                                                               \
      if (files_.Problem().rfind("a tool is missing", 0) == 0) GTEST_SKIP() << files_.Problem(); \
      FAIL() << files_.Problem();                                                                \
    }                                                                                            \
  } while (0)

// Polls `condition` every 20 ms until it holds; false when it still does not
// after `limit`.
template <typename Condition>
bool PollUntil(Condition condition, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

// Polls Mode until the device no longer plays; false when it still plays after
// `limit`.
inline bool WaitUntilNotPlaying(MediaDevice& device, std::chrono::milliseconds limit) {
  return PollUntil([&device] { return device.Mode() != MediaMode::Playing; }, limit);
}

// Polls Position until the device has played past `position` ms; false when
// it has not after `limit`. A loaded machine may take a while to start the
// sound (a MIDI file is synthesised as it plays), so a test waits for the
// position to move rather than reading it after a fixed time.
inline bool WaitUntilPositionPasses(MediaDevice& device, std::int32_t position,
                                    std::chrono::milliseconds limit) {
  return PollUntil([&device, position] { return device.Position() > position; }, limit);
}

}  // namespace media_test
