// Helpers of the state-file tests: a private folder, raw file bytes, a log
// of what the loader wrote into the settings, and saves run in a child process.
#pragma once

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "library/core/state_files.h"

namespace statetest {

// A fresh folder per test, removed afterwards (permissions restored first).
class Folder {
 public:
  Folder() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/tandemia-state-XXXXXX";
    if (!mkdtemp(pattern.data())) ADD_FAILURE() << "mkdtemp failed";
    path_ = pattern;
  }
  ~Folder() {
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(path_, ec);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
      if (it->is_directory(ec)) chmod(it->path().c_str(), 0755);
    }
    chmod(path_.c_str(), 0755);
    std::filesystem::remove_all(path_, ec);
  }
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;

  const std::string& Path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

  // Names in the folder other than the three state files.
  std::vector<std::string> Strays() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(path_)) {
      const std::string name = entry.path().filename().string();
      if (name != ConfigFileName && name != TrackListFileName && name != AnnouncementListFileName)
        names.push_back(name);
    }
    return names;
  }

 private:
  std::string path_;
};

inline void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  ASSERT_TRUE(out.good()) << path;
}

inline std::optional<std::string> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return std::move(bytes).str();
}

// What a load wrote into the settings, read back as "N=5", "M=2", "R=1" with
// the raw values, in the order the load writes them: the bounding to 1..999
// is the settings window's business, not the load's. Load into
// UnwrittenSettings(); a number still holding Unwritten was not written, and
// the random flag is written straight after M, so it was written when M was.
inline constexpr std::int32_t Unwritten = -123456789;

inline ScheduleSettings UnwrittenSettings() {
  ScheduleSettings settings;
  settings.TracksBetweenBreaks = Unwritten;
  settings.AnnouncementsPerBreak = Unwritten;
  return settings;
}

// The log of what the load wrote; the numbers it did not write go back to the
// settings' first values.
inline std::vector<std::string> TakeWrittenSettings(ScheduleSettings& settings) {
  std::vector<std::string> log;
  const ScheduleSettings first;
  if (settings.TracksBetweenBreaks != Unwritten)
    log.push_back("N=" + std::to_string(settings.TracksBetweenBreaks));
  else
    settings.TracksBetweenBreaks = first.TracksBetweenBreaks;
  if (settings.AnnouncementsPerBreak != Unwritten) {
    log.push_back("M=" + std::to_string(settings.AnnouncementsPerBreak));
    log.push_back(settings.RandomOrder ? "R=1" : "R=0");
  } else {
    settings.AnnouncementsPerBreak = first.AnnouncementsPerBreak;
  }
  return log;
}

inline ListEntry Row(std::string caption, std::string path) {
  ListEntry row;
  row.Caption = std::move(caption);
  row.SubItems[0] = std::move(path);
  return row;
}

inline PlayList ListOf(std::vector<ListEntry> rows) { return PlayList(std::move(rows)); }

// Rows as "caption|path" texts, for readable comparisons.
inline std::vector<std::string> Flat(const PlayList& list) {
  std::vector<std::string> out;
  for (const ListEntry& row : list.Rows()) out.push_back(row.Caption + "|" + row.SubItems[0]);
  return out;
}

// Waits for the child, killing it if it is still there after `limit`.
// Returns the wait status.
inline int WaitBounded(pid_t pid, std::chrono::seconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  int status = 0;
  for (;;) {
    const pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) return status;
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      ADD_FAILURE() << "child did not finish in time";
      return status;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

// What a child process sent back, and its wait status.
struct ChildRun {
  std::string text;
  int status = 0;
};

// Runs `body` in a child process (for limits or an identity the test itself
// must not take on) and returns the text it gave. The body may end the child
// itself with _exit and a code of its own.
inline ChildRun RunInChild(const std::function<std::string()>& body) {
  ChildRun run;
  int pipeEnds[2];
  if (pipe(pipeEnds) != 0) {
    ADD_FAILURE() << "pipe failed";
    return run;
  }
  const pid_t pid = fork();
  if (pid < 0) {
    ADD_FAILURE() << "fork failed";
    return run;
  }
  if (pid == 0) {
    close(pipeEnds[0]);
    const std::string text = body();
    if (write(pipeEnds[1], text.data(), text.size()) < 0) _exit(2);
    _exit(0);
  }
  close(pipeEnds[1]);
  char buffer[512];
  ssize_t got;
  while ((got = read(pipeEnds[0], buffer, sizeof buffer)) > 0)
    run.text.append(buffer, static_cast<std::size_t>(got));
  close(pipeEnds[0]);
  run.status = WaitBounded(pid, std::chrono::seconds(30));
  return run;
}

// In a child: files may grow to `bytes` only, and a write beyond fails with
// EFBIG instead of killing the process, as a full disk would fail it.
inline void LimitFileSize(rlim_t bytes) {
  signal(SIGXFSZ, SIG_IGN);
  const rlimit limit{bytes, bytes};
  setrlimit(RLIMIT_FSIZE, &limit);
}

}  // namespace statetest
