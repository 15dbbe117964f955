#include "playback/core/scheduler.h"

#include <utility>

#include "lists/core/markers.h"
#include "system/core/file_check.h"

namespace {

// The row after `row` in list order: back to the first after the last.
std::uint16_t RowAfter(std::uint16_t row, std::size_t count) {
  const std::uint32_t next = std::uint32_t{row} + 1;
  return next < count ? static_cast<std::uint16_t>(next) : 0;
}

}  // namespace

Scheduler::Scheduler(PlayList& tracks, PlayList& announcements, MediaEngine& engine,
                     const ScheduleSettings& settings, NowPlayingWriter& nowPlaying, RandomSource random,
                     std::int32_t interruptTicks)
    : tracks_(tracks),
      announcements_(announcements),
      engine_(engine),
      settings_(settings),
      nowPlaying_(nowPlaying),
      random_(std::move(random)),
      // A break resumes the track with TicksPlaying at 0; with an interval
      // below 1 it would be interrupted again in the same tick, for ever.
      interruptTicks_(interruptTicks < 1 ? 1 : interruptTicks) {}

bool Scheduler::Play() {
  if (tracks_.Empty()) return false;
  ClearMarkers(tracks_);
  ClearMarkers(announcements_);
  state_.NextTrack = settings_.RandomOrder
                         ? static_cast<std::uint16_t>(random_(static_cast<std::uint32_t>(tracks_.RowCount())))
                         : 0;
  state_.NextAnnouncement = 0;
  state_.InBreak = 0;
  state_.AnnouncementsInBreak = 0;
  state_.TracksSinceBreak = 0;
  state_.CycleDone = 0;
  state_.ShownTrackRow = NoRow;
  state_.ShownAnnouncementRow = NoRow;
  state_.Playing = 1;
  failures_.Clear();
  trackOpen_ = false;
  breakOver_ = false;
  fileOpen_ = false;
  retryTicks_ = 0;
  toldNoTrack_ = false;
  // A spot played out of turn while stopped goes on to its end, and its
  // end line is still to come.
  if (phase_ == Phase::Idle) sounding_ = PlayEvent{};
  return true;
}

bool Scheduler::Stop(PlayEventResult why) {
  if (!state_.Playing) return false;
  state_.Playing = 0;
  trackOpen_ = false;
  fileOpen_ = false;
  ForgetOutOfTurn();
  RecordEnd(why, PlayEnd::Interrupted, SoundingPosition());
  LeaveItem();
  sounding_ = PlayEvent{};
  return true;
}

void Scheduler::Close() {
  if (sounding_.list == PlayEventList::None) return;
  RecordEnd(PlayEventResult::Closed, PlayEnd::Interrupted, SoundingPosition());
}

void Scheduler::LeaveItem() {
  phase_ = Phase::Idle;
  start_ = StartUnderWay{};
  queued_ = StartUnderWay{};
  queuedAfter_ = StartUnderWay{};
  engine_.Stop();
}

void Scheduler::Jump(int itemIndex) {
  if (!state_.Playing) return;
  // No row selected names no row that a start could play.
  if (itemIndex < 0 || static_cast<std::size_t>(itemIndex) >= tracks_.RowCount()) return;
  state_.NextTrack = static_cast<std::uint16_t>(itemIndex);
  // A break that is due or running is given up; the counters keep their values.
  state_.InBreak = 0;
  ForgetOutOfTurn();
  RecordEnd(PlayEventResult::Jumped, PlayEnd::Interrupted, SoundingPosition());
  // Set before the report, so that a jump with nothing to stop still jumps
  // at the next tick.
  const bool anythingToStop = fileOpen_ || phase_ != Phase::Idle;
  LeaveItem();
  if (!anythingToStop) throw MediaError(NoDeviceOpenText);
}

void Scheduler::Tick() {
  if (StartOutOfTurn()) return;
  if (!settings_.ConfigLoaded) {
    TickWithoutSettings();
    return;
  }
  if (phase_ != Phase::Idle || !state_.Playing) return;
  if (WaitingForRetry()) return;
  if (state_.InBreak == 0)
    StartTrack();
  else
    StartAnnouncement();
}

void Scheduler::OnEngineEvent(const EngineEvent& event) {
  if (event.item == 0 || event.item != start_.item) return;
  switch (event.kind) {
    case EngineEvent::Kind::Started:
      if (phase_ == Phase::Starting) OnStarted(event);
      return;
    case EngineEvent::Kind::Failed:
      if (phase_ == Phase::Starting) OnFailed(event);
      return;
    case EngineEvent::Kind::Ended:
      if (phase_ != Phase::Playing) return;
      if (event.handedOver && queued_.item != 0)
        OnHandedOver(event);
      else
        OnEnded(event);
      return;
    case EngineEvent::Kind::Stalled:
      if (phase_ == Phase::Playing) OnStalled(event);
      return;
  }
}

void Scheduler::OnEnded(const EngineEvent& event) {
  // The file stays open, as a device keeps a file that has played to its end.
  phase_ = Phase::Idle;
  queued_ = StartUnderWay{};
  queuedAfter_ = StartUnderWay{};
  if (event.text.empty())
    RecordEnd(PlayEventResult::Finished, PlayEnd::InFull, event.position);
  else if (event.cause == "output")
    RecordEnd(PlayEventResult::OutputLost, PlayEnd::Interrupted, event.position, event.text);
  else
    RecordEnd(PlayEventResult::PlayFailed, PlayEnd::Interrupted, event.position, event.text);
}

std::optional<Scheduler::StartUnderWay> Scheduler::NextStart() const { return NextStart(state_); }

std::optional<Scheduler::StartUnderWay> Scheduler::NextStart(const PlaybackState& state) const {
  // What comes out of turn is started as it comes, never handed over.
  if (!state.Playing || !settings_.ConfigLoaded || retryTicks_ > 0 || OutOfTurnDue()) return std::nullopt;
  StartUnderWay next;
  if (state.InBreak == 0) {
    if (tracks_.Empty() || state.NextTrack >= tracks_.RowCount()) return std::nullopt;
    const bool newPass = settings_.RandomOrder ? state.CycleDone == 1 : state.NextTrack == 0;
    if (newPass && failures_.WholePassFailed(tracks_.RowCount())) return std::nullopt;
    next.kind = StartKind::Track;
    next.row = state.NextTrack;
    next.path = tracks_.Row(next.row).SubItems[0];
  } else {
    if (announcements_.Empty() || state.NextAnnouncement >= announcements_.RowCount()) return std::nullopt;
    const std::optional<std::uint16_t> airing = AiringFrom(state.NextAnnouncement);
    if (!airing) return std::nullopt;
    next.kind = StartKind::Announcement;
    next.row = *airing;
    next.path = announcements_.Row(next.row).SubItems[0];
  }
  return next;
}

std::optional<Scheduler::StartUnderWay> Scheduler::StartAfter(const StartUnderWay& next) const {
  if (next.kind == StartKind::Track) return StartAfterTrack(next);
  if (next.kind != StartKind::Announcement) return std::nullopt;
  PlaybackState after = state_;
  // What OnStarted does to the state for an announcement of the break.
  after.AnnouncementsInBreak += 1;
  if (std::int32_t{after.AnnouncementsInBreak} >= AnnouncementsPerBreak()) {
    after.InBreak = 0;
    after.AnnouncementsInBreak = 0;
    after.TracksSinceBreak = 0;
  }
  after.NextAnnouncement = RowAfter(next.row, announcements_.RowCount());
  return NextStart(after);
}

std::optional<Scheduler::StartUnderWay> Scheduler::StartAfterTrack(const StartUnderWay& next) const {
  PlaybackState after = state_;
  // What OnStarted does to the state for a track: it is counted (CountTrack),
  // then the next one is chosen (ChooseNextTrack).
  const bool breakDue = CountTrackIn(after);
  // In random order the next track is drawn at this one's start.
  if (settings_.RandomOrder && !breakDue) return std::nullopt;
  if (!settings_.RandomOrder) after.NextTrack = RowAfter(next.row, tracks_.RowCount());
  return NextStart(after);
}

EngineStart Scheduler::QueueRequest(const StartUnderWay& queued) const {
  EngineStart request;
  request.item = queued.item;
  request.path = queued.path;
  request.readTag = queued.kind == StartKind::Track;
  request.gain = queued.gain;
  return request;
}

void Scheduler::QueueNext() {
  const StartUnderWay held = queuedAfter_;
  queuedAfter_ = StartUnderWay{};
  const std::optional<StartUnderWay> next = NextStart();
  // A path too long for the system fails at its ordinary start.
  if (!next || PathTooLong(next->path)) return;
  const auto same = [](const StartUnderWay& a, const StartUnderWay& b) {
    return a.kind == b.kind && a.row == b.row && a.path == b.path;
  };
  // The item queued behind the one that now plays keeps its number: the
  // engine holds it already, and may have handed over to it by now.
  queued_ = *next;
  if (held.item != 0 && same(held, *next)) {
    queued_.item = held.item;
    queued_.gain = held.gain;
  } else {
    queued_.item = ++lastItem_;
    queued_.gain = GainOf(queued_.kind, queued_.path);
  }
  // An item may be so short that playback has read it to its end before its
  // own start is told: the item after it is queued with it, when it is known.
  const std::optional<StartUnderWay> after = StartAfter(*next);
  if (!after || PathTooLong(after->path)) {
    engine_.Queue(QueueRequest(queued_));
    return;
  }
  queuedAfter_ = *after;
  queuedAfter_.item = ++lastItem_;
  queuedAfter_.gain = GainOf(queuedAfter_.kind, queuedAfter_.path);
  engine_.QueueTwo(QueueRequest(queued_), QueueRequest(queuedAfter_));
}

void Scheduler::OnHandedOver(const EngineEvent& event) {
  // The item before played to its end, whatever becomes of the one queued.
  RecordEnd(PlayEventResult::Finished, PlayEnd::InFull, event.position);
  const StartUnderWay queued = queued_;
  queued_ = StartUnderWay{};
  phase_ = Phase::Idle;
  const std::optional<StartUnderWay> next = NextStart();
  if (!next || next->kind != queued.kind || next->row != queued.row || next->path != queued.path) {
    // Something changed since it was queued (a jump, a removal, N, M or the
    // random box): it is left, and the next start is an ordinary one.
    queuedAfter_ = StartUnderWay{};
    engine_.Stop();
    return;
  }
  // The steps of the start a tick would make, with the engine's answer to come.
  if (queued.kind == StartKind::Track) {
    BeginTrackStart();
  } else {
    // The spots passed over before it keep their turn passed.
    state_.NextAnnouncement = queued.row;
    nowPlaying_.SetNowPlayingText(AnnouncementPlayingText);
  }
  trackOpen_ = false;
  fileOpen_ = false;
  sounding_ = PlayEvent{};
  start_ = queued;
  start_.withoutSettings = false;
  phase_ = Phase::Starting;
}

void Scheduler::OnItemEnded() {
  if (StartOutOfTurn()) return;
  // The wait after a pass in which no track opened is counted by the
  // periodic tick alone.
  if (phase_ != Phase::Idle || !state_.Playing || retryTicks_ > 0) return;
  if (!settings_.ConfigLoaded) {
    // Only the periodic tick is a second of play: it alone counts the ticks
    // and decides when the interruption is due.
    StartNextWithoutSettings();
    return;
  }
  Tick();
}

void Scheduler::OnStalled(const EngineEvent& event) {
  // The engine has let go of the file: it is passed over as one that failed,
  // and the next tick moves on.
  const StartUnderWay stalled = start_;
  phase_ = Phase::Idle;
  start_ = StartUnderWay{};
  queued_ = StartUnderWay{};
  queuedAfter_ = StartUnderWay{};
  fileOpen_ = false;
  trackOpen_ = false;
  // An output that stopped taking the sound is the output's failure, not
  // the file's.
  if (sounding_.list != PlayEventList::None)
    RecordEnd(event.cause == "output" ? PlayEventResult::OutputLost : PlayEventResult::Stalled,
              PlayEnd::Interrupted, event.position, event.text);
  sounding_ = PlayEvent{};
  if (failures_.FirstFailureOf(event.cause.empty() ? stalled.path : std::string(1, '\0') + event.cause))
    throw MediaError(event.text);
}

void Scheduler::RowsRemoved(const PlayList& list) {
  const std::size_t count = list.RowCount();
  const auto bound = [count](std::uint16_t& next, std::uint16_t& shown) {
    if (next >= count) next = 0;
    if (shown >= count) shown = NoRow;
  };
  if (&list == &tracks_) {
    bound(state_.NextTrack, state_.ShownTrackRow);
    failures_.ForgetFailedRows();
  }
  if (&list == &announcements_) {
    bound(state_.NextAnnouncement, state_.ShownAnnouncementRow);
    // A spot asked for still plays its file; its row is marked only while
    // the list still has it.
    for (StartUnderWay& spot : outOfTurn_)
      if (spot.row >= count) spot.row = NoRow;
  }
}

void Scheduler::BeginStart(StartKind kind, const std::string& path, std::uint16_t row,
                           std::int32_t fromMilliseconds) {
  trackOpen_ = false;
  fileOpen_ = false;
  sounding_ = PlayEvent{};
  start_ = StartUnderWay{};
  start_.item = ++lastItem_;
  start_.kind = kind;
  start_.withoutSettings = !settings_.ConfigLoaded;
  start_.path = path;
  start_.row = row;
  start_.fromMilliseconds = kind == StartKind::Resume ? fromMilliseconds : 0;
  phase_ = Phase::Starting;
  if (PathTooLong(path)) {
    // Every call on it would fail: it fails now, as a file that cannot be
    // opened does, without the engine and with a text that quotes only a
    // readable part of it. What the engine held is left, as a start leaves it.
    engine_.Stop();
    EngineEvent failed;
    failed.kind = EngineEvent::Kind::Failed;
    failed.item = start_.item;
    failed.tag = ReadTagTrailer("");
    failed.text = PathTooLongText(path);
    OnFailed(failed);
    return;
  }
  EngineStart request;
  request.item = start_.item;
  request.path = path;
  request.seek = kind == StartKind::Resume;
  request.fromMilliseconds = fromMilliseconds;
  request.readTag = kind == StartKind::Track;
  request.gain = GainOf(kind, path);
  engine_.Start(request);
}

void Scheduler::StartTrack() {
  if (tracks_.Empty()) return;
  const std::optional<std::string> path = BeginTrackStart();
  if (path) BeginStart(StartKind::Track, *path, state_.NextTrack, 0);
}

bool Scheduler::WaitingForRetry() {
  if (retryTicks_ <= 0) return false;
  --retryTicks_;
  return true;
}

void Scheduler::OnStarted(const EngineEvent& event) {
  phase_ = Phase::Playing;
  fileOpen_ = true;
  const StartUnderWay started = start_;
  soundingFrom_ = started.fromMilliseconds;
  soundingSilent_ = event.silent;
  // Nobody hears a file that plays into no output: the log does not say it aired.
  const PlayEventResult played = event.silent ? PlayEventResult::Silent : PlayEventResult::Played;
  switch (started.kind) {
    case StartKind::Track:
      nowPlaying_.BuildNowPlayingText(event.tag);
      failures_.TrackStarted();
      toldNoTrack_ = false;
      if (!started.withoutSettings) {
        MarkTrackStarted(started.row, event.length);
        RecordTrack(played, started.path, started.row);
        CountTrack();
      } else {
        RecordTrack(played, started.path, started.row);
        MarkTrackStarted(started.row, event.length);
        state_.ResumePath = started.path;
        state_.ResumeText = nowPlaying_.NowPlayingText();
        trackOpen_ = true;
      }
      ChooseNextTrack();
      break;
    case StartKind::Announcement:
      failures_.AnnouncementStarted();
      MarkAnnouncementStarted(started.row, event.length,
                              started.withoutSettings ? Retire::AnnouncementRowOnly : Retire::BothShownRows);
      RecordAnnouncement(played, started.path, started.row);
      state_.AnnouncementsInBreak += 1;
      if (!started.withoutSettings) {
        if (std::int32_t{state_.AnnouncementsInBreak} >= AnnouncementsPerBreak()) EndBreak();
      } else {
        breakOver_ = std::int32_t{state_.AnnouncementsInBreak} >= AnnouncementsPerBreak();
      }
      AdvanceAnnouncement();
      break;
    case StartKind::Resume:
      RecordTrack(played, started.path, state_.ShownTrackRow);
      trackOpen_ = true;
      break;
    case StartKind::OutOfTurn:
      MarkAnnouncementStarted(started.row, event.length, Retire::AnnouncementRowOnly);
      RecordAnnouncement(played, started.path, started.row);
      break;
  }
  // A spot asked for while this track started cuts it now.
  if (started.kind != StartKind::Announcement && started.kind != StartKind::OutOfTurn &&
      !outOfTurn_.empty()) {
    InterruptForSpot();
    return;
  }
  if (started.restOfTick) RestOfTick();
  QueueNext();
}

void Scheduler::OnFailed(const EngineEvent& event) {
  const std::string& text = event.text;
  const TagBytes& tag = event.tag;
  const StartUnderWay failed = start_;
  phase_ = Phase::Idle;
  start_ = StartUnderWay{};
  // Reported once per path: a list of missing files goes round at one row
  // per tick without a message for every round. A cause shared by many
  // files (a folder that does not answer) is reported once for them all.
  const bool report =
      failures_.FirstFailureOf(event.cause.empty() ? failed.path : std::string(1, '\0') + event.cause);
  switch (failed.kind) {
    case StartKind::Track:
      nowPlaying_.BuildNowPlayingText(tag);
      RecordTrack(PlayEventResult::OpenFailed, failed.path, failed.row, text);
      // A row that fails counts as played in this pass or cycle, so the
      // random draw does not come back to it, and NextTrack moves on; its
      // Caption is left as it was.
      failures_.TrackFailed(failed.row);
      ChooseNextTrack();
      break;
    case StartKind::Announcement:
      RecordAnnouncement(PlayEventResult::OpenFailed, failed.path, failed.row, text);
      if (!failed.withoutSettings) {
        // Every announcement of the list failed in a row: a break of bad files ends too.
        if (failures_.AnnouncementFailed(AnnouncementsAiring())) EndBreak();
      } else {
        // Passed over, not counted: the next one in turn is tried at the next
        // tick, unless every announcement has failed in a row.
        breakOver_ = failures_.AnnouncementFailed(AnnouncementsAiring());
      }
      AdvanceAnnouncement();
      break;
    case StartKind::Resume:
      // The break is over already: the interrupted track is given up and the
      // next tick starts row NextTrack.
      RecordTrack(PlayEventResult::OpenFailed, failed.path, state_.ShownTrackRow, text);
      break;
    case StartKind::OutOfTurn:
      // Passed over: what it would have cut goes on at the next tick.
      RecordAnnouncement(PlayEventResult::OpenFailed, failed.path, failed.row, text);
      break;
  }
  // A reported failure ends the tick that began the start: no interruption
  // and no count.
  if (report) throw MediaError(text);
  if (failed.restOfTick) RestOfTick();
}

void Scheduler::MarkTrackStarted(std::uint16_t row, std::int32_t length) {
  if (row < tracks_.RowCount()) tracks_.SetCaption(row, FormatDuration(length / 1000));
  RetireShownRows();
  state_.ShownTrackRow = row;
}

void Scheduler::MarkAnnouncementStarted(std::uint16_t row, std::int32_t length, Retire retire) {
  if (row < announcements_.RowCount()) announcements_.SetCaption(row, FormatDuration(length / 1000));
  if (retire == Retire::BothShownRows)
    RetireShownRows();
  else
    RetireShownAnnouncementRow();
  state_.ShownAnnouncementRow = row;
}

void Scheduler::ChooseNextTrack() {
  const auto count = static_cast<std::uint32_t>(tracks_.RowCount());
  if (count == 0) return;
  if (!settings_.RandomOrder) {
    state_.NextTrack = RowAfter(state_.NextTrack, count);
    return;
  }
  // Not yet played in this pass or cycle: an empty Caption, and no failure.
  const auto open = [this](std::uint16_t row) {
    return tracks_.Row(row).Caption.empty() && !failures_.FailedInPass(row);
  };
  bool anyUnmarked = false;
  for (std::uint32_t row = 0; row < count && !anyUnmarked; ++row)
    anyUnmarked = open(static_cast<std::uint16_t>(row));
  if (anyUnmarked) {
    // Uniform over the unmarked rows: never a played row nor the one just started.
    do {
      state_.NextTrack = static_cast<std::uint16_t>(random_(count));
    } while (!open(state_.NextTrack));
    state_.CycleDone = 0;
  } else {
    // Drawn once over all rows: the next cycle may begin with the row just played.
    state_.CycleDone = 1;
    state_.NextTrack = static_cast<std::uint16_t>(random_(count));
  }
}

void Scheduler::StartAnnouncement() {
  const std::optional<std::uint16_t> airing =
      announcements_.Empty() ? std::nullopt : AiringFrom(state_.NextAnnouncement);
  if (!airing) {
    // No break to play: it costs this tick, the next one starts a track.
    state_.InBreak = 0;
    state_.TracksSinceBreak = 0;
    return;
  }
  state_.NextAnnouncement = *airing;
  const std::string path = announcements_.Row(state_.NextAnnouncement).SubItems[0];
  nowPlaying_.SetNowPlayingText(AnnouncementPlayingText);
  BeginStart(StartKind::Announcement, path, state_.NextAnnouncement, 0);
}

void Scheduler::EndBreak() {
  state_.InBreak = 0;
  state_.AnnouncementsInBreak = 0;
  state_.TracksSinceBreak = 0;
}

std::int32_t Scheduler::TracksBetweenBreaks() const {
  return WithinBreakRange(settings_.TracksBetweenBreaks);
}

std::int32_t Scheduler::AnnouncementsPerBreak() const {
  return WithinBreakRange(settings_.AnnouncementsPerBreak);
}

std::optional<std::string> Scheduler::BeginTrackStart() {
  const bool newPass = settings_.RandomOrder ? state_.CycleDone == 1 : state_.NextTrack == 0;
  if (newPass && failures_.WholePassFailed(tracks_.RowCount())) {
    // The next pass is counted afresh once the wait is over.
    failures_.BeginPass();
    retryTicks_ = RetryPassTicks - 1;
    if (!toldNoTrack_) {
      toldNoTrack_ = true;
      throw NoTrackPlayableError();
    }
    return std::nullopt;
  }
  std::string path = tracks_.Row(state_.NextTrack).SubItems[0];
  if (newPass) {
    ClearMarkers(tracks_);
    failures_.BeginPass();
  }
  return path;
}

void Scheduler::CountTrack() {
  if (CountTrackIn(state_)) failures_.BeginBreak();
}

bool Scheduler::CountTrackIn(PlaybackState& state) const {
  state.TracksSinceBreak += 1;
  if (std::int32_t{state.TracksSinceBreak} < TracksBetweenBreaks()) return false;
  // The break begins when this track has ended.
  state.InBreak = 1;
  state.AnnouncementsInBreak = 0;
  state.TracksSinceBreak = 0;
  return true;
}

void Scheduler::RetireShownRows() {
  state_.ShownTrackRow = RetireShownRow(state_.ShownTrackRow, tracks_);
  RetireShownAnnouncementRow();
}

void Scheduler::RetireShownAnnouncementRow() {
  state_.ShownAnnouncementRow = RetireShownRow(state_.ShownAnnouncementRow, announcements_);
}

void Scheduler::AdvanceAnnouncement() {
  state_.NextAnnouncement = RowAfter(state_.NextAnnouncement, announcements_.RowCount());
}

void Scheduler::RecordTrack(PlayEventResult result, const std::string& path, std::uint16_t row,
                            std::string errorText) {
  PlayEvent event = PlayEvent::ForTrack(result, path, nowPlaying_.TagRecord(), std::move(errorText));
  event.row = row;
  Record(std::move(event));
}

void Scheduler::RecordAnnouncement(PlayEventResult result, const std::string& path, std::uint16_t row,
                                   std::string errorText) {
  PlayEvent event = PlayEvent::ForAnnouncement(result, path, std::move(errorText));
  event.row = row;
  Record(std::move(event));
}

void Scheduler::Record(PlayEvent event) {
  if (event.result == PlayEventResult::Played || event.result == PlayEventResult::Silent) sounding_ = event;
  if (log_) log_->Record(event);
}

std::int32_t Scheduler::SoundingPosition() const {
  return sounding_.list == PlayEventList::None ? 0 : engine_.Position();
}

void Scheduler::RecordEnd(PlayEventResult result, PlayEnd end, std::int32_t position, std::string errorText) {
  PlayEvent event = sounding_;
  event.result = result;
  event.error = std::move(errorText);
  if (event.list != PlayEventList::None) {
    // An item that played into nothing was heard for no second of it.
    if (soundingSilent_) {
      end = PlayEnd::Interrupted;
      if (result == PlayEventResult::Finished) event.result = PlayEventResult::OutputLost;
    }
    const std::int64_t heard = soundingSilent_ ? 0 : std::int64_t{position} - soundingFrom_;
    event.end = end;
    event.seconds = heard <= 0 ? 0 : static_cast<std::int32_t>((heard + 500) / 1000);
  }
  // Its end is told once: what comes after it names no item.
  sounding_ = PlayEvent{};
  if (log_) log_->Record(event);
}
