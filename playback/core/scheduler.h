// The playback scheduler: turns the two lists into a programme of tracks and
// announcement breaks. It never waits for the device: every tick asks whether
// the device still plays and, when it does not, starts the next item.
//
// Two ways of breaking the programme, chosen at every tick by the settings'
// ConfigLoaded:
// - with saved settings, a break of M announcements follows every N tracks and
//   waits for the track to end;
// - without them, a break interrupts the playing track after `interruptTicks`
//   ticks of play, plays M announcements and then resumes the track where it
//   stopped.
//
// Failures: a device failure ends the tick at the failing step and propagates
// as MediaError; what the tick did before stays done. A row whose file cannot
// be opened is passed over: it does not count towards N or M, and the next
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
// scheduler; a Stop or a jump names the item that was sounding.
//
// The play state of the run (the flags, the counters, the row numbers into
// the two lists, what a break interrupted) is the scheduler's own: it alone
// writes it, the windows and the tests read it through the accessors below.
// It reads the lists, the settings and the device, and writes the rows'
// Captions and, through NowPlayingWriter, the now-playing text.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <string>

#include "display/core/now_playing_writer.h"
#include "playback/core/media_device.h"
#include "playback/core/play_event.h"
#include "playback/core/play_list.h"
#include "playback/core/schedule_settings.h"
#include "playback/core/start_failures.h"

class Scheduler {
 public:
  // Returns a uniform whole number from 0 to n - 1 (n >= 1).
  using RandomSource = std::function<std::uint32_t(std::uint32_t n)>;

  // `nowPlaying` takes the tag record and the text of every start.
  Scheduler(PlayList& tracks, PlayList& announcements, MediaDevice& device, const ScheduleSettings& settings,
            NowPlayingWriter& nowPlaying, RandomSource random, std::int32_t interruptTicks);

  // Where the events of the programme go; none when null (the default). The
  // sink must outlive the scheduler or be taken away first.
  void SetLogSink(PlayLogSink* sink) { log_ = sink; }

  // Play: resets the play state and arms the scheduler; opens nothing itself.
  // Returns false (and changes nothing) when the track list is empty; on true
  // the caller disables Play and enables Stop.
  bool Play();
  // Stop: stops and closes the device, ignoring its failures; never throws.
  // Returns false when playback was not running; on true the caller enables
  // Play and disables Stop.
  bool Stop();
  // The double-click jump to `itemIndex` (-1: no row selected, which does
  // nothing, as does a row number past the end). Throws MediaError when the
  // device has no file open; the jump still takes effect at the next tick.
  void Jump(int itemIndex);
  // One tick of Timer1. Throws MediaError when a device operation fails, and
  // NoTrackPlayableError when, instead of beginning the next pass or cycle
  // after one in which no track opened, it has stopped playback as Stop does
  // (the caller then enables Play and disables Stop); at most once per tick.
  void Tick();
  // The tick for an item that has just ended, run as soon as the device says
  // so, so the next item starts without waiting for Timer1. It is Tick()
  // except that it is not a second of play: it never adds to TicksPlaying,
  // and so, without saved settings, it starts the next item but leaves the
  // interruption to the periodic tick. While something plays, or while
  // stopped, it does nothing. Throws as Tick().
  void OnItemEnded();
  // Rows have been taken out of `list`, the track or the announcement list:
  // its next row becomes 0 and its shown row NoRow when they are not below
  // the new count. They are never shifted for rows taken out before them.
  void RowsRemoved(const PlayList& list);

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
  // The tick's first step: the next item when the device has stopped.
  void StartNextWithoutSettings();
  void StartTrackWithoutSettings();
  void InterruptTrack();
  void BreakTick();
  void ResumeTrack();

  // Shared by both modes.
  // N and M read now, within 1..999.
  std::int32_t TracksBetweenBreaks() const;
  std::int32_t AnnouncementsPerBreak() const;
  // The first steps of a track start: ReadTagTrailer and BuildNowPlayingText
  // for row NextTrack, then the marker rule of a new pass (list order, row 0)
  // or a new random cycle. Returns the row's path. When the pass or cycle
  // that this start would end opened no track, playback stops instead (as
  // Stop) and NoTrackPlayableError is thrown.
  std::string BeginTrackStart();
  // Device Close, FileName = path, Open. Returns false when the Open failed;
  // `failure` then holds the device's error if this path was not reported
  // since the last Play, and is left empty for a repeat, which passes silently;
  // `errorText` holds the device's text every time.
  bool OpenFile(const std::string& path, std::exception_ptr& failure, std::string& errorText);
  // Device Close, FileName, Open for row NextTrack, with the pass's
  // bookkeeping. A row that fails counts as played in this pass or cycle, so
  // the random draw does not come back to it, and NextTrack moves on.
  bool OpenTrack(const std::string& path, std::exception_ptr& failure);
  // A track of row `row` has been told to play, or has failed to open.
  void RecordTrack(PlayEventResult result, const std::string& path, std::uint16_t row,
                   std::string errorText = {});
  // An announcement of row NextAnnouncement, likewise.
  void RecordAnnouncement(PlayEventResult result, const std::string& path, std::string errorText = {});
  // Hands `event` to the sink; a Played event is remembered as what sounds.
  void Record(PlayEvent event);
  // Stop and the jump name what was sounding.
  void RecordEnd(PlayEventResult result);
  // TracksSinceBreak += 1 and, with N read now, the break when it is due.
  void CountTrack();
  // StartAnnouncement's device steps and markers for row NextAnnouncement:
  // Open, Rewind, the duration, the retiring of the shown rows, the shown row,
  // Play. An interrupting break keeps the track's shown row, which still
  // shows the duration of the track it will resume, so it retires only the
  // announcement's. Returns false when the Open failed (`failure` as in
  // OpenFile).
  enum class Retire { BothShownRows, AnnouncementRowOnly };
  bool PlayAnnouncementRow(const std::string& path, Retire retire, std::exception_ptr& failure);
  // NextAnnouncement + 1, back to 0 past the last row.
  void AdvanceAnnouncement();
  // Each shown row that still names a row of its list with a non-empty
  // Caption is retired: its Caption becomes PlayedMarker and the row number
  // becomes NoRow. A shown row with an empty Caption keeps both.
  void RetireShownRows();
  // Only the announcement half of RetireShownRows.
  void RetireShownAnnouncementRow();

  PlaybackState state_;
  PlayList& tracks_;
  PlayList& announcements_;
  MediaDevice& device_;
  const ScheduleSettings& settings_;
  NowPlayingWriter& nowPlaying_;
  RandomSource random_;
  std::int32_t interruptTicks_;

  // The failures since the last Play.
  StartFailures failures_;
  PlayLogSink* log_ = nullptr;
  // The item the device was last told to play; list None once the device has
  // been closed on it.
  PlayEvent sounding_;
  // Without saved settings: the device holds the track of ResumePath, started
  // or resumed since the last Play, so an interruption has something to
  // interrupt and the break something to resume.
  bool trackOpen_ = false;
  // Without saved settings: the break has started its M announcements (M read
  // after each announcement start), or every announcement failed in a row; it
  // resumes the track at its next tick.
  bool breakOver_ = false;
};
