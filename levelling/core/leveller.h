// Loudness levelling: every file of the two lists is measured once (EBU R128
// integrated loudness and true peak) on a worker thread of low priority, and
// each start is given the gain that brings its file to the programme's
// loudness.
//
// A file is measured when its row enters a list (a load, an addition), and
// again when a start finds that its size or modification time changed since.
// The measurements are kept in niveles.dat in the start folder
// (levelling/core/loudness_cache.h), read once by the worker and written
// by it a little after new measurements come in, so that a restart measures
// nothing again.
//
// Nothing of it waits on a file on the caller's thread. On the worker, the
// look at a file's size and time is bounded (BoundedCall), and a
// measurement that makes no progress for StallAfter (its share stopped
// answering) is left to its thread: in both cases the file's file system is
// marked as not answering (HungShares), its files are left for later, and
// one of them is tried once per retry interval, never while MaxStuck threads
// are left in calls that never returned.
//
// A file that could not be measured keeps its gain unchanged and is noted
// once on the note handler (stderr in the program).
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "levelling/core/level_gain.h"
#include "library/core/level_settings_file.h"
#include "lists/core/play_list.h"
#include "system/core/bounded_call.h"

// What a measurement of one file gave.
struct MeterOutcome {
  std::optional<LoudnessMeasurement> measured;  // none: it could not be measured
  std::string error;                            // why not (UTF-8)
};

class Leveller {
 public:
  // Measures the file at `path`, adding to `progress` as it goes (a stalled
  // count is a stalled read). Runs on a thread that may be left behind.
  using Meter = std::function<MeterOutcome(const std::string& path, std::atomic<std::uint64_t>& progress)>;

  struct Options {
    std::chrono::milliseconds statDeadline{5000};
    std::chrono::milliseconds stallAfter{5000};
    std::chrono::milliseconds retryShareEvery{std::chrono::seconds(60)};
    // New measurements are written to the cache this long after the first
    // one not yet written, or when the queue runs dry.
    std::chrono::milliseconds saveAfter{std::chrono::seconds(10)};
    int maxStuck = 4;
    // Threads left stuck elsewhere (the media engine's), counted towards MaxStuck.
    std::function<int()> stuckElsewhere;
    // Where the leveller counts its own stuck threads, for others to see;
    // one of its own when null.
    std::shared_ptr<LeftBehind> stuck;
    // The mount points; the process's mount table when empty.
    std::function<std::vector<std::string>()> mountPoints;
    // Where a file that could not be measured is noted; stderr when empty.
    std::function<void(const std::string& text)> note;
    // Whether the worker lowers its own priority (and that of the threads it makes).
    bool lowPriority = true;
    // Whether it measures from the start, before SetMeasuring says so.
    bool measuring = true;
  };

  // Watches both lists (which must outlive it) and measures the rows they
  // get; the cache lives in `cacheFolder` (none when empty).
  Leveller(PlayList& tracks, PlayList& announcements, std::string cacheFolder, Meter meter, Options options);
  Leveller(PlayList& tracks, PlayList& announcements, std::string cacheFolder, Meter meter);
  // Writes what was measured and not yet written, waiting for that 1 s at
  // most; a worker held up by a file is left behind.
  ~Leveller();
  Leveller(const Leveller&) = delete;
  Leveller& operator=(const Leveller&) = delete;

  // The factor of the amplitude for a start of `path` from the track list or
  // (`announcement`) the announcement list: 1 with levelling off; the file's
  // own gain once measured; else the gain of its list's median measured
  // file; else 1; never above DbToFactor(MaxGainDb). Never waits on a file;
  // also asks for the file to be looked at again (a start comes before its
  // file is played).
  double Gain(bool announcement, const std::string& path, const LevelSettings& settings);
  // The gain in dB, as Gain gives it, without asking for a look.
  double GainDb(bool announcement, const std::string& path, const LevelSettings& settings);

  // Looks at the file's size and time again, before anything queued.
  void Recheck(const std::string& path);
  // With levelling off nothing is measured (nor read): the rows that come in
  // meanwhile wait, and are measured once it is on again.
  void SetMeasuring(bool on);
  // Calls `done` once niveles.dat has been read and every file of the rows
  // handed over so far that has a record there has been looked at (its
  // record taken, or found out of date): from then on a start of those
  // files gets their kept gains. The files with a record are looked at
  // before anything is measured. Called at once, on the caller's thread,
  // when that is already so or levelling is off; otherwise on the worker's
  // thread with the leveller's lock held, so `done` must only hand over
  // (post to another thread). Not called once the leveller is gone, and
  // never at all while a look or the cache's read hangs on a share: a
  // caller that waits for it bounds its wait.
  void WhenCacheRead(std::function<void()> done);
  // The measurement in force for `path`.
  std::optional<LoudnessMeasurement> MeasurementOf(const std::string& path) const;
  // How many files have been measured (decoded) since the start.
  std::uint64_t Measured() const;
  // Waits until nothing is queued or being measured (files left for later
  // aside) and the cache is written, at most `bound`; for tests and
  // benchmarks.
  bool WaitUntilIdle(std::chrono::milliseconds bound);
  // Threads left in calls that never returned (looks and measurements).
  int StuckThreads() const;

  struct Shared;

 private:
  class ListWatch;
  std::shared_ptr<Shared> shared_;
  std::unique_ptr<ListWatch> tracksWatch_, announcementsWatch_;
  PlayList& tracks_;
  PlayList& announcements_;
  // The measured files of each list (tracks, announcements), for its median,
  // and the versions of the measurements and of the list they were taken at.
  struct ListFiles {
    std::uint64_t measurements = ~std::uint64_t{0};
    std::uint64_t rows = ~std::uint64_t{0};
    std::vector<LoudnessMeasurement> files;
  };
  ListFiles lists_[2];
};
