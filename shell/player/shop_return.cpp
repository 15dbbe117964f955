#include "shell/player/shop_return.h"

#include <cstdio>
#include <cstdlib>

#include "chain/core/chain_return.h"
#include "playback/core/play_log.h"

namespace {

// A test sets the rounds and the status's rewrite, in seconds, in
// TANDEMIA_TEST_CHAIN_SECONDS; a shop runs every 15 s and every minute.
ChainReturn::Options ReturnOptions() {
  ChainReturn::Options options;
  if (const char* test = std::getenv("TANDEMIA_TEST_CHAIN_SECONDS"); test && *test) {
    char* end = nullptr;
    const long seconds = std::strtol(test, &end, 10);
    if (*end == '\0' && seconds > 0) options.roundEvery = options.statusEvery = std::chrono::seconds(seconds);
  }
  options.onFailure = [](const std::string& text) { std::fprintf(stderr, "tandemia: %s\n", text.c_str()); };
  return options;
}

}  // namespace

ShopReturn::ShopReturn(PlayLog& log, const std::string& startFolder)
    : log_(log),
      return_(std::make_unique<ChainReturn>(startFolder, ReturnOptions())) {
  log_.SetWatcher(&return_->Status());
}

ShopReturn::~ShopReturn() { log_.SetWatcher(nullptr); }
