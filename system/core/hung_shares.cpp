/*
 * Keeps each file system in at most one of two records, hung or answered: the marks move it
 * between them, and MayTry decides from both.
 */
#include "system/core/hung_shares.h"

void HungShares::MarkHung(const std::string& fileSystem, Clock::time_point now) {
  hung_[fileSystem] = now;
  answered_.erase(fileSystem);
}

void HungShares::MarkAnswered(const std::string& fileSystem) {
  hung_.erase(fileSystem);
  answered_.insert(fileSystem);
}

bool HungShares::MayTry(const std::string& fileSystem, Clock::time_point now, bool mayTry, bool mayHang) {
  auto hung = hung_.find(fileSystem);
  if (hung == hung_.end()) return mayTry || !mayHang || answered_.count(fileSystem) != 0;
  if (!mayTry || now - hung->second < retryEvery_) return false;
  // Stamped before the try, so a second call within the interval is refused while the first still
  // waits.
  hung->second = now;
  return true;
}
