/*
 * Runs each call on a detached thread, so that a caller can stop waiting while the thread goes on.
 * Handle, thread and LeftBehind list share one Entry, which lives until the last of them drops it.
 * When the call ends, the thread takes its entry off the list, then marks it returned and wakes
 * the waiters.
 */
#include "system/core/bounded_call.h"

#include <algorithm>
#include <condition_variable>
#include <thread>
#include <utility>

struct LeftBehind::Entry {
  std::atomic<Clock::rep> deadline;  // from then on it counts while under way
  std::mutex mutex;
  std::condition_variable changed;
  bool returned = false;

  explicit Entry(Clock::time_point due) : deadline(due.time_since_epoch().count()) {}
  Clock::time_point Deadline() const { return Clock::time_point(Clock::duration(deadline.load())); }
};

int LeftBehind::Count() const {
  const Clock::time_point now = Clock::now();
  std::lock_guard lock(mutex_);
  return static_cast<int>(
      std::count_if(inCalls_.begin(), inCalls_.end(),
                    [&](const std::shared_ptr<Entry>& entry) { return entry->Deadline() <= now; }));
}

void LeftBehind::Add(const std::shared_ptr<Entry>& entry) {
  std::lock_guard lock(mutex_);
  inCalls_.push_back(entry);
}

void LeftBehind::Remove(const Entry* entry) {
  std::lock_guard lock(mutex_);
  inCalls_.erase(std::remove_if(inCalls_.begin(), inCalls_.end(),
                                [&](const std::shared_ptr<Entry>& held) { return held.get() == entry; }),
                 inCalls_.end());
}

BoundedCall::BoundedCall(std::shared_ptr<LeftBehind> count, Clock::time_point deadline,
                         std::function<void()> call, std::function<void()> returned) {
  auto entry = std::make_shared<LeftBehind::Entry>(deadline);
  // Counted before the thread exists, so that no deadline passes uncounted.
  count->Add(entry);
  try {
    std::thread([count, entry, call = std::move(call), returned = std::move(returned)]() mutable {
      // An exception counts as a return; let out of the thread, it would end the program.
      try {
        call();
      } catch (...) {
      }
      call = nullptr;
      // Done before the flag is set, so whoever sees the call returned no longer finds it in the
      // count.
      count->Remove(entry.get());
      {
        std::lock_guard lock(entry->mutex);
        entry->returned = true;
        entry->changed.notify_all();
      }
      if (returned) returned();
    }).detach();
  } catch (...) {
    // entry_ stays null here, so Started() is false although Returned() and WaitUntil() give true.
    count->Remove(entry.get());
    return;
  }
  entry_ = std::move(entry);
}

BoundedCall::BoundedCall(BoundedCall&& other) noexcept : entry_(std::move(other.entry_)) {}

BoundedCall& BoundedCall::operator=(BoundedCall&& other) noexcept {
  if (this != &other) {
    // A call with a real deadline comes to count by itself; one without would never count once its
    // handle is gone.
    if (entry_ && entry_->Deadline() == NoDeadline) GiveUp();
    entry_ = std::move(other.entry_);
  }
  return *this;
}

BoundedCall::~BoundedCall() {
  if (entry_ && entry_->Deadline() == NoDeadline) GiveUp();
}

bool BoundedCall::Returned() const {
  if (!entry_) return true;
  std::lock_guard lock(entry_->mutex);
  return entry_->returned;
}

bool BoundedCall::WaitUntil(Clock::time_point until) const {
  if (!entry_) return true;
  std::unique_lock lock(entry_->mutex);
  return entry_->changed.wait_until(lock, until, [&] { return entry_->returned; });
}

void BoundedCall::GiveUp() {
  if (!entry_) return;
  const Clock::rep now = Clock::now().time_since_epoch().count();
  Clock::rep due = entry_->deadline.load();
  // The deadline only moves earlier: at now 300, a due of 500 becomes 300 and one of 200 stays. A
  // failed exchange reloads due.
  while (due > now && !entry_->deadline.compare_exchange_weak(due, now)) {
  }
}

bool BoundedCall::Run(const std::shared_ptr<LeftBehind>& count, std::function<void()> call,
                      Clock::time_point deadline) {
  BoundedCall made(count, deadline, std::move(call));
  // Started() is asked first because WaitUntil() is true without an entry.
  return made.Started() && made.WaitUntil(deadline);
}
