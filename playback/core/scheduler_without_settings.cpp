// The tick of a run that found no saved settings: breaks are not counted in
// tracks but interrupt the playing track after a number of ticks of play, and
// the track goes on from where it stopped once the break is over.
#include <limits>

#include "playback/core/markers.h"
#include "playback/core/scheduler.h"

void Scheduler::TickWithoutSettings() {
  if (device_.Mode() != MediaMode::Playing && state_.Playing) StartNextWithoutSettings();
  // A failure above has ended the tick: no interruption and no count.
  if (!state_.Playing) return;
  if (state_.InBreak == 0 && state_.TicksPlaying >= interruptTicks_) InterruptTrack();
  if (state_.TicksPlaying < std::numeric_limits<std::int32_t>::max()) state_.TicksPlaying += 1;
}

void Scheduler::StartNextWithoutSettings() {
  if (state_.InBreak == 0)
    StartTrackWithoutSettings();
  else
    BreakTick();
}

void Scheduler::StartTrackWithoutSettings() {
  if (tracks_.Empty()) return;
  const std::string path = BeginTrackStart();
  std::exception_ptr failure;
  if (!OpenTrack(path, failure)) {
    if (failure) std::rethrow_exception(failure);
    return;
  }
  device_.Rewind();
  device_.Play();
  RecordTrack(PlayEventResult::Played, path, state_.NextTrack);
  tracks_.SetCaption(state_.NextTrack, FormatDuration(device_.Length() / 1000));
  RetireShownRows();
  state_.ShownTrackRow = state_.NextTrack;
  state_.ResumePath = path;
  state_.ResumeText = nowPlaying_.NowPlayingText();
  trackOpen_ = true;
  ChooseNextTrack();
}

void Scheduler::InterruptTrack() {
  // Nothing to interrupt (no track started since Play, or its file failed to
  // open): the interruption is skipped and falls on the next track start.
  if (!trackOpen_) return;
  state_.ResumePosition = device_.Position();
  state_.InBreak = 1;
  state_.AnnouncementsInBreak = 0;
  breakOver_ = false;
  failures_.BeginBreak();
  device_.Stop();
}

void Scheduler::BreakTick() {
  if (announcements_.Empty()) {
    // A break without announcements (or whose list was emptied) is over at once.
    ResumeTrack();
    return;
  }
  nowPlaying_.SetNowPlayingText(AnnouncementPlayingText);
  if (breakOver_) {
    ResumeTrack();
    return;
  }
  const std::string path = announcements_.Row(state_.NextAnnouncement).SubItems[0];
  std::exception_ptr failure;
  if (PlayAnnouncementRow(path, Retire::AnnouncementRowOnly, failure)) {
    state_.AnnouncementsInBreak += 1;
    breakOver_ = std::int32_t{state_.AnnouncementsInBreak} >= AnnouncementsPerBreak();
  } else {
    // Passed over, not counted: the next one in turn is tried at the next
    // tick, unless every announcement has failed in a row.
    breakOver_ = failures_.AnnouncementFailed(announcements_.RowCount());
  }
  AdvanceAnnouncement();
  if (failure) std::rethrow_exception(failure);
}

void Scheduler::ResumeTrack() {
  state_.InBreak = 0;
  state_.TicksPlaying = 0;
  breakOver_ = false;
  // The strip is not filled again: the track's text comes back where it is.
  nowPlaying_.PutBackNowPlayingText(state_.ResumeText);
  RetireShownAnnouncementRow();
  std::exception_ptr failure;
  std::string errorText;
  // The track's row still shows its duration: the break retired only the
  // announcements' rows.
  if (!OpenFile(state_.ResumePath, failure, errorText)) {
    RecordTrack(PlayEventResult::OpenFailed, state_.ResumePath, state_.ShownTrackRow, std::move(errorText));
    // The break is over already: the interrupted track is given up and the
    // next tick starts row NextTrack.
    if (failure) std::rethrow_exception(failure);
    return;
  }
  device_.SetPosition(state_.ResumePosition);
  device_.Play();
  RecordTrack(PlayEventResult::Played, state_.ResumePath, state_.ShownTrackRow);
  trackOpen_ = true;
}
