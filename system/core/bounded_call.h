// Calls that may never return (a read of a file on a share that has stopped
// answering blocks in the kernel, where not even SIGKILL ends it), made on a
// thread of their own so that the caller waits only until a deadline. A call
// that misses its deadline keeps its thread, which is left to it; the next
// call gets a new thread. The threads left behind are counted while they
// last.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>

class BoundedCaller {
 public:
  using Clock = std::chrono::steady_clock;

  // `stuck` counts the threads left in a call that missed its deadline, as
  // long as they are in it; it may be shared by several callers.
  explicit BoundedCaller(std::shared_ptr<std::atomic<int>> stuck);
  // Returns at once: a thread in a call is left to it.
  ~BoundedCaller();
  BoundedCaller(const BoundedCaller&) = delete;
  BoundedCaller& operator=(const BoundedCaller&) = delete;

  // Runs `call` on the caller's own thread; true when it returned by
  // `deadline`. Otherwise it goes on alone and must own what it uses. False
  // too when no thread could be had (the call is then not made).
  bool Run(std::function<void()> call, Clock::time_point deadline);

 private:
  struct Runner;
  std::shared_ptr<std::atomic<int>> stuck_;
  std::shared_ptr<Runner> runner_;
};
