// A second start in a folder where the player already runs shows the running
// copy's window again (also after "_" took it off the screen) and ends
// quietly. The two meet at a local socket in the user's runtime folder
// (RunningCopySocketPath); the copy that holds the folder's lock listens
// there without ever waiting, and the second start, which has no window yet,
// waits a bounded moment for its answer.
#pragma once

#include <sys/types.h>

#include <QObject>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QSocketNotifier;

// Asks the copy listening at `socketPath` to show its window; true once it
// has answered that it did. Waits at most about `waitMilliseconds`, also when
// nobody listens or the other copy is still starting.
bool AskRunningCopyToShow(const std::string& socketPath, int waitMilliseconds = 3000);

// The question of a start in `folder` whose lock another copy holds that does
// not answer: its main thread has ended (`ended`: killed while other threads
// of it wait on a share that does not answer), or it gave no answer within
// the wait. UTF-8.
std::string SilentCopyQuestion(const std::string& folder, bool ended);

// Asks SilentCopyQuestion with "Sí" and "No" ("No" by default, and Escape);
// true on "Sí": play anyway.
bool AskToPlayBesideSilentCopy(const std::string& folder, bool ended);

class RunningCopyListener : public QObject {
 public:
  // Listens at `socketPath` (nothing when empty), which only the holder of
  // the folder's lock may do: a socket left there by a copy that was killed
  // is removed first. `show` runs for each request, on the GUI thread.
  RunningCopyListener(const std::string& socketPath, std::function<void()> show);
  ~RunningCopyListener() override;

  bool Listening() const;

 private:
  class Caller;
  void OnNewConnection();
  void OnReadable(Caller* caller);

  int fd_ = -1;
  std::string path_;
  ino_t made_ = 0;  // the socket this copy made at path_
  QSocketNotifier* notifier_ = nullptr;
  std::vector<std::unique_ptr<Caller>> callers_;
  std::function<void()> show_;
};
