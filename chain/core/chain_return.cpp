/*
 * Sends a shop's log lines and status to the central folder in repeated rounds on one background
 * thread. The ChainReturn object and that detached thread share one Shared block: the thread calls
 * RunChainRound in a loop, and the destructor asks for a last round and waits a bounded time for
 * it. Callers feed the tracker through Status(), and each round takes its current state.
 */
#include "chain/core/chain_return.h"

#include <condition_variable>
#include <ctime>
#include <mutex>
#include <system_error>
#include <thread>

#include "chain/core/log_return.h"
#include "library/core/chain_settings.h"
#include "library/core/safe_replace.h"
#include "text/core/file_path.h"
#include "text/core/windows1252.h"

namespace {
constexpr const char* FailurePrefix = "No se puede escribir en la carpeta central: ";
}  // namespace

// Returns empty text on success or when the settings follow no central folder, otherwise the first
// failure met.
std::string RunChainRound(const std::string& startFolder, LogReturn& logs, bool writeStatus,
                          const ShopStatus& status, std::chrono::system_clock::time_point now) {
  const ChainSettings settings = LoadChainSettings(startFolder);
  if (!FollowsCentralFolder(settings)) return {};
  if (std::string failure = MakeShopReturnFolder(settings.CentralFolder, settings.ShopName); !failure.empty())
    return failure;
  const std::string shopFolder = ShopReturnFolder(settings.CentralFolder, settings.ShopName);
  // A failure here does not end the round: the status is still written, and this failure is the
  // one returned.
  std::string failure = logs.CatchUp(startFolder, shopFolder);
  if (writeStatus) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    std::tm local{};
    localtime_r(&seconds, &local);
    try {
      ReplaceFileWhole(JoinPath(shopFolder, ShopStatusFileName), ShopStatusText(local, status));
    } catch (const FileReplaceError& e) {
      if (failure.empty()) failure = e.what();
    }
  }
  return failure;
}

// Held by shared_ptr on both sides, so a thread stuck in a slow round can outlive the ChainReturn.
struct ChainReturn::Shared {
  std::string startFolder;
  Options options;
  ShopStatusTracker tracker;
  LogReturn logs;
  std::mutex mutex;
  std::condition_variable wake;
  std::condition_variable done;
  bool ending = false;
  // Also set when no thread could start, so that the destructor does not wait.
  bool finished = false;

  void Run() {
    std::chrono::steady_clock::time_point nextStatus = std::chrono::steady_clock::now();
    bool failing = false;
    std::unique_lock lock(mutex);
    for (;;) {
      // The end's round: the status as the close left it, the last lines.
      const bool last = ending;
      // Unlocked during the round so that the destructor can set ending meanwhile; wait_for then
      // returns at once and one more round runs as the last.
      lock.unlock();
      const auto now = std::chrono::steady_clock::now();
      const bool writeStatus = last || now >= nextStatus;
      // Counted from this round: with statusEvery at 60 s, a status written at 65 s is next due at
      // 125 s.
      if (writeStatus) nextStatus = now + options.statusEvery;
      const std::string failure =
          RunChainRound(startFolder, logs, writeStatus, tracker.Current(), options.clock());
      // Told once an outage, again after the folder has answered.
      if (!failure.empty() && !failing && options.onFailure)
        options.onFailure(FailurePrefix + PathToUtf8(failure));
      failing = !failure.empty();
      lock.lock();
      if (last) break;
      wake.wait_for(lock, options.roundEvery, [this] { return ending; });
    }
    finished = true;
    done.notify_all();
  }
};

ChainReturn::ChainReturn(std::string startFolder, Options options) : shared_(std::make_shared<Shared>()) {
  shared_->startFolder = std::move(startFolder);
  shared_->options = std::move(options);
  // Not a BoundedCall: one thread for the whole run, round after round; the
  // close waits for its last round at most EndWait.
  try {
    std::thread([shared = shared_] { shared->Run(); }).detach();
  } catch (const std::system_error& e) {
    // No thread to be had: nothing goes back this run; the shop plays on.
    shared_->finished = true;
    if (shared_->options.onFailure)
      shared_->options.onFailure(std::string("No se pueden enviar los registros a la carpeta central: ") +
                                 e.what());
  }
}

ChainReturn::~ChainReturn() {
  std::unique_lock lock(shared_->mutex);
  shared_->ending = true;
  shared_->wake.notify_all();
  shared_->done.wait_for(lock, EndWait, [this] { return shared_->finished; });
}

PlayLogSink& ChainReturn::Status() { return shared_->tracker; }
