// What the scheduler remembers of the files that could not be opened since
// the last Play: which failures were reported already, whether the current
// pass (list order) or cycle (random order) of the tracks has started any
// track at all, which of its rows failed, and how many announcements have
// failed in a row in the current break.
#pragma once

#include <cstddef>
#include <cstdint>
#include <set>
#include <stdexcept>
#include <string>

// What is said after a whole pass or cycle in which no track could be opened
// (Windows-1252): the player waits and tries the list again, so that the
// music comes back by itself when the files do (a stick plugged in again, a
// share that answers again).
inline constexpr const char* NoTrackPlayableText =
    "No se ha podido reproducir ning\xFAn tema de la lista. Se volver\xE1 a intentar cada minuto.";

// Thrown by the tick that finds the pass so, once until a track plays again;
// its text is NoTrackPlayableText, in Windows-1252 like the other interface
// texts.
class NoTrackPlayableError : public std::runtime_error {
 public:
  NoTrackPlayableError() : std::runtime_error(NoTrackPlayableText) {}
};

class StartFailures {
 public:
  // Play: nothing has failed yet.
  void Clear();

  // True the first time `path` fails since Clear(): its failure is reported
  // then and passes silently afterwards, so a list of missing files does not
  // bring a message for every round.
  bool FirstFailureOf(const std::string& path);

  // A pass or cycle of the tracks begins.
  void BeginPass();
  void TrackStarted() { ++tracksStarted_; }
  // Row `row` of the tracks failed to open: it counts as played in this pass
  // or cycle, so the random draw does not come back to it, while its Caption
  // stays as it was.
  void TrackFailed(std::uint16_t row);
  bool FailedInPass(std::uint16_t row) const { return failedRows_.count(row) != 0; }
  // Rows of the tracks were removed: the row numbers of the pass mean
  // nothing any more (the removal has cleared every marker too).
  void ForgetFailedRows() { failedRows_.clear(); }
  // The pass now ending tried at least every row of a list of `rowCount`
  // rows, and none of them opened.
  bool WholePassFailed(std::size_t rowCount) const;

  // A break begins.
  void BeginBreak() { announcementsFailedInRow_ = 0; }
  void AnnouncementStarted() { announcementsFailedInRow_ = 0; }
  // Counts the failure and returns true once every announcement of a list of
  // `rowCount` rows has failed in a row, which ends the break.
  bool AnnouncementFailed(std::size_t rowCount);

 private:
  std::set<std::string> reportedPaths_;
  std::set<std::uint16_t> failedRows_;
  std::uint32_t tracksStarted_ = 0;
  std::uint32_t tracksFailed_ = 0;
  std::uint32_t announcementsFailedInRow_ = 0;
};
