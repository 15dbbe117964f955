// The tick of a run that found no saved settings: breaks are not counted in
// tracks but interrupt the playing track after a number of ticks of play, and
// the track goes on from where it stopped once the break is over.
#include <limits>

#include "lists/core/markers.h"
#include "playback/core/scheduler.h"

void Scheduler::TickWithoutSettings() {
  // The wait after a pass in which no track opened is no second of play.
  if (phase_ == Phase::Idle && state_.Playing && state_.InBreak == 0 && WaitingForRetry()) return;
  if (phase_ == Phase::Idle && state_.Playing) {
    StartNextWithoutSettings();
    // The interruption and the count wait for the start's outcome: a failure
    // that is reported ends the tick there.
    if (phase_ == Phase::Starting) {
      start_.restOfTick = true;
      return;
    }
  }
  // A start under way counts no second of play.
  if (phase_ == Phase::Starting) return;
  RestOfTick();
}

void Scheduler::RestOfTick() {
  if (!state_.Playing) return;
  // A spot out of turn is no second of the track's play.
  if (phase_ != Phase::Idle && start_.kind == StartKind::OutOfTurn) return;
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
  const std::optional<std::string> path = BeginTrackStart();
  if (path) BeginStart(StartKind::Track, *path, state_.NextTrack, 0);
}

void Scheduler::InterruptTrack() {
  // Nothing to interrupt (no track started since Play, or its file failed to
  // open): the interruption is skipped and falls on the next track start.
  if (!trackOpen_) return;
  state_.ResumePosition = engine_.Position();
  if (sounding_.list != PlayEventList::None)
    RecordEnd(PlayEventResult::BreakInterrupt, PlayEnd::Interrupted, state_.ResumePosition);
  state_.InBreak = 1;
  state_.AnnouncementsInBreak = 0;
  breakOver_ = false;
  failures_.BeginBreak();
  // The track's file is left: the break's first announcement starts at the
  // next tick.
  phase_ = Phase::Idle;
  start_ = StartUnderWay{};
  engine_.Stop();
}

void Scheduler::BreakTick() {
  const std::optional<std::uint16_t> airing =
      announcements_.Empty() ? std::nullopt : AiringFrom(state_.NextAnnouncement);
  if (!airing) {
    // A break without announcements (or whose list was emptied, or none of
    // whose spots is within its schedule now) is over at once.
    ResumeTrack();
    return;
  }
  nowPlaying_.SetNowPlayingText(AnnouncementPlayingText);
  if (breakOver_) {
    ResumeTrack();
    return;
  }
  state_.NextAnnouncement = *airing;
  BeginStart(StartKind::Announcement, announcements_.Row(state_.NextAnnouncement).SubItems[0],
             state_.NextAnnouncement, 0);
}

void Scheduler::ResumeTrack() {
  state_.InBreak = 0;
  state_.TicksPlaying = 0;
  breakOver_ = false;
  // The strip is not filled again: the track's text comes back where it is.
  nowPlaying_.PutBackNowPlayingText(state_.ResumeText);
  RetireShownAnnouncementRow();
  // The track's row still shows its duration: the break retired only the
  // announcements' rows.
  BeginStart(StartKind::Resume, state_.ResumePath, state_.ShownTrackRow, state_.ResumePosition);
}
