#include "playback/core/scheduler.h"

#include <utility>

#include "display/core/tag_reader.h"
#include "playback/core/markers.h"

Scheduler::Scheduler(PlayList& tracks, PlayList& announcements, MediaDevice& device,
                     const ScheduleSettings& settings, NowPlayingWriter& nowPlaying, RandomSource random,
                     std::int32_t interruptTicks)
    : tracks_(tracks),
      announcements_(announcements),
      device_(device),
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
  sounding_ = PlayEvent{};
  device_.SetTimeFormatMilliseconds();
  return true;
}

bool Scheduler::Stop() {
  if (!state_.Playing) return false;
  state_.Playing = 0;
  trackOpen_ = false;
  RecordEnd(PlayEventResult::Stopped);
  // The user must always be able to stop: a failing step skips the rest.
  try {
    device_.Stop();
    device_.Close();
    device_.SetFileName("");
  } catch (const std::exception&) {
  }
  return true;
}

void Scheduler::Jump(int itemIndex) {
  if (!state_.Playing) return;
  // No row selected names no row that a start could play.
  if (itemIndex < 0 || static_cast<std::size_t>(itemIndex) >= tracks_.RowCount()) return;
  state_.NextTrack = static_cast<std::uint16_t>(itemIndex);
  // A break that is due or running is given up; the counters keep their values.
  state_.InBreak = 0;
  RecordEnd(PlayEventResult::Jumped);
  // Set before the device call, so a failure here still jumps at the next tick.
  device_.Stop();
}

void Scheduler::Tick() {
  if (!settings_.ConfigLoaded) {
    TickWithoutSettings();
    return;
  }
  if (device_.Mode() == MediaMode::Playing || !state_.Playing) return;
  if (state_.InBreak == 0)
    StartTrack();
  else
    StartAnnouncement();
}

void Scheduler::OnItemEnded() {
  if (!settings_.ConfigLoaded) {
    // Only the periodic tick is a second of play: it alone counts the ticks
    // and decides when the interruption is due.
    if (device_.Mode() != MediaMode::Playing && state_.Playing) StartNextWithoutSettings();
    return;
  }
  Tick();
}

void Scheduler::RowsRemoved(const PlayList& list) {
  const std::size_t count = list.RowCount();
  const auto bound = [count](std::uint16_t& next, std::uint16_t& shown) {
    if (next >= count) next = 0;
    if (shown >= count) shown = NoRow;
  };
  if (&list == &tracks_) bound(state_.NextTrack, state_.ShownTrackRow);
  if (&list == &announcements_) bound(state_.NextAnnouncement, state_.ShownAnnouncementRow);
}

void Scheduler::StartTrack() {
  if (tracks_.Empty()) return;
  const std::string path = BeginTrackStart();
  std::exception_ptr failure;
  if (!OpenTrack(path, failure)) {
    // Passed over: it has not played, so it does not count towards N.
    if (failure) std::rethrow_exception(failure);
    return;
  }
  device_.Rewind();
  tracks_.SetCaption(state_.NextTrack, FormatDuration(device_.Length() / 1000));
  RetireShownRows();
  state_.ShownTrackRow = state_.NextTrack;
  device_.Play();
  RecordTrack(PlayEventResult::Played, path, state_.NextTrack);
  CountTrack();
  ChooseNextTrack();
}

void Scheduler::ChooseNextTrack() {
  const auto count = static_cast<std::uint32_t>(tracks_.RowCount());
  if (!settings_.RandomOrder) {
    const std::uint32_t next = std::uint32_t{state_.NextTrack} + 1;
    state_.NextTrack = next < count ? static_cast<std::uint16_t>(next) : 0;
    return;
  }
  bool anyUnmarked = false;
  for (const ListEntry& row : tracks_.Rows()) {
    if (row.Caption.empty()) {
      anyUnmarked = true;
      break;
    }
  }
  if (anyUnmarked) {
    // Uniform over the unmarked rows: never a played row nor the one just started.
    do {
      state_.NextTrack = static_cast<std::uint16_t>(random_(count));
    } while (!tracks_.Row(state_.NextTrack).Caption.empty());
    state_.CycleDone = 0;
  } else {
    // Drawn once over all rows: the next cycle may begin with the row just played.
    state_.CycleDone = 1;
    state_.NextTrack = static_cast<std::uint16_t>(random_(count));
  }
}

void Scheduler::StartAnnouncement() {
  if (announcements_.Empty()) {
    // No break to play: it costs this tick, the next one starts a track.
    state_.InBreak = 0;
    state_.TracksSinceBreak = 0;
    return;
  }
  const std::string path = announcements_.Row(state_.NextAnnouncement).SubItems[0];
  nowPlaying_.SetNowPlayingText(AnnouncementPlayingText);
  std::exception_ptr failure;
  if (PlayAnnouncementRow(path, Retire::BothShownRows, failure)) {
    state_.AnnouncementsInBreak += 1;
    if (std::int32_t{state_.AnnouncementsInBreak} >= AnnouncementsPerBreak()) EndBreak();
  } else if (failures_.AnnouncementFailed(announcements_.RowCount())) {
    // Every announcement of the list failed in a row: a break of bad files ends too.
    EndBreak();
  }
  AdvanceAnnouncement();
  if (failure) std::rethrow_exception(failure);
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

std::string Scheduler::BeginTrackStart() {
  const bool newPass = settings_.RandomOrder ? state_.CycleDone == 1 : state_.NextTrack == 0;
  if (newPass && failures_.WholePassFailed(tracks_.RowCount())) {
    Stop();
    throw NoTrackPlayableError();
  }
  std::string path = tracks_.Row(state_.NextTrack).SubItems[0];
  nowPlaying_.BuildNowPlayingText(ReadTagTrailer(path));
  if (newPass) {
    ClearMarkers(tracks_);
    failures_.BeginPass();
  }
  return path;
}

bool Scheduler::OpenFile(const std::string& path, std::exception_ptr& failure, std::string& errorText) {
  trackOpen_ = false;
  sounding_ = PlayEvent{};
  device_.Close();
  device_.SetFileName(path);
  try {
    device_.Open();
  } catch (const MediaError& e) {
    errorText = e.what();
    // Reported once per path: a list of missing files goes round at one row
    // per tick without a message for every round.
    if (failures_.FirstFailureOf(path)) failure = std::current_exception();
    return false;
  }
  return true;
}

bool Scheduler::OpenTrack(const std::string& path, std::exception_ptr& failure) {
  std::string errorText;
  if (!OpenFile(path, failure, errorText)) {
    RecordTrack(PlayEventResult::OpenFailed, path, state_.NextTrack, std::move(errorText));
    failures_.TrackFailed();
    tracks_.SetCaption(state_.NextTrack, PlayedMarker);
    ChooseNextTrack();
    return false;
  }
  failures_.TrackStarted();
  return true;
}

void Scheduler::CountTrack() {
  state_.TracksSinceBreak += 1;
  if (std::int32_t{state_.TracksSinceBreak} >= TracksBetweenBreaks()) {
    // The break begins when this track has ended.
    state_.InBreak = 1;
    state_.AnnouncementsInBreak = 0;
    state_.TracksSinceBreak = 0;
    failures_.BeginBreak();
  }
}

bool Scheduler::PlayAnnouncementRow(const std::string& path, Retire retire, std::exception_ptr& failure) {
  std::string errorText;
  if (!OpenFile(path, failure, errorText)) {
    RecordAnnouncement(PlayEventResult::OpenFailed, path, std::move(errorText));
    return false;
  }
  failures_.AnnouncementStarted();
  device_.Rewind();
  announcements_.SetCaption(state_.NextAnnouncement, FormatDuration(device_.Length() / 1000));
  if (retire == Retire::BothShownRows)
    RetireShownRows();
  else
    RetireShownAnnouncementRow();
  state_.ShownAnnouncementRow = state_.NextAnnouncement;
  device_.Play();
  RecordAnnouncement(PlayEventResult::Played, path);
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
  const std::uint32_t next = std::uint32_t{state_.NextAnnouncement} + 1;
  state_.NextAnnouncement = next < announcements_.RowCount() ? static_cast<std::uint16_t>(next) : 0;
}

void Scheduler::RecordTrack(PlayEventResult result, const std::string& path, std::uint16_t row,
                            std::string errorText) {
  PlayEvent event = PlayEvent::ForTrack(result, path, nowPlaying_.TagRecord(), std::move(errorText));
  event.row = row;
  Record(std::move(event));
}

void Scheduler::RecordAnnouncement(PlayEventResult result, const std::string& path, std::string errorText) {
  PlayEvent event = PlayEvent::ForAnnouncement(result, path, std::move(errorText));
  event.row = state_.NextAnnouncement;
  Record(std::move(event));
}

void Scheduler::Record(PlayEvent event) {
  if (event.result == PlayEventResult::Played) sounding_ = event;
  if (log_) log_->Record(event);
}

void Scheduler::RecordEnd(PlayEventResult result) {
  PlayEvent event = sounding_;
  event.result = result;
  event.error.clear();
  if (log_) log_->Record(event);
}
