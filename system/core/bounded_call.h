// Calls that may never return (a read of a file on a share that has stopped
// answering blocks in the kernel, where not even SIGKILL ends it), made on a
// thread of their own so that the caller waits only until a deadline, or not
// at all. A call that misses its deadline keeps its thread, which is left to
// it. Every such thread is counted in one place, a LeftBehind, from its
// deadline until its call returns, however the caller lets go of it: the cap
// on threads stuck in calls reads that count.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

// The threads in calls that missed their deadline (or were given up on),
// counted while they last; one count may be shared by many callers.
class LeftBehind {
 public:
  using Clock = std::chrono::steady_clock;

  // Thread-safe; never waits on a call.
  int Count() const;

 private:
  friend class BoundedCall;
  struct Entry;
  void Add(const std::shared_ptr<Entry>& entry);
  void Remove(const Entry* entry);

  mutable std::mutex mutex_;
  std::vector<std::shared_ptr<Entry>> inCalls_;  // the calls under way
};

// One call on a thread of its own that may be left to it. The handle is moved,
// not copied; letting go of it (a reset, a move over it, its end) never waits
// and never stops the count: a call still under way past its deadline counts
// as left behind until it returns.
class BoundedCall {
 public:
  using Clock = std::chrono::steady_clock;
  // A call that counts only once given up (a deadline that moves with the
  // call's progress); let go of while under way, it counts at once.
  static constexpr Clock::time_point NoDeadline = Clock::time_point::max();

  BoundedCall() = default;
  // Starts `call` on a new thread. `returned`, when given, runs on that
  // thread once the call has returned (to wake whoever waits for it); both
  // must own what they use. Started() is false when no thread could be had
  // (nothing is then called).
  BoundedCall(std::shared_ptr<LeftBehind> count, Clock::time_point deadline, std::function<void()> call,
              std::function<void()> returned = {});
  BoundedCall(BoundedCall&& other) noexcept;
  BoundedCall& operator=(BoundedCall&& other) noexcept;
  ~BoundedCall();
  BoundedCall(const BoundedCall&) = delete;
  BoundedCall& operator=(const BoundedCall&) = delete;

  bool Started() const { return entry_ != nullptr; }
  // Whether the call has returned; what it wrote is then seen.
  bool Returned() const;
  // Waits until the call returns or `until`; true when it returned.
  bool WaitUntil(Clock::time_point until) const;
  // From now on the call counts as left behind while it lasts, whatever its
  // deadline.
  void GiveUp();

  // Runs `call` on a thread of its own and waits for it until `deadline`;
  // true when it returned by then. Otherwise it goes on alone and counts in
  // `count` until it returns. False too when no thread could be had (the call
  // is then not made).
  static bool Run(const std::shared_ptr<LeftBehind>& count, std::function<void()> call,
                  Clock::time_point deadline);

 private:
  std::shared_ptr<LeftBehind::Entry> entry_;
};
