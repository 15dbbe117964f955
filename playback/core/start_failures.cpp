/*
 * Keeps failure tallies of different lifetimes: a new pass or break restarts its own, while the
 * reported paths last until Clear.
 */
#include "playback/core/start_failures.h"

void StartFailures::Clear() {
  reportedPaths_.clear();
  BeginPass();
  BeginBreak();
}

bool StartFailures::FirstFailureOf(const std::string& path) { return reportedPaths_.insert(path).second; }

void StartFailures::BeginPass() {
  tracksStarted_ = 0;
  tracksFailed_ = 0;
  failedRows_.clear();
}

void StartFailures::TrackFailed(std::uint16_t row) {
  ++tracksFailed_;
  failedRows_.insert(row);
}

// An empty list never counts as failed, and a single started track rules it out until the next
// BeginPass.
bool StartFailures::WholePassFailed(std::size_t rowCount) const {
  return tracksStarted_ == 0 && rowCount > 0 && tracksFailed_ >= rowCount;
}

bool StartFailures::AnnouncementFailed(std::size_t rowCount) {
  // A list of at most 65,535 rows: the count cannot wrap before it is reached.
  ++announcementsFailedInRow_;
  return announcementsFailedInRow_ >= rowCount;
}
