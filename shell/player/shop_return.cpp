/*
 * Makes the chain's return and has the play log watch its status while this object lives.
 */
#include "shell/player/shop_return.h"

#include <cstdio>

#include "chain/core/chain_return.h"
#include "playback/core/play_log.h"

namespace {

ChainReturn::Options ReturnOptions(std::optional<std::chrono::milliseconds> round) {
  ChainReturn::Options options;
  // One value sets both: a round of 200 ms also puts the status at 200 ms.
  if (round) options.roundEvery = options.statusEvery = *round;
  options.onFailure = [](const std::string& text) { std::fprintf(stderr, "tandemia: %s\n", text.c_str()); };
  return options;
}

}  // namespace

ShopReturn::ShopReturn(PlayLog& log, const std::string& startFolder,
                       std::optional<std::chrono::milliseconds> round)
    : log_(log),
      return_(std::make_unique<ChainReturn>(startFolder, ReturnOptions(round))) {
  log_.SetWatcher(&return_->Status());
}

// Runs before return_ is destroyed, so the watcher is taken off while its status still exists.
ShopReturn::~ShopReturn() { log_.SetWatcher(nullptr); }
