// A shop of a chain sends back its logs and its status to its central folder
// while the player runs (chain_return.h), its status following the events
// the play log gets. Made once the log is, gone before it.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>

class ChainReturn;
class PlayLog;

class ShopReturn {
 public:
  // A failure to write the central folder goes to stderr, once an outage: the
  // shop goes on playing, and the copy catches up when it can.
  // A test run may shorten its rounds and the status's rewrite (`round`);
  // otherwise they come every 15 s and every minute.
  ShopReturn(PlayLog& log, const std::string& startFolder,
             std::optional<std::chrono::milliseconds> round = std::nullopt);
  ~ShopReturn();
  ShopReturn(const ShopReturn&) = delete;
  ShopReturn& operator=(const ShopReturn&) = delete;

 private:
  PlayLog& log_;
  std::unique_ptr<ChainReturn> return_;
};
