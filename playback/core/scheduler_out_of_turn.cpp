// Spots played out of turn ("Emitir ahora"): a spot asked for plays as soon
// as nothing but a track would be cut, and the track it cut goes on from
// where it stopped, as the interrupting break's track does.
#include "lists/core/markers.h"
#include "playback/core/scheduler.h"

void Scheduler::AirNow(int row) {
  if (row < 0 || static_cast<std::size_t>(row) >= announcements_.RowCount()) return;
  StartUnderWay spot;
  spot.kind = StartKind::OutOfTurn;
  spot.row = static_cast<std::uint16_t>(row);
  spot.path = announcements_.Row(spot.row).SubItems[0];
  outOfTurn_.push_back(spot);
  if (phase_ == Phase::Idle) {
    StartOutOfTurn();
    return;
  }
  const bool trackPlays =
      phase_ == Phase::Playing && (start_.kind == StartKind::Track || start_.kind == StartKind::Resume);
  if (trackPlays) {
    InterruptForSpot();
    return;
  }
  // An announcement plays (or an item starts): the spot follows it, so
  // what was queued to follow it is taken back.
  if (phase_ == Phase::Playing) engine_.Queue(EngineStart{});
}

void Scheduler::InterruptForSpot() {
  InterruptedTrack track;
  track.path = start_.path;
  track.text = nowPlaying_.NowPlayingText();
  track.row = state_.ShownTrackRow;
  track.position = engine_.Position();
  if (sounding_.list != PlayEventList::None)
    RecordEnd(PlayEventResult::AiredNow, PlayEnd::Interrupted, track.position);
  interrupted_ = std::move(track);
  LeaveItem();
  StartOutOfTurn();
}

bool Scheduler::StartOutOfTurn() {
  if (phase_ != Phase::Idle) return false;
  if (!outOfTurn_.empty()) {
    const StartUnderWay spot = outOfTurn_.front();
    outOfTurn_.pop_front();
    nowPlaying_.SetNowPlayingText(AnnouncementPlayingText);
    BeginStart(StartKind::OutOfTurn, spot.path, spot.row, 0);
    return true;
  }
  if (!interrupted_) return false;
  const InterruptedTrack track = std::move(*interrupted_);
  interrupted_.reset();
  // The strip is not filled again: the track's text comes back where it is.
  nowPlaying_.PutBackNowPlayingText(track.text);
  RetireShownAnnouncementRow();
  BeginStart(StartKind::Resume, track.path, track.row, track.position);
  return true;
}

void Scheduler::ForgetOutOfTurn() {
  outOfTurn_.clear();
  interrupted_.reset();
}
