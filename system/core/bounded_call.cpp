#include "system/core/bounded_call.h"

#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>

struct BoundedCaller::Runner {
  std::mutex mutex;
  std::condition_variable changed;
  std::function<void()> call;
  std::uint64_t asked = 0;
  std::uint64_t done = 0;
  bool ending = false;
  bool leftBehind = false;  // a call missed its deadline: the thread is no longer used
  std::shared_ptr<std::atomic<int>> stuck;

  static void Loop(const std::shared_ptr<Runner>& self) {
    std::unique_lock lock(self->mutex);
    for (;;) {
      self->changed.wait(lock, [&] { return self->ending || self->call; });
      if (!self->call) return;
      std::function<void()> call = std::move(self->call);
      self->call = nullptr;
      lock.unlock();
      try {
        call();
      } catch (...) {
      }
      call = nullptr;
      lock.lock();
      ++self->done;
      if (self->leftBehind) {
        self->stuck->fetch_sub(1);
        return;
      }
      self->changed.notify_all();
    }
  }
};

BoundedCaller::BoundedCaller(std::shared_ptr<std::atomic<int>> stuck) : stuck_(std::move(stuck)) {}

BoundedCaller::~BoundedCaller() {
  if (!runner_) return;
  std::lock_guard lock(runner_->mutex);
  runner_->ending = true;
  runner_->changed.notify_all();
}

bool BoundedCaller::Run(std::function<void()> call, Clock::time_point deadline) {
  if (!runner_) {
    auto runner = std::make_shared<Runner>();
    runner->stuck = stuck_;
    try {
      std::thread([runner] { Runner::Loop(runner); }).detach();
    } catch (...) {
      return false;
    }
    runner_ = std::move(runner);
  }
  std::unique_lock lock(runner_->mutex);
  runner_->call = std::move(call);
  const std::uint64_t ticket = ++runner_->asked;
  runner_->changed.notify_all();
  if (runner_->changed.wait_until(lock, deadline, [&] { return runner_->done >= ticket; })) return true;
  runner_->leftBehind = true;
  stuck_->fetch_add(1);
  lock.unlock();
  runner_.reset();
  return false;
}
