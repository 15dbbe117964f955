/*
 * Remembers when each silent file system last failed or was tried.
 */
#include "playback/core/hung_shares.h"

void HungShares::MarkHung(const std::string& fileSystem, Clock::time_point now) { hung_[fileSystem] = now; }

void HungShares::MarkAnswered(const std::string& fileSystem) { hung_.erase(fileSystem); }

bool HungShares::MayTry(const std::string& fileSystem, Clock::time_point now, bool mayTry) {
  auto hung = hung_.find(fileSystem);
  if (hung == hung_.end()) return true;
  if (!mayTry || now - hung->second < retryEvery_) return false;
  // Restarts the interval, so further calls are refused until it has passed again.
  hung->second = now;
  return true;
}
