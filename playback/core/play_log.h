// The proof-of-play log: every start, failed start, Stop and jump of the
// programme appended as one line to the month's `registro-AAAA-MM.csv` in the
// start folder (play_log_file.h gives the file's form). It is only ever
// appended to; nothing here rotates or deletes it.
//
// Record stamps the event with the local time to the second and hands its line
// to a writer thread, so a slow or hung folder (a network share that no longer
// answers) never holds up the programme. The first line that cannot be written
// (read-only folder, full disk) is reported once per run through the failure
// handler, and the log goes on trying with the next lines; so is a folder in
// which one write has been waiting for more than StuckAfter.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "playback/core/play_event.h"

class PlayLog : public PlayLogSink {
 public:
  using Clock = std::function<std::chrono::system_clock::time_point()>;
  // Gets the text for the error box (UTF-8), e.g. "No se puede escribir el
  // registro de emisiones: /srv/tienda/registro-2025-03.csv: Permission
  // denied". It may be called on the writer thread, with the log's lock held:
  // it must only hand the text on (post it to the GUI thread), never wait.
  using FailureHandler = std::function<void(const std::string& text)>;

  static constexpr std::chrono::milliseconds StuckAfter{10000};
  // Lines waiting behind a write that does not return; beyond this many the
  // newest are dropped.
  static constexpr std::size_t MaxWaitingLines = 10000;
  // At its end the log waits this long for the lines still waiting.
  static constexpr std::chrono::milliseconds FinalWait{2000};

  explicit PlayLog(Clock clock = &std::chrono::system_clock::now);
  ~PlayLog() override;
  PlayLog(const PlayLog&) = delete;
  PlayLog& operator=(const PlayLog&) = delete;

  // The folder of the files (the start folder); empty: the current folder.
  // Applies to the events recorded after it.
  void SetFolder(std::string folder);
  void SetFailureHandler(FailureHandler handler);
  // How long one write may wait before the folder is reported as not
  // answering (StuckAfter unless a test sets another).
  void SetStuckAfter(std::chrono::milliseconds wait);

  // Another sink that gets every event as it is recorded, on the same thread
  // (a chain's shop status); nullptr: none. Its owner clears it before it goes.
  void SetWatcher(PlayLogSink* watcher) { watcher_ = watcher; }

  void Record(const PlayEvent& event) noexcept override;

  // Waits until every line recorded so far has been written or has failed, at
  // most `bound`; returns whether it was.
  bool WaitUntilWritten(std::chrono::milliseconds bound);

 private:
  struct Shared;
  Clock clock_;
  PlayLogSink* watcher_ = nullptr;
  std::shared_ptr<Shared> shared_;
  std::thread writer_;
};
