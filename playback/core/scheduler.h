// The playback scheduler: turns the two lists into a programme of tracks and
// announcement breaks. It never waits for the engine: a tick or the end of an
// item asks the engine to start the next one, and the rules of a start take
// effect when the engine says how it went (OnEngineEvent). While a start is
// under way or an item plays, ticks start nothing.
//
// Two ways of breaking the programme, chosen at every tick by the settings'
// ConfigLoaded:
// - with saved settings, a break of M announcements follows every N tracks and
//   waits for the track to end;
// - without them, a break interrupts the playing track after `interruptTicks`
//   ticks of play, plays M announcements and then resumes the track where it
//   stopped.
//
// Failures: a start that failed is reported by the event that says so, as a
// MediaError with the engine's text. A row whose file cannot be opened is
// passed over: it does not count towards N or M, and the next
// tick moves on to the next row, or to the next announcement of the same
// break. A break ends once every announcement of the list has failed in a
// row, and a pass (or random cycle) in which no track opened stops playback.
// Each failing path is reported (thrown) only once between two Plays: a tick
// throws at most once, and a list of missing files never floods the user with
// messages nor spins inside a tick.
//
// Every start, failed start (each one, not only the first that is reported),
// Stop (also the stop after a pass in which no track opened) and jump is
// handed to the log sink as a PlayEvent, on the thread that runs the
// scheduler; a Stop or a jump names the item that was sounding. A start whose
// sound goes to no output is "Silent", never "Played". Every item that
// started has one end event, with the seconds heard and whether in full:
// its end, the hand-over to the next, Stop, the jump, the close, the
// interrupting break, a lost output, a playing error or a stall. The end of
// an item that played into nothing is never in full.
//
// The play state of the run (the flags, the counters, the row numbers into
// the two lists, what a break interrupted) is the scheduler's own: it alone
// writes it, the windows and the tests read it through the accessors below.
// It reads the lists and the settings, drives the engine, and writes the rows'
// Captions and, through NowPlayingWriter, the now-playing text.
//
// Announcements with a schedule (SetSpotSchedules): at each announcement of a
// break, the spot taken in turn plays only if it is within its schedule at
// that moment; one that is not is passed over at no tick, its marker as it
// was, and the turn goes on to the next. When no spot of the list is within
// its schedule, the break is what a break of an empty list is.
#pragma once

#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "display/core/now_playing_writer.h"
#include "lists/core/play_list.h"
#include "lists/core/removal_listener.h"
#include "lists/core/schedule_settings.h"
#include "lists/core/spot_schedules.h"
#include "playback/core/media_device.h"
#include "playback/core/media_engine.h"
#include "playback/core/play_event.h"
#include "playback/core/start_failures.h"

class Scheduler : public RemovalListener {
 public:
  // Returns a uniform whole number from 0 to n - 1 (n >= 1).
  using RandomSource = std::function<std::uint32_t(std::uint32_t n)>;

  // `nowPlaying` takes the tag record and the text of every start.
  Scheduler(PlayList& tracks, PlayList& announcements, MediaEngine& engine, const ScheduleSettings& settings,
            NowPlayingWriter& nowPlaying, RandomSource random, std::int32_t interruptTicks);

  // Where the events of the programme go; none when null (the default). The
  // sink must outlive the scheduler or be taken away first.
  void SetLogSink(PlayLogSink* sink) { log_ = sink; }
  // The gain (a factor of the amplitude) each start is given, asked for its
  // path as the start is made or queued; 1 when none is set.
  using GainSource = std::function<double(bool announcement, const std::string& path)>;
  void SetGainSource(GainSource source) { gain_ = std::move(source); }
  // The local time of the machine now, as the schedules read it.
  using LocalClock = std::function<LocalTime()>;
  // The announcements' schedules, read at each announcement with the time
  // `clock` gives; none (the default): every spot airs. `schedules` must
  // outlive the scheduler or be taken away first.
  void SetSpotSchedules(const SpotSchedules* schedules, LocalClock clock) {
    schedules_ = schedules;
    clock_ = std::move(clock);
  }

  // Play: resets the play state and arms the scheduler; starts nothing itself.
  // Returns false (and changes nothing) when the track list is empty; on true
  // the caller disables Play and enables Stop.
  bool Play();
  // Stop: stops the engine; never throws. `why` is what the end line of the
  // item that sounds says: PARAR's "parado", or the shop's closing.
  // Returns false when playback was not running; on true the caller enables
  // Play and disables Stop.
  bool Stop(PlayEventResult why = PlayEventResult::Stopped);
  // The program ends: the item that sounds has its end told ("cierre"); the
  // engine is left as it is. Never throws.
  void Close();
  // The double-click jump to `itemIndex` (-1: no row selected, which does
  // nothing, as does a row number past the end). Throws MediaError with
  // NoDeviceOpenText when no item has been opened since Play or since the
  // last failure; the jump still takes effect at the next tick.
  void Jump(int itemIndex);
  // One tick of Timer1. After a pass or cycle in which no track opened, the
  // next one begins only RetryPassTicks ticks later, and the first time
  // (until a track plays again) the tick throws NoTrackPlayableError; playback
  // goes on meanwhile.
  void Tick();
  // The ticks between a pass in which no track opened and the next try.
  static constexpr std::int32_t RetryPassTicks = 60;
  // What the engine said of a start. An event of an item other than the one
  // started last is dropped. Started and Failed apply the rules of the start;
  // a failure is thrown as MediaError (once per path, or once per cause the
  // engine names, between two Plays). An
  // item that has ended leaves the engine free for the next start. A stalled
  // item is passed over like a file that failed, with its text. Throws as
  // Tick() too.
  void OnEngineEvent(const EngineEvent& event);
  // The tick for an item that has just ended, run as soon as its Ended has
  // been handled, so the next item starts without waiting for Timer1. It is
  // Tick() except that it is not a second of play: it never adds to
  // TicksPlaying, and so, without saved settings, it starts the next item but
  // leaves the interruption to the periodic tick. While a start is under way
  // or something plays, or while stopped, it does nothing. Throws as Tick().
  void OnItemEnded();
  // Whether the next item starts as soon as `event` has been handled, as
  // after an end (OnItemEnded), rather than at the next tick: after a start
  // that failed because its file system does not answer, whose engine
  // passes the share's files over without asking it, so that a share's
  // files cost no second of silence each. A pass in which every track
  // failed still waits RetryPassTicks before the next.
  static bool NextStartsAtOnce(const EngineEvent& event) {
    return event.kind == EngineEvent::Kind::Ended ||
           (event.kind == EngineEvent::Kind::Failed && event.cause.rfind("share ", 0) == 0);
  }
  // "Emitir ahora": announcement row `row` plays out of turn, whatever its
  // schedule, and whether playback runs or not. A track that plays is
  // interrupted at once (its end says so) and goes on from where it stopped
  // once the spot is over; an announcement that plays, or an item whose
  // start is under way, is let be and the spot follows it (a track that
  // starts is then interrupted as soon as it has started); with nothing
  // playing it starts at once. While stopped it plays alone and playback
  // stays stopped. The counters, the announcements' turn and the ticks
  // towards the interrupting break are unchanged; the spot's row is marked
  // as any announcement's. Spots asked for while one waits follow in the
  // order asked. A row past the end does nothing.
  void AirNow(int row);
  // Starts the next item now when nothing plays or starts, as OnItemEnded
  // does: Play and the jump start their item at once, not at the next tick.
  void StartNow() { OnItemEnded(); }
  // Whether a start is under way or an item plays.
  bool EngineBusy() const { return phase_ != Phase::Idle; }
  // Whether a start is under way, its outcome not yet told.
  bool Starting() const { return phase_ == Phase::Starting; }
  // Rows have been taken out of `list`, the track or the announcement list:
  // its next row becomes 0 and its shown row NoRow when they are not below
  // the new count. They are never shifted for rows taken out before them.
  void RowsRemoved(const PlayList& list) override;

  // The play state, zero at start-up, never saved.
  std::uint8_t Playing() const { return state_.Playing; }  // Play sets it, Stop clears it
  std::uint8_t InBreak() const { return state_.InBreak; }  // a break is due or running
  std::uint16_t NextTrack() const { return state_.NextTrack; }
  std::uint16_t NextAnnouncement() const { return state_.NextAnnouncement; }
  std::uint16_t TracksSinceBreak() const { return state_.TracksSinceBreak; }
  std::uint16_t AnnouncementsInBreak() const { return state_.AnnouncementsInBreak; }
  std::int16_t CycleDone() const { return state_.CycleDone; }
  std::uint16_t ShownTrackRow() const { return state_.ShownTrackRow; }
  std::uint16_t ShownAnnouncementRow() const { return state_.ShownAnnouncementRow; }
  std::int32_t TicksPlaying() const { return state_.TicksPlaying; }
  const std::string& ResumePath() const { return state_.ResumePath; }
  const std::string& ResumeText() const { return state_.ResumeText; }
  std::int32_t ResumePosition() const { return state_.ResumePosition; }

 private:
  // Tests put the row numbers where a removal must bound them.
  friend class SchedulerTestAccess;

  struct PlaybackState {
    std::uint8_t Playing = 0;
    std::uint8_t InBreak = 0;  // 1: an announcement break is due or running
    std::uint16_t NextTrack = 0;
    std::uint16_t NextAnnouncement = 0;
    std::uint16_t TracksSinceBreak = 0;
    std::uint16_t AnnouncementsInBreak = 0;
    std::int16_t CycleDone = 0;  // 1: the next track start begins a new random cycle
    std::uint16_t ShownTrackRow = 0;
    std::uint16_t ShownAnnouncementRow = 0;
    // Without saved settings only.
    std::int32_t TicksPlaying = 0;
    std::string ResumePath;
    std::string ResumeText;
    std::int32_t ResumePosition = 0;
  };

  // With saved settings.
  void StartTrack();
  void ChooseNextTrack();
  void StartAnnouncement();
  // InBreak = 0 and both counters back to 0: the tracks go on.
  void EndBreak();

  // Without saved settings.
  void TickWithoutSettings();
  // The tick's first step: the next item when nothing plays or starts.
  void StartNextWithoutSettings();
  void StartTrackWithoutSettings();
  void InterruptTrack();
  void BreakTick();
  void ResumeTrack();

  // Out of turn ("Emitir ahora", scheduler_out_of_turn.cpp).
  // With nothing under way: the next spot asked for, else the track it
  // interrupted, from where it stopped. Returns whether it began a start.
  bool StartOutOfTurn();
  // The track that plays (just started or resumed) ends "emisión inmediata"
  // and the first spot asked for starts.
  void InterruptForSpot();
  // Whether an out-of-turn item is still to come: a spot, or the resume of
  // the track one interrupted.
  bool OutOfTurnDue() const { return !outOfTurn_.empty() || interrupted_.has_value(); }
  void ForgetOutOfTurn();

  // Shared by both modes.
  // N and M read now, within 1..999.
  std::int32_t TracksBetweenBreaks() const;
  std::int32_t AnnouncementsPerBreak() const;
  // The first steps of a track start: the marker rule of a new pass (list
  // order, row 0) or a new random cycle. Returns the row's path. When the
  // pass or cycle that this start would end opened no track, no track starts
  // (nothing is returned): the next pass waits RetryPassTicks ticks, and the
  // first time NoTrackPlayableError is thrown.
  std::optional<std::string> BeginTrackStart();
  // The wait before the next pass, counted down by the ticks; true while it lasts.
  bool WaitingForRetry();

  // What a start under way will do once the engine has answered.
  enum class StartKind { Track, Announcement, Resume, OutOfTurn };
  struct StartUnderWay {
    PlayItemId item = 0;
    StartKind kind = StartKind::Track;
    bool withoutSettings = false;
    std::string path;
    std::uint16_t row = 0;
    // Where it plays from: a resume's position, else 0.
    std::int32_t fromMilliseconds = 0;
    // Without saved settings: the periodic tick that began it still has its
    // interruption check and its count to do.
    bool restOfTick = false;
    // Queued: the gain it was queued at.
    double gain = 1.0;
  };
  // Asks the engine for the start; the rules follow in OnStarted or OnFailed.
  void BeginStart(StartKind kind, const std::string& path, std::uint16_t row, std::int32_t fromMilliseconds);
  // The start that a tick would make if the item that plays ended now; none
  // when it would start nothing (a break without announcements, a pass in
  // which no track opened, the wait after one). With saved settings only.
  std::optional<StartUnderWay> NextStart() const;
  // The same from `state` instead of the scheduler's own.
  std::optional<StartUnderWay> NextStart(const PlaybackState& state) const;
  // The start that would follow `next` (NextStart's) once it has started;
  // none where it is only known then (a track drawn at random at the start
  // of the one before).
  std::optional<StartUnderWay> StartAfter(const StartUnderWay& next) const;
  // StartAfter for a track: the break it leads into, or in list order the
  // next row.
  std::optional<StartUnderWay> StartAfterTrack(const StartUnderWay& next) const;
  EngineStart QueueRequest(const StartUnderWay& queued) const;
  // Hands the engine the next start, for it to take over without a gap,
  // and the start after it as well when that one is known.
  void QueueNext();
  // The queued item has taken over: when it is still the start a tick would
  // make, the steps of that start are made and its rules follow at its
  // Started; otherwise it is left, and the next start is an ordinary one.
  void OnHandedOver(const EngineEvent& event);
  void OnStarted(const EngineEvent& event);
  void OnFailed(const EngineEvent& event);
  void OnEnded(const EngineEvent& event);
  void OnStalled(const EngineEvent& event);
  // Leaves the start under way or the item that plays; no event of it counts.
  void LeaveItem();
  // A track of row `row` has been told to play, or has failed to open.
  void RecordTrack(PlayEventResult result, const std::string& path, std::uint16_t row,
                   std::string errorText = {});
  // An announcement of row `row`, likewise.
  void RecordAnnouncement(PlayEventResult result, const std::string& path, std::uint16_t row,
                          std::string errorText = {});
  // Hands `event` to the sink; a Played event is remembered as what sounds.
  void Record(PlayEvent event);
  // The end line of what was sounding, `position` (milliseconds) where it
  // stopped; with nothing sounding, the event names no item (Stop and the
  // jump still have their line). Afterwards nothing sounds.
  void RecordEnd(PlayEventResult result, PlayEnd end, std::int32_t position, std::string errorText = {});
  // The engine's position when something sounds, else 0 (the engine is not asked).
  std::int32_t SoundingPosition() const;
  // TracksSinceBreak += 1 and, with N read now, the break when it is due.
  void CountTrack();
  // The same in `state`, without the failures' count of the break; true
  // when the break is due.
  bool CountTrackIn(PlaybackState& state) const;
  // The markers of an announcement of row `row` that has started: the
  // duration, the retiring of the shown rows, the shown row. An interrupting
  // break keeps the track's shown row, which still shows the duration of the
  // track it will resume, so it retires only the announcement's.
  enum class Retire { BothShownRows, AnnouncementRowOnly };
  void MarkAnnouncementStarted(std::uint16_t row, std::int32_t length, Retire retire);
  // The markers of a track of row `row` that has started.
  void MarkTrackStarted(std::uint16_t row, std::int32_t length);
  // Without saved settings: the second half of a periodic tick, the
  // interruption when it is due and the count of the second of play.
  void RestOfTick();
  // NextAnnouncement + 1, back to 0 past the last row.
  void AdvanceAnnouncement();
  // The first row from `from` on, in turn and back to 0 past the last, whose
  // spot is within its schedule now; none when no row is (or the list is
  // empty). Without schedules, `from` itself.
  std::optional<std::uint16_t> AiringFrom(std::uint16_t from) const;
  // How many rows of the announcement list are within their schedule now:
  // a break ends once that many have failed in a row.
  std::size_t AnnouncementsAiring() const;
  // Each shown row that still names a row of its list with a non-empty
  // Caption is retired: its Caption becomes PlayedMarker and the row number
  // becomes NoRow. A shown row with an empty Caption keeps both.
  void RetireShownRows();
  // Only the announcement half of RetireShownRows.
  void RetireShownAnnouncementRow();

  PlaybackState state_;
  PlayList& tracks_;
  PlayList& announcements_;
  MediaEngine& engine_;
  const ScheduleSettings& settings_;
  NowPlayingWriter& nowPlaying_;
  RandomSource random_;
  std::int32_t interruptTicks_;

  // The failures since the last Play.
  StartFailures failures_;
  PlayLogSink* log_ = nullptr;
  GainSource gain_;
  const SpotSchedules* schedules_ = nullptr;
  LocalClock clock_;
  double GainOf(StartKind kind, const std::string& path) const {
    return gain_ ? gain_(kind == StartKind::Announcement || kind == StartKind::OutOfTurn, path) : 1.0;
  }
  // The item the engine was last told to play; list None once it has been
  // left.
  PlayEvent sounding_;
  // Where it began to play, and whether it plays into no output.
  std::int32_t soundingFrom_ = 0;
  bool soundingSilent_ = false;
  enum class Phase { Idle, Starting, Playing };
  Phase phase_ = Phase::Idle;
  StartUnderWay start_;
  StartUnderWay queued_;       // handed to the engine for the hand-over; item 0: none
  StartUnderWay queuedAfter_;  // handed to the engine behind queued_; item 0: none
  PlayItemId lastItem_ = 0;
  // An item has started since Play, and neither Stop nor a failure has
  // closed it since: the jump has something to stop.
  bool fileOpen_ = false;
  // Ticks left before the next pass after one in which no track opened, and
  // whether that has been said since a track last played.
  std::int32_t retryTicks_ = 0;
  bool toldNoTrack_ = false;
  // Without saved settings: the engine plays the track of ResumePath, started
  // or resumed since the last Play, so an interruption has something to
  // interrupt and the break something to resume.
  bool trackOpen_ = false;
  // Without saved settings: the break has started its M announcements (M read
  // after each announcement start), or every announcement failed in a row; it
  // resumes the track at its next tick.
  bool breakOver_ = false;
  // The spots asked for out of turn, oldest first, and the track that one of
  // them interrupted, with its text and where it stopped.
  struct InterruptedTrack {
    std::string path;
    std::string text;
    std::uint16_t row = NoRow;
    std::int32_t position = 0;
  };
  std::deque<StartUnderWay> outOfTurn_;
  std::optional<InterruptedTrack> interrupted_;
};
