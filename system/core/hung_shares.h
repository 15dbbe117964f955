// The file systems whose files have stopped answering (a network share gone
// dead, a stick that hangs), so that their other files are passed over at
// once instead of each holding up a thread of its own, and a file of theirs
// is tried again now and then so that the music comes back with the share.
//
// A file system is its mount point, told from the path and the mount table
// alone (system/core/mount_table.h): on a dead share even stat(2) blocks.
#pragma once

#include <chrono>
#include <map>
#include <set>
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
  // One that `mayHang` (a network or FUSE file system) none of whose files
  // has answered yet is tried only when `mayTry` too: its first look may
  // leave a thread behind as well.
  bool MayTry(const std::string& fileSystem, Clock::time_point now, bool mayTry, bool mayHang = false);

  // Whether the first look at `fileSystem` is made while another file system
  // has been found not answering: none of its files has answered or hung
  // yet, and another one's has hung since it last answered. Several shares
  // served by one server die together, so such a look is given a shorter
  // deadline.
  bool FirstLookAmongHung(const std::string& fileSystem) const {
    return !hung_.empty() && hung_.count(fileSystem) == 0 && answered_.count(fileSystem) == 0;
  }

 private:
  std::chrono::milliseconds retryEvery_;
  std::map<std::string, Clock::time_point> hung_;  // file system -> its last try
  std::set<std::string> answered_;                 // a file of theirs answered last
};
