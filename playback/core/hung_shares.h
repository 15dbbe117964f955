// The file systems whose files have stopped answering (a network share gone
// dead, a stick that hangs), so that their other files are passed over at
// once instead of each holding up a thread of its own, and a file of theirs
// is tried again now and then so that the music comes back with the share.
//
// A file system is its mount point, told from the path and the mount table
// alone (playback/core/mount_table.h): on a dead share even stat(2) blocks.
#pragma once

#include <chrono>
#include <map>
#include <string>

class HungShares {
 public:
  using Clock = std::chrono::steady_clock;

  explicit HungShares(std::chrono::milliseconds retryEvery = std::chrono::seconds(60))
      : retryEvery_(retryEvery) {}

  // A file of `fileSystem` did not answer at `now`.
  void MarkHung(const std::string& fileSystem, Clock::time_point now);
  // A file of `fileSystem` answered: its files are tried again.
  void MarkAnswered(const std::string& fileSystem);
  bool IsHung(const std::string& fileSystem) const { return hung_.count(fileSystem) != 0; }

  // Whether a file of `fileSystem` may be tried at `now`: always for one that
  // answers; for a hung one, once per retry interval since it last failed to
  // answer, and only when `mayTry` (no more threads may be spent on it).
  // A try counts as the interval's: the next one waits for the next interval.
  bool MayTry(const std::string& fileSystem, Clock::time_point now, bool mayTry);

 private:
  std::chrono::milliseconds retryEvery_;
  std::map<std::string, Clock::time_point> hung_;  // file system -> its last try
};
