#include "levelling/core/leveller.h"

#include <malloc.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <mutex>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "levelling/core/loudness_cache.h"
#include "library/core/safe_replace.h"
#include "system/core/bounded_call.h"
#include "system/core/hung_shares.h"
#include "system/core/mount_table.h"
#include "text/core/windows1252.h"

namespace {

using Clock = std::chrono::steady_clock;

// What is known of one file.
struct Known {
  FileStamp stamp;
  std::optional<LoudnessMeasurement> measured;  // none: it could not be measured
};

std::string NoMeasureText(const std::string& path, const std::string& why) {
  return "tandemia: no se ha podido medir el volumen de \"" + PathToUtf8(path) + "\"" +
         (why.empty() ? std::string() : ": " + why);
}

}  // namespace

struct Leveller::Shared {
  std::string folder;
  Meter meter;
  Options options;

  mutable std::mutex mutex;
  std::condition_variable wake;
  // The rows that entered the lists, a batch each, and the files a start
  // asked to look at again, not yet taken by the worker: the window's thread
  // only hands them over, the worker queues them.
  // A list's rows come as one block of bytes and where each path ends, so
  // that the window's thread makes two allocations for a full list instead
  // of one a row, and this worker, which frees them, never contends with it
  // for the allocator.
  struct PathBlock {
    std::string bytes;
    std::vector<std::size_t> ends;
  };
  std::vector<PathBlock> incoming;
  std::vector<std::string> urgent;
  std::int64_t asks = 0;  // how many hand-overs there have been
  // The hand-overs whose files with a kept record have all been looked at
  // (-1: niveles.dat not read yet), and who waits for the next ones.
  std::int64_t lookedAt = -1;
  std::vector<std::function<void()>> cacheWaiters;
  bool queueEmpty = true;  // the worker's queues, as it last said
  // Written by the worker alone (under the lock), read by anyone under it.
  std::unordered_map<std::string, Known> known;
  std::uint64_t version = 0;  // goes up with every change of `known`
  std::uint64_t measuredCount = 0;
  bool busy = false;     // the worker is at a file
  bool unsaved = false;  // measurements not yet written
  bool saving = false;   // the cache is being written
  bool ending = false;
  bool finished = false;
  bool measuring = true;
  std::shared_ptr<LeftBehind> stuck = std::make_shared<LeftBehind>();

  void Ask(std::vector<std::string> paths, bool first) {
    if (paths.empty()) return;
    if (!first) {
      PathBlock block;
      for (const std::string& path : paths) Add(block, path);
      Ask(std::move(block));
      return;
    }
    std::lock_guard lock(mutex);
    urgent.insert(urgent.end(), std::make_move_iterator(paths.begin()), std::make_move_iterator(paths.end()));
    ++asks;
    wake.notify_all();
  }
  static void Add(PathBlock& block, const std::string& path) {
    block.bytes += path;
    block.ends.push_back(block.bytes.size());
  }
  void Ask(PathBlock block) {
    if (block.ends.empty()) return;
    std::lock_guard lock(mutex);
    incoming.push_back(std::move(block));
    ++asks;
    wake.notify_all();
  }
  bool Asked() const { return !incoming.empty() || !urgent.empty(); }
  // Called with the lock held: the waiters are told, and let go of.
  void CallCacheWaiters() {
    std::vector<std::function<void()>> waiters;
    waiters.swap(cacheWaiters);
    for (std::function<void()>& done : waiters) done();
  }
  // The worker has looked at every file handed over with a kept record
  // (called with the lock held).
  void CacheLookedAt() {
    lookedAt = asks;
    CallCacheWaiters();
  }

  void Note(const std::string& text) const {
    if (options.note)
      options.note(text);
    else
      std::fprintf(stderr, "%s\n", text.c_str());
  }

  int Stuck() const { return stuck->Count() + (options.stuckElsewhere ? options.stuckElsewhere() : 0); }

  static void Run(const std::shared_ptr<Shared>& self);
};

namespace {

// The worker's own state.
class Worker {
 public:
  explicit Worker(std::shared_ptr<Leveller::Shared> self)
      : self_(std::move(self)),
        shared_(*self_),
        hung_(shared_.options.retryShareEvery) {}

  void Loop();

 private:
  std::string FileSystem(const std::string& path) {
    const auto points = shared_.options.mountPoints ? shared_.options.mountPoints() : Mounts().points;
    const std::string point = MountPointOf(path, points);
    return point.empty() ? std::string("/") : point;
  }
  // The mount table, read again when it is older than a second: a full
  // list's files are looked at one after another, and reading it twice for
  // each held the worker (and the system's mount lock) for seconds.
  struct MountTable {
    std::vector<std::string> points, remote;
    Clock::time_point read{};
  };
  const MountTable& Mounts() {
    const auto now = Clock::now();
    if (mounts_.read == Clock::time_point{} || now - mounts_.read >= std::chrono::seconds(1)) {
      const std::string table = ReadMountTable();
      mounts_ = {MountPoints(table), RemoteMountPoints(table), now};
    }
    return mounts_;
  }
  // Looks at the file and takes its kept record or measures it; a file
  // looked at only (`measure` false) that needs a measurement is queued for
  // it instead.
  void Take(const std::string& path, bool measure);
  // A measurement, on a thread of its own; none when it stalled or the
  // worker is ending (the thread is then left behind).
  std::optional<MeterOutcome> Measure(const std::string& path);
  void LeaveForLater(const std::string& path) { later_.push_back(path); }
  void Save();
  // Queues what was handed over; called with the lock held, which it lets go
  // of meanwhile.
  void TakeIncoming(std::unique_lock<std::mutex>& lock);
  void Queue(std::string path, bool first);
  bool QueuesEmpty() const { return queue_.empty() && lookQueue_.empty(); }

  std::shared_ptr<Leveller::Shared> self_;
  Leveller::Shared& shared_;
  HungShares hung_;
  // The records of the cache as read, kept until their file is looked at.
  std::unordered_map<std::string, LoudnessRecord> cached_;
  std::vector<std::string> later_;  // files on shares that did not answer
  // The files with a kept record, looked at before anything is measured so
  // that a start soon after the program's gets their gains, and the others.
  // The queues hold the one copy of each path; `queued_` names the paths of
  // both (a deque's elements stay where they are while others come and go).
  std::deque<std::string> lookQueue_;
  std::deque<std::string> queue_;
  std::unordered_set<std::string_view> queued_;
  // The files of the lists, as they entered them this run: what the cache
  // keeps. Only their hashes, which is all the save needs to pick the records
  // (two full lists would otherwise hold a third copy of every path); a
  // record whose path shares a hash with one of them is kept too, which
  // costs the cache a line and nothing else.
  // They are kept in a vector, 8 bytes each, sorted and made unique when it
  // has doubled since the last time and at each save.
  static std::uint64_t PathKey(std::string_view path) { return std::hash<std::string_view>()(path); }
  void Asked(std::string_view path) {
    asked_.push_back(PathKey(path));
    if (asked_.size() >= 2 * askedSorted_ + 4096) SortAsked();
  }
  void SortAsked() {
    std::sort(asked_.begin(), asked_.end());
    asked_.erase(std::unique(asked_.begin(), asked_.end()), asked_.end());
    askedSorted_ = asked_.size();
  }
  bool WasAsked(std::string_view path) const {
    return std::binary_search(asked_.begin(), asked_.end(), PathKey(path));
  }
  std::vector<std::uint64_t> asked_;
  std::size_t askedSorted_ = 0;
  MountTable mounts_;
  // Paths taken since the memory was last given back, and how many make it
  // worth giving back once the queues are empty.
  std::size_t takenSinceTrim_ = 0;
  static constexpr std::size_t TrimAfter = 4096;
  Clock::time_point nextRetry_{};
  Clock::time_point saveDue_ = Clock::time_point::max();
};

void Worker::Loop() {
  if (shared_.options.lowPriority) {
    // The measuring thread and the threads it makes (inherited) yield to
    // everything else of the machine, playback and the window included.
    ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), 19);
  }
  if (!shared_.folder.empty())
    for (LoudnessRecord& record : ReadLoudnessCache(shared_.folder)) cached_[record.path] = std::move(record);
  std::unique_lock lock(shared_.mutex);
  for (;;) {
    if (shared_.ending) break;
    if (!shared_.measuring) {
      shared_.wake.wait(lock, [&] { return shared_.ending || shared_.measuring; });
      continue;
    }
    if (shared_.Asked()) {
      TakeIncoming(lock);
      continue;
    }
    if (lookQueue_.empty()) shared_.CacheLookedAt();
    if (QueuesEmpty()) {
      if (takenSinceTrim_ >= TrimAfter) {
        // The copies of a long list handed over have all been looked at and
        // freed; the C library keeps such memory for the process unless asked
        // to give it back (about 100 bytes a row of a full list).
        takenSinceTrim_ = 0;
        lock.unlock();
        malloc_trim(0);
        lock.lock();
        continue;
      }
      const auto now = Clock::now();
      if (shared_.unsaved && (now >= saveDue_ || later_.empty())) {
        lock.unlock();
        Save();
        lock.lock();
        continue;
      }
      if (!later_.empty() && now >= nextRetry_) {
        // A try of the shares that did not answer: HungShares lets one
        // file of each through.
        nextRetry_ = now + shared_.options.retryShareEvery;
        for (std::string& path : later_) Queue(std::move(path), false);
        later_.clear();
        shared_.queueEmpty = QueuesEmpty();
        continue;
      }
      auto until = later_.empty() ? Clock::time_point::max() : nextRetry_;
      if (shared_.unsaved) until = std::min(until, saveDue_);
      const auto woken = [&] { return shared_.ending || shared_.Asked() || !shared_.measuring; };
      if (until == Clock::time_point::max())
        shared_.wake.wait(lock, woken);
      else
        shared_.wake.wait_until(lock, until, woken);
      continue;
    }
    const bool lookOnly = !lookQueue_.empty();
    std::deque<std::string>& from = lookOnly ? lookQueue_ : queue_;
    queued_.erase(std::string_view(from.front()));
    std::string path = std::move(from.front());
    from.pop_front();
    shared_.queueEmpty = QueuesEmpty();
    shared_.busy = true;
    lock.unlock();
    Take(path, !lookOnly);
    ++takenSinceTrim_;
    lock.lock();
    shared_.queueEmpty = QueuesEmpty();
    shared_.busy = false;
    shared_.wake.notify_all();
    if (shared_.unsaved && saveDue_ == Clock::time_point::max())
      saveDue_ = Clock::now() + shared_.options.saveAfter;
    if (shared_.unsaved && Clock::now() >= saveDue_) {
      lock.unlock();
      Save();
      lock.lock();
    }
  }
  const bool unsaved = shared_.unsaved;
  lock.unlock();
  if (unsaved) Save();
  lock.lock();
  shared_.finished = true;
  shared_.wake.notify_all();
}

void Worker::Queue(std::string path, bool first) {
  if (path.empty()) return;
  Asked(path);
  if (queued_.count(std::string_view(path)) != 0) return;
  std::deque<std::string>& into = cached_.count(path) != 0 ? lookQueue_ : queue_;
  if (first)
    into.push_front(std::move(path));
  else
    into.push_back(std::move(path));
  queued_.insert(std::string_view(first ? into.front() : into.back()));
}

void Worker::TakeIncoming(std::unique_lock<std::mutex>& lock) {
  std::vector<Leveller::Shared::PathBlock> incoming;
  incoming.swap(shared_.incoming);
  std::vector<std::string> urgent;
  urgent.swap(shared_.urgent);
  shared_.busy = true;
  lock.unlock();
  for (const Leveller::Shared::PathBlock& block : incoming)
    for (std::size_t i = 0, from = 0; i < block.ends.size(); from = block.ends[i++])
      Queue(block.bytes.substr(from, block.ends[i] - from), false);
  for (std::string& path : urgent) Queue(std::move(path), true);
  lock.lock();
  shared_.busy = false;
  shared_.queueEmpty = QueuesEmpty();
}

void Worker::Take(const std::string& path, bool measure) {
  const std::string fileSystem = FileSystem(path);
  // A network or FUSE share none of whose files has answered yet is left
  // for later too while the cap is reached: its first look may hang.
  const std::vector<std::string>& remote = Mounts().remote;
  const bool mayHang = std::find(remote.begin(), remote.end(), fileSystem) != remote.end();
  if (!hung_.MayTry(fileSystem, Clock::now(), shared_.Stuck() < shared_.options.maxStuck, mayHang)) {
    LeaveForLater(path);
    return;
  }
  // The file's size and time, read on a thread that may be left to a read
  // that never returns.
  struct Look {
    bool found = false;
    bool regular = false;
    FileStamp stamp;
  };
  auto look = std::make_shared<Look>();
  const bool answered = BoundedCall::Run(
      shared_.stuck,
      [look, path] {
        struct stat info {};
        if (::stat(path.c_str(), &info) != 0) return;
        look->found = true;
        look->regular = S_ISREG(info.st_mode);
        look->stamp.size = static_cast<std::uint64_t>(info.st_size);
        look->stamp.modifiedNanoseconds =
            static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
      },
      Clock::now() + shared_.options.statDeadline);
  if (!answered) {
    hung_.MarkHung(fileSystem, Clock::now());
    LeaveForLater(path);
    return;
  }
  hung_.MarkAnswered(fileSystem);
  // A missing file is greyed by its list; it is looked at again when it
  // starts, and measured once it is there.
  if (!look->found || !look->regular) return;
  {
    // `known` is written by this thread alone: read without the lock.
    const auto known = shared_.known.find(path);
    if (known != shared_.known.end() && known->second.stamp == look->stamp) return;
  }
  const auto cached = cached_.find(path);
  if (cached != cached_.end()) {
    const LoudnessRecord record = std::move(cached->second);
    cached_.erase(cached);
    if (record.stamp == look->stamp) {
      std::lock_guard lock(shared_.mutex);
      shared_.known[path] = Known{record.stamp, record.measured};
      ++shared_.version;
      return;
    }
  }
  if (!measure) {
    Queue(path, true);
    return;
  }
  std::optional<MeterOutcome> outcome = Measure(path);
  if (!outcome) {
    LeaveForLater(path);
    return;
  }
  if (outcome->measured && !PlausibleMeasurement(*outcome->measured)) {
    // Numbers no file can give: the file plays as it is.
    outcome->measured.reset();
    outcome->error = "la medición da valores imposibles";
  }
  if (!outcome->measured) shared_.Note(NoMeasureText(path, outcome->error));
  std::lock_guard lock(shared_.mutex);
  shared_.known[path] = Known{look->stamp, outcome->measured};
  ++shared_.version;
  ++shared_.measuredCount;
  if (outcome->measured) shared_.unsaved = true;
}

std::optional<MeterOutcome> Worker::Measure(const std::string& path) {
  struct Job {
    std::atomic<std::uint64_t> progress{0};
    MeterOutcome outcome;  // seen once the call has returned
  };
  auto job = std::make_shared<Job>();
  std::shared_ptr<Leveller::Shared> shared = self_;
  // Its deadline moves with its progress: it is given up below when that stops.
  BoundedCall call(
      shared_.stuck, BoundedCall::NoDeadline,
      [job, shared, path] {
        MeterOutcome outcome;
        try {
          outcome = shared->meter(path, job->progress);
        } catch (const std::exception& e) {
          outcome.measured.reset();
          outcome.error = e.what();
        }
        job->outcome = std::move(outcome);
      },
      [shared] {
        std::lock_guard lock(shared->mutex);
        shared->wake.notify_all();
      });
  if (!call.Started()) return MeterOutcome{std::nullopt, "no hay hilos disponibles"};
  std::uint64_t seen = 0;
  auto lastMove = Clock::now();
  std::unique_lock lock(shared_.mutex);
  for (;;) {
    shared_.wake.wait_for(lock, std::chrono::milliseconds(100),
                          [&] { return shared_.ending || call.Returned(); });
    if (call.Returned()) return std::move(job->outcome);
    const auto now = Clock::now();
    const std::uint64_t progress = job->progress.load();
    if (progress != seen) {
      seen = progress;
      lastMove = now;
    }
    if (shared_.ending || now - lastMove >= shared_.options.stallAfter) break;
  }
  // Its read never returned, or the program ends: the thread is left to it
  // and counted as stuck until it comes back.
  const bool ending = shared_.ending;
  lock.unlock();
  call.GiveUp();
  if (!ending) hung_.MarkHung(FileSystem(path), Clock::now());
  return std::nullopt;
}

void Worker::Save() {
  {
    std::lock_guard lock(shared_.mutex);
    shared_.unsaved = false;
    shared_.saving = true;
  }
  saveDue_ = Clock::time_point::max();
  // `known` is written by this thread alone: read without the lock, which
  // the window's starts take.
  std::vector<LoudnessRecord> records;
  SortAsked();
  records.reserve(shared_.known.size() + cached_.size());
  for (const auto& [path, known] : shared_.known)
    if (known.measured && WasAsked(path)) records.push_back({path, known.stamp, *known.measured});
  for (const auto& [path, cached] : cached_)  // not looked at yet (a share left for later)
    if (WasAsked(path)) {
      const auto known = shared_.known.find(path);
      if (known == shared_.known.end() || !known->second.measured) records.push_back(cached);
    }
  if (!shared_.folder.empty()) {
    try {
      WriteLoudnessCache(shared_.folder, records);
    } catch (const std::exception& e) {
      shared_.Note(std::string("tandemia: no se han podido guardar las mediciones de volumen: ") + e.what());
    }
  }
  std::lock_guard lock(shared_.mutex);
  shared_.saving = false;
  shared_.wake.notify_all();
}

}  // namespace

void Leveller::Shared::Run(const std::shared_ptr<Shared>& self) {
  Worker worker(self);
  worker.Loop();
}

// Hands the rows a list gets to the worker.
class Leveller::ListWatch : public PlayListListener {
 public:
  ListWatch(PlayList& list, std::shared_ptr<Shared> shared) : list_(list), shared_(std::move(shared)) {
    list_.AddListener(this);
  }
  ~ListWatch() override { list_.RemoveListener(this); }

  std::uint64_t Version() const { return version_; }

 private:
  void RowsAboutToBeAppended(std::size_t first, std::size_t count) override {
    first_ = first;
    count_ = count;
  }
  void RowsAppended() override {
    ++version_;
    Shared::PathBlock block;
    std::size_t bytes = 0;
    const std::size_t end = std::min(first_ + count_, list_.RowCount());
    for (std::size_t i = first_; i < end; ++i) bytes += list_.Row(i).SubItems[0].size();
    block.bytes.reserve(bytes);
    block.ends.reserve(end - std::min(first_, end));
    for (std::size_t i = first_; i < end; ++i) Shared::Add(block, list_.Row(i).SubItems[0]);
    shared_->Ask(std::move(block));
  }
  void CaptionsChanged(std::size_t, std::size_t) override {}
  void AboutToReset() override {}
  void Reset() override { ++version_; }

  PlayList& list_;
  std::shared_ptr<Shared> shared_;
  std::size_t first_ = 0, count_ = 0;
  std::uint64_t version_ = 0;
};

Leveller::Leveller(PlayList& tracks, PlayList& announcements, std::string cacheFolder, Meter meter)
    : Leveller(tracks, announcements, std::move(cacheFolder), std::move(meter), Options{}) {}

Leveller::Leveller(PlayList& tracks, PlayList& announcements, std::string cacheFolder, Meter meter,
                   Options options)
    : shared_(std::make_shared<Shared>()),
      tracks_(tracks),
      announcements_(announcements) {
  shared_->folder = std::move(cacheFolder);
  shared_->meter = std::move(meter);
  shared_->options = std::move(options);
  if (shared_->options.stuck) shared_->stuck = shared_->options.stuck;
  shared_->measuring = shared_->options.measuring;
  std::shared_ptr<Shared> shared = shared_;
  // Not a BoundedCall: the worker itself, which lives as long as the leveller; its reads are bounded inside.
  std::thread([shared] { Shared::Run(shared); }).detach();
  tracksWatch_ = std::make_unique<ListWatch>(tracks, shared_);
  announcementsWatch_ = std::make_unique<ListWatch>(announcements, shared_);
  // Rows already there when it was made have entered their lists too.
  for (PlayList* list : {&tracks, &announcements}) {
    std::vector<std::string> paths;
    for (const ListEntry& row : list->Rows()) paths.push_back(row.SubItems[0]);
    shared_->Ask(std::move(paths), false);
  }
}

Leveller::~Leveller() {
  tracksWatch_.reset();
  announcementsWatch_.reset();
  std::unique_lock lock(shared_->mutex);
  shared_->ending = true;
  shared_->cacheWaiters.clear();  // never told once the leveller is gone
  shared_->wake.notify_all();
  shared_->wake.wait_for(lock, std::chrono::seconds(1), [this] { return shared_->finished; });
}

double Leveller::GainDb(bool announcement, const std::string& path, const LevelSettings& settings) {
  if (!settings.On) return 0.0;
  const double target = TargetLoudness + (announcement ? settings.LiftDb : 0);
  ListFiles& list = lists_[announcement ? 1 : 0];
  const PlayList& rows = announcement ? announcements_ : tracks_;
  const std::uint64_t rowsVersion = (announcement ? announcementsWatch_ : tracksWatch_)->Version();
  std::lock_guard lock(shared_->mutex);
  const auto known = shared_->known.find(path);
  if (known != shared_->known.end()) {
    if (known->second.measured) return LevelGainDb(*known->second.measured, target);
    return 0.0;  // it could not be measured: left as it is
  }
  if (list.measurements != shared_->version || list.rows != rowsVersion) {
    list.measurements = shared_->version;
    list.rows = rowsVersion;
    list.files.clear();
    for (const ListEntry& row : rows.Rows()) {
      const auto found = shared_->known.find(row.SubItems[0]);
      if (found != shared_->known.end() && found->second.measured)
        list.files.push_back(*found->second.measured);
    }
  }
  std::vector<double> gains;
  gains.reserve(list.files.size());
  for (const LoudnessMeasurement& file : list.files) gains.push_back(LevelGainDb(file, target));
  return MedianGainDb(std::move(gains)).value_or(0.0);
}

double Leveller::Gain(bool announcement, const std::string& path, const LevelSettings& settings) {
  const double db = GainDb(announcement, path, settings);
  if (settings.On) Recheck(path);
  return DbToFactor(db);
}

void Leveller::Recheck(const std::string& path) { shared_->Ask({path}, true); }

void Leveller::SetMeasuring(bool on) {
  std::lock_guard lock(shared_->mutex);
  shared_->measuring = on;
  if (!on) shared_->CallCacheWaiters();  // nothing is read while it is off
  shared_->wake.notify_all();
}

void Leveller::WhenCacheRead(std::function<void()> done) {
  {
    std::lock_guard lock(shared_->mutex);
    if (shared_->measuring && shared_->lookedAt != shared_->asks) {
      shared_->cacheWaiters.push_back(std::move(done));
      return;
    }
  }
  done();
}

std::optional<LoudnessMeasurement> Leveller::MeasurementOf(const std::string& path) const {
  std::lock_guard lock(shared_->mutex);
  const auto known = shared_->known.find(path);
  if (known == shared_->known.end()) return std::nullopt;
  return known->second.measured;
}

std::uint64_t Leveller::Measured() const {
  std::lock_guard lock(shared_->mutex);
  return shared_->measuredCount;
}

bool Leveller::WaitUntilIdle(std::chrono::milliseconds bound) {
  std::unique_lock lock(shared_->mutex);
  return shared_->wake.wait_for(lock, bound, [this] {
    return ((!shared_->Asked() && shared_->queueEmpty) || !shared_->measuring) && !shared_->busy &&
           !shared_->unsaved && !shared_->saving;
  });
}

int Leveller::StuckThreads() const { return shared_->stuck->Count(); }
