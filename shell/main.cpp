// The program's entry, in the order of a start: the options, the start
// folder and its lock, the application object, the engine, the leveller, the
// main window, shown centred; once it is on the screen, the other windows
// (the about window above it), the listener for a second start and the
// sound library; the one-time load at the strip's first tick; the event
// loop; the end.
#include <QApplication>
#include <QTranslator>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "playback/core/device_engine.h"
#include "shell/boxes/error_box.h"
#include "shell/command_line/chain_commands.h"
#include "shell/command_line/start_options.h"
#include "shell/player/player.h"
#include "shell/player/shop_return.h"
#include "shell/process/posted_reports.h"
#include "shell/process/process_end.h"
#include "shell/process/shutdown_signals.h"
#include "shell/process/url_launcher.h"
#include "shell/startup/device_language.h"
#include "shell/startup/process_start.h"
#include "shell/startup/running_copy.h"
#include "shell/startup/scale_fit.h"
#include "shell/startup/startup.h"
#include "shell/startup/startup_warmup.h"
#include "shell/windows/app_windows.h"
#include "shell/windows/frameless_place.h"
#include "shell/windows/main_window.h"
#include "shell/windows/window_placement.h"

int main(int argc, char** argv) {
  SurviveBrokenPipes();
  RaiseTheDescriptorLimit();
  // Before anything reads the options: the test switch is no option of the start's.
  const TestDurations testDurations = TakeTestDurations(argc, argv, std::getenv(TestDurationsVariable));
  if (!testDurations.error.empty()) {
    std::fprintf(stderr, "tandemia: %s\n", testDurations.error.c_str());
    return 2;
  }

  // The options that need no display.
  if (AsksForHelp(argc, argv)) {
    std::fputs(StartUsage().c_str(), stdout);
    return 0;
  }
  // The device's texts in Spanish, asked for before any thread runs.
  AskForSpanishMessages();
  // The chain's status and the certificates are made without a window.
  if (AsksForChainStatus(std::vector<std::string>(argv + 1, argv + argc)))
    return RunChainStatusCommand(std::vector<std::string>(argv + 1, argv + argc), testDurations.statusAge);
  if (AsksForReport(std::vector<std::string>(argv + 1, argv + argc)))
    return MakeReportWithoutWindow(argc, argv);

  // The application object. The pictures and the font configuration are read
  // while it connects to the display.
  StartWarmUp();
  const ScaleFit scaleFit(argc, argv);
  QApplication app(argc, argv);
  scaleFit.FitToTheScreen();
  QTranslator qtSpanish;
  NameTheApplication(qtSpanish);
  // Qt has taken its own options out of argv.
  const StartOptions options = ParseStartOptions(std::vector<std::string>(argv + 1, argv + argc));
  if (SayWrongOptions(options)) return 2;
  FinishWarmUp();

  // Ends the process once the objects below are gone.
  ProcessEnd processEnd;
  ErrorBox errors;
  DesktopUrlLauncher launcher(errors);
  // What other threads tell, for as long as the box is there.
  PostedReports reports(errors);

  // The folder and its lock: a second copy in the same folder ends here.
  StartFolder folder;
  if (const std::optional<int> ended = folder.Take(options.personalFolder, errors)) return *ended;

  // The engine, and the leveller whose stuck threads count with its own.
  auto levellingStuck = std::make_shared<LeftBehind>();
  std::unique_ptr<DeviceEngine> engine = MakeEngine(reports, levellingStuck, testDurations);
  DeviceEngine& deviceEngine = *engine;
  Player player(std::move(engine));
  player.Levelling = MakeLeveller(player, deviceEngine, levellingStuck);
  // Told once, through the error box; the log's writer thread only posts it.
  player.Log.SetFailureHandler(reports.Handler());

  // The main window, shown alone: nothing else holds up its map.
  AppWindows windows(player, errors, launcher);
  MainWindow& mainWindow = windows.Main();
  mainWindow.SetPlayWhenLoaded(options.playWhenLoaded);
  mainWindow.SetSavesNothing(folder.SavesNothing());
  // A shop of a chain: its logs and its status go back to the central folder.
  const ShopReturn shopReturn(player.Log, player.StartDirectory, testDurations.chainRound);
  ShutdownSignals shutdownSignals;
  SaveAtTheEnd(shutdownSignals, app, mainWindow);
  // Under a window manager Qt learns where the frameless windows lie.
  const FramelessPlace framelessPlace;
  CentreOnDesktop(&mainWindow);
  mainWindow.show();

  // Once it is on the screen: the other windows, the answer to a second start
  // in this folder (which brings the window back, from "_" too), and the
  // sound library (its registry, playbin, the sink) on the engine's thread.
  // The one-time load, at the strip's first tick, makes the windows first if
  // they are not made yet.
  std::unique_ptr<RunningCopyListener> runningCopy;
  const AfterFirstPaint afterFirstPaint(&mainWindow, [&] {
    windows.MakeTheOthers();
    runningCopy = std::make_unique<RunningCopyListener>(folder.ListenerSocket(),
                                                        [&mainWindow] { mainWindow.ShowAgain(); });
    deviceEngine.Prepare();
  });

  const int status = app.exec();
  const int ending = status != 0 ? status : mainWindow.ExitStatus();
  // A save the start folder still holds up: nothing waits on that folder any
  // more, and nothing is torn down under the threads it holds.
  if (mainWindow.SaveHeldUp()) {
    reports.Close();
    folder.Lock().LetGo();
    EndTheProcessNow(ending);
  }
  return processEnd.EndWith(ending);
}
