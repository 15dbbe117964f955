// The steps of a start that main takes in turn: the options, the start folder
// and its lock, the application object, the engine, the leveller, the
// windows, and what waits until the main window is on the screen.
#pragma once

#include <QObject>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "shell/core/folder_lock.h"
#include "shell/core/test_durations.h"
#include "system/core/bounded_call.h"

class DeviceEngine;
class ErrorReporter;
class Leveller;
class MainWindow;
class Player;
class PostedReports;
class QApplication;
class QTranslator;
class QWidget;
class ShutdownSignals;
struct StartOptions;

// --help or -h among the arguments: the usage is printed and nothing starts.
bool AsksForHelp(int argc, char** argv);

// The month's certificate (--informe), made without a window, also where
// there is no display; returns the program's status.
int MakeReportWithoutWindow(int argc, char** argv);

// Says on stderr which options are unknown or wrong, and the usage; false
// when there was nothing to say.
bool SayWrongOptions(const StartOptions& options);

// The names the desktop knows the program by, its icon, and Qt's own Spanish
// texts for the standard dialogs where installed (kept in `qtSpanish`).
void NameTheApplication(QTranslator& qtSpanish);

// The start folder (the current folder, or the personal one), held by this
// copy alone before any state file is read.
class StartFolder {
 public:
  // Enters the personal folder when asked, and takes the folder's lock. A
  // copy that already holds it is asked to show its window; one that cannot
  // be asked or does not answer gets the box or the question. Returns the
  // status to end with at once, or nothing when this copy plays.
  std::optional<int> Take(bool personalFolder, ErrorReporter& errors);

  FolderLock& Lock() { return *lock_; }
  // Played beside a copy that may still write its files: nothing is saved.
  bool SavesNothing() const { return beside_ && !lock_->HolderEnded(); }
  // Where this copy listens for a second start; empty when another copy does.
  std::string ListenerSocket() const;

 private:
  std::unique_ptr<FolderLock> lock_;
  std::string socketPath_;
  bool beside_ = false;  // played anyway beside a copy that does not answer
};

// The media engine over GStreamer, which it sets up on its own thread at
// Prepare or at the first start. The device's warnings and the engine's
// unavailability reach the error box through `reports`; the levelling's
// threads left in reads (`levellingStuck`) count towards the engine's cap. A
// test run may shorten the waits (`test`).
std::unique_ptr<DeviceEngine> MakeEngine(const PostedReports& reports,
                                         std::shared_ptr<LeftBehind> levellingStuck,
                                         const TestDurations& test);

// The worker that measures the lists' files on a low priority as their rows
// come in, idle until the load has said whether levelling is on. Its threads
// stuck on a dead share (`stuck`) and the engine's count together towards
// the cap of threads left in reads that never returned.
std::unique_ptr<Leveller> MakeLeveller(Player& player, DeviceEngine& engine,
                                       std::shared_ptr<LeftBehind> stuck);

// SIGTERM, SIGHUP, SIGINT and SIGQUIT save like a close, with nobody to ask
// after a failure; the desktop session's end saves without asking.
void SaveAtTheEnd(const ShutdownSignals& shutdown, QApplication& app, MainWindow& mainWindow);

// Runs `then` once, soon after the first paint of `window` (a zero timer can
// run before the window system has even been asked to map it), or after
// `fallbackMs` when the window is never painted.
class AfterFirstPaint : public QObject {
 public:
  AfterFirstPaint(QWidget* window, std::function<void()> then, int fallbackMs = 500);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Run();

  QWidget* window_;
  std::function<void()> then_;
};
