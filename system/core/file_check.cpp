#include "system/core/file_check.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <utility>

#include "text/core/cut_text.h"
#include "text/core/windows1252.h"

bool PathTooLong(const std::string& path) { return path.size() >= PATH_MAX; }

std::string ShownPath(const std::string& path) {
  if (!PathTooLong(path)) return PathToUtf8(path);
  // Only its two ends are decoded, each cut where a UTF-8 character begins:
  // the middle that is left out is a part of what the cut leaves out anyway.
  constexpr std::size_t Each = 8 * MaxShownPathCharacters;
  const auto continues = [&path](std::size_t at) {
    return (static_cast<unsigned char>(path[at]) & 0xC0) == 0x80;
  };
  std::size_t head = Each, tail = path.size() - Each;
  while (head > 0 && continues(head)) --head;
  while (tail < path.size() && continues(tail)) ++tail;
  return CutInTheMiddle(PathToUtf8(path.substr(0, head) + path.substr(tail)), MaxShownPathCharacters);
}

std::string PathTooLongText(const std::string& path) {
  return "La ruta del archivo es m\xC3\xA1s larga de lo que admite el sistema (" +
         std::to_string(path.size()) + " bytes, como mucho " + std::to_string(PATH_MAX - 1) +
         "): " + ShownPath(path);
}

bool FileReadable(const std::string& path) {
  if (HoldsNulByte(path) || PathTooLong(path)) return false;
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

struct FileCheckQueue::Shared {
  std::mutex mutex;
  std::condition_variable wake;  // the worker: paths to check, or the end
  std::condition_variable idle;  // the waiters
  std::deque<std::string> waiting;
  ResultHandler handler;
  Check check;
  bool checking = false;
  bool ending = false;

  static void Run(const std::shared_ptr<Shared>& self) {
    std::unique_lock lock(self->mutex);
    for (;;) {
      self->wake.wait(lock, [&] { return self->ending || !self->waiting.empty(); });
      if (self->ending) return;
      self->checking = true;
      std::vector<Result> batch;
      const auto started = std::chrono::steady_clock::now();
      while (!self->waiting.empty() && !self->ending && batch.size() < BatchSize &&
             std::chrono::steady_clock::now() - started < BatchTime) {
        Result result;
        result.path = std::move(self->waiting.front());
        self->waiting.pop_front();
        const Check check = self->check;
        lock.unlock();
        try {
          result.readable = check(result.path);
        } catch (...) {
          result.readable = false;
        }
        lock.lock();
        batch.push_back(std::move(result));
      }
      if (self->ending) return;
      if (self->handler) self->handler(std::move(batch));
      self->checking = false;
      if (self->waiting.empty()) self->idle.notify_all();
    }
  }
};

FileCheckQueue::FileCheckQueue(ResultHandler handler, Check check) : shared_(std::make_shared<Shared>()) {
  shared_->handler = std::move(handler);
  shared_->check = std::move(check);
}

FileCheckQueue::~FileCheckQueue() {
  {
    std::lock_guard lock(shared_->mutex);
    shared_->ending = true;
    shared_->handler = nullptr;
    shared_->waiting.clear();
    shared_->wake.notify_all();
    shared_->idle.notify_all();
  }
  if (!worker_.joinable()) return;
  // The worker holds only what it shares with the queue. One that is between
  // two checks ends at once; one inside a check is not waited for.
  std::unique_lock lock(shared_->mutex);
  const bool inCheck = shared_->checking;
  lock.unlock();
  if (inCheck)
    worker_.detach();
  else
    worker_.join();
}

void FileCheckQueue::Ask(std::vector<std::string> paths) {
  if (paths.empty()) return;
  std::lock_guard lock(shared_->mutex);
  for (std::string& path : paths) shared_->waiting.push_back(std::move(path));
  if (!worker_.joinable()) {
    std::shared_ptr<Shared> shared = shared_;
    // Not a BoundedCall: one worker for the queue, with no deadline (nothing waits on it); it holds one
    // thread.
    worker_ = std::thread([shared] { Shared::Run(shared); });
  }
  shared_->wake.notify_one();
}

bool FileCheckQueue::WaitUntilIdle(std::chrono::milliseconds bound) {
  std::unique_lock lock(shared_->mutex);
  return shared_->idle.wait_for(lock, bound, [&] { return shared_->waiting.empty() && !shared_->checking; });
}
