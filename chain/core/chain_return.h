// What a shop of a chain sends back, on a thread of its own: every round
// (every 15 s) its logs are caught up in its folder of the central folder
// (log_return.h), and every minute its estado.csv is rewritten whole
// (shop_status.h). cadena.ini is read again at each round, so a central
// folder set or changed in the settings window applies from the next round;
// a shop that follows none writes nothing.
//
// The thread touches only the start folder and the central folder, either of
// which may be on a share that stops answering: then its round waits in the
// kernel, no later round starts, and nothing else waits for it. The object's
// end asks for one last round (the status as the close left it, the log's
// lines since the last round), waits for it no more than EndWait and then
// leaves the thread behind, with everything it uses.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "chain/core/shop_status.h"

class ChainReturn {
 public:
  using Clock = std::function<std::chrono::system_clock::time_point()>;
  // Gets the text of the first failure of an outage (UTF-8): the central
  // folder missing or not written. Called on the thread; must not wait.
  using FailureHandler = std::function<void(const std::string& text)>;

  struct Options {
    std::chrono::milliseconds roundEvery{15000};
    std::chrono::milliseconds statusEvery{60000};
    Clock clock = &std::chrono::system_clock::now;
    FailureHandler onFailure;
  };
  static constexpr std::chrono::milliseconds EndWait{500};

  // Starts the thread; `startFolder` holds cadena.ini and the logs.
  ChainReturn(std::string startFolder, Options options);
  ~ChainReturn();
  ChainReturn(const ChainReturn&) = delete;
  ChainReturn& operator=(const ChainReturn&) = delete;

  // Where the programme's events go, for the status (on the GUI thread).
  PlayLogSink& Status();

 private:
  struct Shared;
  std::shared_ptr<Shared> shared_;
};

// One round, as the thread runs it, for the tests: the logs caught up, and
// estado.csv written when `writeStatus`. Returns the empty text or the first
// failure.
class LogReturn;
std::string RunChainRound(const std::string& startFolder, LogReturn& logs, bool writeStatus,
                          const ShopStatus& status, std::chrono::system_clock::time_point now);
