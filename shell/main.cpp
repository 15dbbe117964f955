// The program's entry: the six windows made in their fixed order, the main
// window shown centred with the about window above it, then the event loop.
#include <unistd.h>

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QSessionManager>
#include <QTimer>
#include <QTranslator>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/ui/pictures.h"
#include "levelling/core/leveller.h"
#include "levelling/gst/loudness_meter.h"
#include "playback/core/device_engine.h"
#include "playback/gst/decodable.h"
#include "playback/gst/gst_media_device.h"
#include "shell/about_window.h"
#include "shell/app_windows.h"
#include "shell/chain_commands.h"
#include "shell/core/folder_lock.h"
#include "shell/device_language.h"
#include "shell/emission_report_command.h"
#include "shell/error_box.h"
#include "shell/frameless_place.h"
#include "shell/main_window.h"
#include "shell/player.h"
#include "shell/posted_reports.h"
#include "shell/process_end.h"
#include "shell/process_start.h"
#include "shell/running_copy.h"
#include "shell/scale_fit.h"
#include "shell/shop_return.h"
#include "shell/shutdown_signals.h"
#include "shell/start_options.h"
#include "shell/startup_warmup.h"
#include "shell/url_launcher.h"
#include "shell/window_placement.h"

namespace {

// Calls `then` once, after the first paint of `window` has been handled.
class FirstPaintWatch : public QObject {
 public:
  FirstPaintWatch(QWidget* window, std::function<void()> then) : window_(window), then_(std::move(then)) {
    window_->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == window_ && event->type() == QEvent::Paint && then_) {
      window_->removeEventFilter(this);
      std::function<void()> then = std::move(then_);
      then_ = nullptr;
      then();
    }
    return false;
  }

 private:
  QWidget* window_;
  std::function<void()> then_;
};

// The engine's options: the pipelines the device gave up, and the levelling's
// threads left in reads (`levelling`), count towards the cap of threads left
// in calls that never returned; a queued file is handed over only once
// GStreamer finds a decoder for it.
DeviceEngine::Options EngineOptions(std::shared_ptr<std::atomic<int>> levelling) {
  DeviceEngine::Options options;
  options.stuckInDevices = [levelling] { return GstMediaDevice::StuckPipelines() + levelling->load(); };
  options.decodable = FileDecodes;
  return options;
}

}  // namespace

int main(int argc, char** argv) {
  SurviveBrokenPipes();
  RaiseTheDescriptorLimit();
  // Asked for the options, the player answers without a display.
  for (int i = 1; i < argc; ++i) {
    if (std::string_view(argv[i]) == "--help" || std::string_view(argv[i]) == "-h") {
      std::fputs(StartUsage().c_str(), stdout);
      return 0;
    }
  }
  // The device's texts in Spanish, asked for before any thread runs.
  AskForSpanishMessages();
  // The chain's status is printed without a window.
  if (const std::vector<std::string> arguments(argv + 1, argv + argc); AsksForChainStatus(arguments))
    return RunChainStatusCommand(arguments);
  // The certificate is made without a window, also where there is no display.
  if (const std::vector<std::string> arguments(argv + 1, argv + argc); AsksForReport(arguments)) {
    const StartOptions options = ParseStartOptions(arguments);
    if (!options.error.empty() || !options.unknown.empty()) {
      for (const std::string& unknown : options.unknown)
        std::fprintf(stderr, "tandemia: opci\xC3\xB3n desconocida: %s\n", unknown.c_str());
      if (!options.error.empty()) std::fprintf(stderr, "tandemia: %s\n", options.error.c_str());
      std::fputs(StartUsage().c_str(), stderr);
      return 2;
    }
    if (options.personalFolder) {
      const std::string failure = EnterFolder(PersonalFolder());
      if (!failure.empty()) {
        std::fprintf(stderr, "tandemia: %s\n", failure.c_str());
        return 1;
      }
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication reportApp(argc, argv);
    LetMessagesBeTranslated();
    return RunEmissionReportCommand(options);
  }
  // The pictures and the font configuration are read while the application
  // object connects to the display.
  StartWarmUp();
  const ScaleFit scaleFit(argc, argv);
  QApplication app(argc, argv);
  scaleFit.FitToTheScreen();
  // The application object has set the locale from the environment.
  LetMessagesBeTranslated();
  // The taskbar entry's name. Not the display name, which Qt would append to
  // every window title.
  QApplication::setApplicationName(QStringLiteral("Tandemia"));
  QApplication::setDesktopFileName(QStringLiteral("tandemia"));
  QApplication::setWindowIcon(QIcon(Picture(QStringLiteral(":/pictures/icon.png"))));

  // Qt's own Spanish texts for the standard dialogs, where installed; the
  // program's boxes name their buttons themselves.
  QTranslator qtSpanish;
  if (qtSpanish.load(QLocale(QLocale::Spanish, QLocale::Spain), QStringLiteral("qtbase"), QStringLiteral("_"),
                     QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    QApplication::installTranslator(&qtSpanish);

  // Qt has taken its own options out of argv.
  const StartOptions options = ParseStartOptions(std::vector<std::string>(argv + 1, argv + argc));
  if (!options.unknown.empty() || !options.error.empty()) {
    for (const std::string& unknown : options.unknown)
      std::fprintf(stderr, "tandemia: opci\xC3\xB3n desconocida: %s\n", unknown.c_str());
    if (!options.error.empty()) std::fprintf(stderr, "tandemia: %s\n", options.error.c_str());
    std::fputs(StartUsage().c_str(), stderr);
    return 2;
  }

  FinishWarmUp();
  // Ends the process once the objects below are gone.
  ProcessEnd processEnd;
  ErrorBox errors;
  DesktopUrlLauncher launcher(errors);
  // What other threads tell, for as long as the box is there.
  PostedReports reports(errors);

  // Where the state files and the log live, held by this copy alone before any
  // of them is read: a second copy in the same folder says so and ends.
  if (options.personalFolder) {
    const std::string failure = EnterFolder(PersonalFolder());
    if (!failure.empty()) {
      errors.Report(failure);
      return 1;
    }
  }
  std::error_code cwdError;
  const std::string startFolder = std::filesystem::current_path(cwdError).string();
  FolderLock folderLock(startFolder);
  const std::string socketPath = RunningCopySocketPath(startFolder, std::getenv("XDG_RUNTIME_DIR"));
  // Played anyway beside a copy that holds the folder and does not answer.
  bool beside = false;
  if (folderLock.GetState() == FolderLock::State::TakenByOther) {
    // The copy that runs there shows its window again; the box only when it
    // cannot be asked. One whose main thread has ended is not asked.
    if (!folderLock.HolderEnded() && AskRunningCopyToShow(socketPath)) return 0;
    if (socketPath.empty()) {
      errors.Report(AlreadyOpenHereText);
      return 1;
    }
    if (!AskToPlayBesideSilentCopy(startFolder, folderLock.HolderEnded())) return 1;
    beside = true;
    folderLock.TakeWhenFree();
  }

  auto levellingStuck = std::make_shared<std::atomic<int>>(0);
  // The sound library (its registry, playbin, the sink) is set up on the
  // engine's thread once the main window is on the screen, not before.
  auto engine = std::make_unique<DeviceEngine>(
      [warn = reports.Handler()] {
        auto made = std::make_unique<GstMediaDevice>(GstMediaDevice::Sink::Auto);
        // Told once per outage of the sound output, through the error box, so
        // that a shop never plays silence believing it plays music. The warning
        // comes from the engine's thread, in the middle of a start.
        made->SetWarningHandler(warn);
        return made;
      },
      EngineOptions(levellingStuck));
  DeviceEngine& deviceEngine = *engine;
  // A player without its sound library cannot do its work: say why and end.
  deviceEngine.SetUnavailableHandler(reports.Handler([] { QCoreApplication::exit(1); }));
  Player player(std::move(engine));
  // The lists' files are measured on a worker of low priority as their rows
  // come in; its threads stuck on a dead share and the engine's count
  // together towards the cap of threads left in reads that never returned.
  {
    Leveller::Options options;
    options.stuck = levellingStuck;
    options.measuring = false;  // until the load has said whether levelling is on
    options.stuckElsewhere = [&deviceEngine] {
      return deviceEngine.StuckThreads() + GstMediaDevice::StuckPipelines();
    };
    player.Levelling = std::make_unique<Leveller>(player.Tracks, player.Announcements,
                                                  std::filesystem::current_path(cwdError).string(),
                                                  MeasureLoudness, std::move(options));
  }
  // Told once, through the error box; the log's writer thread only posts it.
  player.Log.SetFailureHandler(reports.Handler());
  // A shop of a chain: its logs and its status go back to the central folder.
  const ShopReturn shopReturn(player.Log, startFolder);

  const AppWindows windows(player, errors, launcher);
  MainWindow& mainWindow = windows.Main();
  AboutWindow& aboutWindow = windows.About();
  mainWindow.SetPlayWhenLoaded(options.playWhenLoaded);
  // Beside a copy that may still write, nothing is saved.
  mainWindow.SetSavesNothing(beside && !folderLock.HolderEnded());

  // SIGTERM, SIGHUP, SIGINT and SIGQUIT: saved like a close, with nobody to ask
  // after a failure.
  ShutdownSignals shutdownSignals;
  QObject::connect(&shutdownSignals, &ShutdownSignals::Requested, &mainWindow, &MainWindow::SaveAndQuit);
  // The desktop session asks for its data before it ends.
  QObject::connect(&app, &QGuiApplication::commitDataRequest, &mainWindow,
                   [&mainWindow](QSessionManager&) { mainWindow.SaveQuietly(); });

  // Under a window manager Qt learns where the frameless windows lie.
  const FramelessPlace framelessPlace;
  CentreOnDesktop(&mainWindow);
  mainWindow.show();
  // No window manager keeps the about window on top everywhere: raise it again.
  if (aboutWindow.isVisible()) aboutWindow.raise();

  // A second start in this folder brings the window back, from "_" too.
  const RunningCopyListener runningCopy(
      folderLock.GetState() == FolderLock::State::Held || (beside && folderLock.HolderEnded())
          ? socketPath
          : std::string(),
      [&mainWindow] { mainWindow.ShowAgain(); });

  // The device is made once the main window has been painted, so that the
  // map is not held up by it (a zero timer can run before the window system
  // has even been asked to map it); a later fallback covers a window that is
  // never painted.
  bool preparing = false;
  auto prepare = [&deviceEngine, &preparing] {
    if (preparing) return;
    preparing = true;
    deviceEngine.Prepare();
  };
  FirstPaintWatch firstPaint(&mainWindow, [&app, prepare] { QTimer::singleShot(0, &app, prepare); });
  QTimer::singleShot(500, &app, prepare);

  const int status = app.exec();
  const int ending = status != 0 ? status : mainWindow.ExitStatus();
  // A save the start folder still holds up: nothing waits on that folder any
  // more, and nothing is torn down under the threads it holds.
  if (mainWindow.SaveHeldUp()) {
    reports.Close();
    folderLock.LetGo();
    EndTheProcessNow(ending);
  }
  return processEnd.EndWith(ending);
}
