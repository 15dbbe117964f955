// A central folder on a share that stops answering while the shop plays: the
// thread that sends the logs back waits in the share, the programme's events
// still reach the status at once, the object goes without waiting for the
// share, and the round left behind ends once the share answers. (The copy's
// catch-up after an outage is in chain_return_test.cpp: this share is read-only.)
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <thread>

#include "chain/core/chain_return.h"
#include "support/hang_fs.h"
#include "support/temp_folder.h"

namespace {

TEST(ChainReturnOnADeadShare, NothingWaitsForTheShareAndTheRoundLeftBehindEnds) {
  std::string why;
  if (!HangFs::Available(&why)) GTEST_SKIP() << why;
  TempFolder start, served;
  std::filesystem::create_directories(served.Path() / "registros" / "Centro");
  HangFs share(served.Path().string());
  ASSERT_TRUE(share.ok()) << share.error();
  start.Write("cadena.ini", share.mount_point() + "\r\nCentro\r\n");
  start.Write("registro-2025-03.csv", "una\r\n");
  ASSERT_TRUE(share.Die());

  ChainReturn::Options options;
  options.roundEvery = options.statusEvery = std::chrono::milliseconds(50);
  auto chain = std::make_unique<ChainReturn>(start.Path().string(), options);
  ASSERT_TRUE(share.WaitParked(1, std::chrono::seconds(10))) << "the round never reached the share";
  // Bounded only so that a fault ends the test instead of hanging it.
  const auto done = [](std::future<void>& f) {
    return f.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
  };
  std::future<void> recorded = std::async(std::launch::async, [&] {
    PlayEvent played;
    played.list = PlayEventList::Track;
    played.path = "/m/a.mp3";
    chain->Status().Record(played);
  });
  EXPECT_TRUE(done(recorded)) << "an event waited for the dead share";
  std::future<void> gone = std::async(std::launch::async, [&] { chain.reset(); });
  EXPECT_TRUE(done(gone)) << "the end waited for the dead share";
  EXPECT_EQ(share.ParkedCount(), 1) << "the round left behind still waits in the share";

  // The round left behind gets its answer once the share is back, and ends
  // on what it kept of its own (the object it served is long gone).
  ASSERT_TRUE(share.Revive());
  for (int i = 0; i < 200 && share.ParkedCount() != 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(share.ParkedCount(), 0);
  share.Stop();
}

}  // namespace
