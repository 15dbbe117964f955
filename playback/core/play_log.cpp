#include "playback/core/play_log.h"

#include <condition_variable>
#include <ctime>
#include <deque>
#include <mutex>
#include <set>
#include <utility>

#include "playback/core/play_log_file.h"
#include "text/core/file_path.h"
#include "text/core/windows1252.h"

namespace {

constexpr const char* FailurePrefix = "No se puede escribir el registro de emisiones: ";

struct Line {
  std::string folder;
  std::string name;
  std::string text;
};

}  // namespace

struct PlayLog::Shared {
  std::mutex mutex;
  std::condition_variable wake;     // the writer: a line is waiting, or the end
  std::condition_variable written;  // the waiters: the queue has been worked off
  std::deque<Line> waiting;
  std::string folder;
  FailureHandler onFailure;
  bool writing = false;
  std::chrono::steady_clock::time_point writeStarted;
  bool ending = false;
  bool reported = false;
  std::chrono::milliseconds stuckAfter = PlayLog::StuckAfter;
  // The files appended to in this run (by the writer thread only).
  std::set<std::string> touched;

  // With the lock held.
  void ReportOnce(const std::string& text) {
    if (reported) return;
    reported = true;
    if (onFailure) onFailure(FailurePrefix + text);
  }

  static void Run(const std::shared_ptr<Shared>& self) {
    std::unique_lock lock(self->mutex);
    for (;;) {
      self->wake.wait(lock, [&] { return self->ending || !self->waiting.empty(); });
      if (self->waiting.empty()) return;  // ending, and nothing left to write
      Line line = std::move(self->waiting.front());
      self->waiting.pop_front();
      self->writing = true;
      self->writeStarted = std::chrono::steady_clock::now();
      lock.unlock();
      std::string failure;
      try {
        const std::string key = JoinPath(line.folder, line.name);
        const bool first = self->touched.count(key) == 0;
        failure = AppendPlayLogLine(line.folder, line.name, line.text, first);
        if (failure.empty() && first) self->touched.insert(key);
      } catch (const std::exception& e) {
        failure = e.what();
      }
      lock.lock();
      self->writing = false;
      if (!failure.empty()) self->ReportOnce(failure);
      if (self->waiting.empty()) self->written.notify_all();
    }
  }
};

PlayLog::PlayLog(Clock clock) : clock_(std::move(clock)), shared_(std::make_shared<Shared>()) {}

PlayLog::~PlayLog() {
  bool inWrite = false;
  {
    std::unique_lock lock(shared_->mutex);
    shared_->ending = true;
    shared_->wake.notify_all();
    shared_->written.wait_for(lock, FinalWait, [&] { return shared_->waiting.empty() && !shared_->writing; });
    // Whatever the writer still does, it reports to nobody from now on.
    shared_->onFailure = nullptr;
    shared_->waiting.clear();
    // Read with the lock held: the writer sets it back when its write returns.
    // With nothing left waiting, one that is not in a write now never starts one.
    inWrite = shared_->writing;
  }
  if (!writer_.joinable()) return;
  // A writer held in a hung folder is left to the system; it holds only what
  // it shares with this log, never the log itself.
  if (inWrite)
    writer_.detach();
  else
    writer_.join();
}

void PlayLog::SetFolder(std::string folder) {
  std::lock_guard lock(shared_->mutex);
  shared_->folder = std::move(folder);
}

void PlayLog::SetStuckAfter(std::chrono::milliseconds wait) {
  std::lock_guard lock(shared_->mutex);
  shared_->stuckAfter = wait;
}

void PlayLog::SetFailureHandler(FailureHandler handler) {
  std::lock_guard lock(shared_->mutex);
  shared_->onFailure = std::move(handler);
}

void PlayLog::Record(const PlayEvent& event) noexcept {
  if (watcher_) watcher_->Record(event);
  try {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(clock_());
    std::tm local{};
    localtime_r(&seconds, &local);
    Line line{std::string(), PlayLogFileName(local), PlayLogLine(local, event)};
    std::lock_guard lock(shared_->mutex);
    if (shared_->writing && std::chrono::steady_clock::now() - shared_->writeStarted > shared_->stuckAfter)
      shared_->ReportOnce(PathToUtf8(JoinPath(shared_->folder, line.name)) + ": la carpeta no responde");
    if (shared_->waiting.size() >= MaxWaitingLines) return;
    line.folder = shared_->folder;
    shared_->waiting.push_back(std::move(line));
    if (!writer_.joinable()) {
      std::shared_ptr<Shared> shared = shared_;
      // Not a BoundedCall: one writer for the log's queue, told stuck past stuckAfter; it holds one thread
      // however long.
      writer_ = std::thread([shared] { Shared::Run(shared); });
    }
    shared_->wake.notify_one();
  } catch (...) {
    // No memory or no thread: the line is lost, the programme goes on.
  }
}

bool PlayLog::WaitUntilWritten(std::chrono::milliseconds bound) {
  std::unique_lock lock(shared_->mutex);
  return shared_->written.wait_for(lock, bound,
                                   [&] { return shared_->waiting.empty() && !shared_->writing; });
}
