// Calls that may never return: the caller waits only until the deadline, and
// a thread left in its call is counted from its deadline until it comes back,
// however the caller lets go of it.
#include "system/core/bounded_call.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Calls wait here until it is opened; it outlives whoever made them.
struct Latch {
  std::mutex mutex;
  std::condition_variable changed;
  bool open = false;

  void Wait() {
    std::unique_lock lock(mutex);
    changed.wait(lock, [&] { return open; });
  }
  void Open() {
    std::lock_guard lock(mutex);
    open = true;
    changed.notify_all();
  }
};

// Waits, briefly, until the count comes down to `wanted`.
int Settled(const LeftBehind& count, int wanted) {
  for (int i = 0; i < 200 && count.Count() != wanted; ++i) std::this_thread::sleep_for(10ms);
  return count.Count();
}

TEST(BoundedCall, ACallThatReturnsInTimeIsAnsweredAndLeavesNothingBehind) {
  auto count = std::make_shared<LeftBehind>();
  int answer = 0;
  EXPECT_TRUE(BoundedCall::Run(
      count, [&answer] { answer = 42; }, Clock::now() + 2s));
  EXPECT_EQ(answer, 42);
  EXPECT_TRUE(BoundedCall::Run(
      count, [] { throw 1; }, Clock::now() + 2s))
      << "a call that throws has returned";
  EXPECT_EQ(Settled(*count, 0), 0);
}

TEST(BoundedCall, ACallThatHangsMissesItsDeadlineAndCountsUntilItReturns) {
  auto count = std::make_shared<LeftBehind>();
  auto latch = std::make_shared<Latch>();
  const auto begin = Clock::now();
  EXPECT_FALSE(BoundedCall::Run(
      count, [latch] { latch->Wait(); }, begin + 100ms));
  EXPECT_LT(Clock::now() - begin, 1s);
  EXPECT_EQ(count->Count(), 1);
  latch->Open();
  EXPECT_EQ(Settled(*count, 0), 0);
}

// Whatever the caller does with the handle of a call that hangs, the thread
// counts once its deadline has passed (at once when it had none), and stops
// counting when the call returns.
TEST(BoundedCall, AHungCallCountsFromItsDeadlineWhateverBecomesOfItsHandle) {
  struct Case {
    const char* name;
    std::optional<Clock::duration> bounded;  // its deadline from the start; none when empty
    std::function<void(std::optional<BoundedCall>&)> letGo;
    int countedAtOnce;
  };
  const auto reset = [](std::optional<BoundedCall>& call) { call.reset(); };
  const auto movedOver = [](std::optional<BoundedCall>& call) { *call = BoundedCall(); };
  const auto givenUp = [](std::optional<BoundedCall>& call) { call->GiveUp(); };
  const auto kept = [](std::optional<BoundedCall>&) {};
  // clang-format off
  const Case cases[] = {
      {"kept",                        300ms,        kept,      0},
      {"reset before its deadline",   300ms,        reset,     0},
      {"moved over",                  300ms,        movedOver, 0},
      {"given up before its deadline", 300ms,       givenUp,   1},
      {"without a deadline, reset",   std::nullopt, reset,     1},
      {"without a deadline, kept",    std::nullopt, kept,      0},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto count = std::make_shared<LeftBehind>();
    auto latch = std::make_shared<Latch>();
    const auto due = c.bounded ? Clock::now() + *c.bounded : BoundedCall::NoDeadline;
    std::optional<BoundedCall> call(std::in_place, count, due, [latch] { latch->Wait(); });
    ASSERT_TRUE(call->Started());
    c.letGo(call);
    EXPECT_EQ(count->Count(), c.countedAtOnce);
    if (c.bounded) {
      std::this_thread::sleep_until(due + 50ms);
      EXPECT_EQ(count->Count(), 1) << "a call past its deadline is not counted";
    }
    const bool held = call && call->Started();
    if (held) {
      EXPECT_FALSE(call->Returned());
    }
    latch->Open();
    if (held) {
      EXPECT_TRUE(call->WaitUntil(Clock::now() + 2s));
    }
    EXPECT_EQ(Settled(*count, 0), 0) << "a call that came back still counts";
  }
}

// The caller is woken once the call has returned, and sees what it wrote.
TEST(BoundedCall, WhatReturnsIsToldAndSeen) {
  auto count = std::make_shared<LeftBehind>();
  auto told = std::make_shared<Latch>();
  auto answer = std::make_shared<int>(0);
  BoundedCall call(
      count, Clock::now() + 2s, [answer] { *answer = 7; }, [told] { told->Open(); });
  ASSERT_TRUE(call.Started());
  told->Wait();
  EXPECT_TRUE(call.Returned());
  EXPECT_EQ(*answer, 7);
}

}  // namespace
