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
#include "playback/gst/gst_media_device.h"
#include "shell/about_window.h"
#include "shell/app_windows.h"
#include "shell/core/folder_lock.h"
#include "shell/device_language.h"
#include "shell/emission_report_command.h"
#include "shell/error_box.h"
#include "shell/main_window.h"
#include "shell/player.h"
#include "shell/posted_reports.h"
#include "shell/process_end.h"
#include "shell/process_start.h"
#include "shell/running_copy.h"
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

// libfluidsynth loads a MIDI file's sound font in an OpenMP team, and libgomp
// keeps a team of one thread per core for every streaming thread that ever
// led one. libgomp reads OMP_NUM_THREADS once, as it is loaded with Qt's
// libraries, before main and before the C library has even set up its
// environment, so a setenv then is lost. Without the setting the program
// starts itself again at once, with OMP_NUM_THREADS=1 added, from its
// pre-initialiser, which runs before any library's; the desktop entries set
// it, so a start from the menu costs nothing. A value the user has set is
// left alone, and when the program cannot be started again it goes on as
// it is.
void LimitOpenMpTeams(int, char** argv, char** env) {
  constexpr char Name[] = "OMP_NUM_THREADS=";
  std::size_t count = 0;
  for (; env && env[count]; ++count)
    if (std::strncmp(env[count], Name, sizeof Name - 1) == 0) return;
  if (!argv) return;
  auto** changed = static_cast<char**>(__builtin_alloca((count + 2) * sizeof(char*)));
  for (std::size_t i = 0; i < count; ++i) changed[i] = env[i];
  static char setting[] = "OMP_NUM_THREADS=1";
  changed[count] = setting;
  changed[count + 1] = nullptr;
  ::execve("/proc/self/exe", argv, changed);
}
__attribute__((section(".preinit_array"), used)) void (*const limitOpenMpTeams)(int, char**,
                                                                                char**) = &LimitOpenMpTeams;

// The engine's options: the pipelines the device gave up, and the levelling's
// threads left in reads (`levelling`), count towards the cap of threads left
// in calls that never returned.
DeviceEngine::Options EngineOptions(std::shared_ptr<std::atomic<int>> levelling) {
  DeviceEngine::Options options;
  options.stuckInDevices = [levelling] { return GstMediaDevice::StuckPipelines() + levelling->load(); };
  return options;
}

// The QT_SCALE_FACTOR the user had, kept while the program starts itself
// again with a smaller one; "-" for none.
constexpr const char* ScaleBeforeFit = "TANDEMIA_SCALE_BEFORE_FIT";

// Qt reads QT_SCALE_FACTOR as the application object is made, so a scale at
// which the windows would not fit on the screen (a factor of 2 on a 1366x768
// screen) is found once it exists and before any window does: the program
// says so on stderr and starts itself again at once with the largest scale
// that fits. The start again sets the user's own value back, so that the
// programs it opens (the browser) get it.
void FitTheScaleToTheScreen(std::vector<char*>& startArguments) {
  if (const char* before = std::getenv(ScaleBeforeFit)) {
    if (std::strcmp(before, "-") == 0)
      ::unsetenv("QT_SCALE_FACTOR");
    else
      ::setenv("QT_SCALE_FACTOR", before, 1);
    ::unsetenv(ScaleBeforeFit);
    return;
  }
  const ScaleChoice choice = ScaleToFit(QGuiApplication::primaryScreen());
  if (choice.qtScale <= 0) return;
  std::fputs(choice.told.c_str(), stderr);
  const char* user = std::getenv("QT_SCALE_FACTOR");
  ::setenv(ScaleBeforeFit, user ? user : "-", 1);
  ::setenv("QT_SCALE_FACTOR", Hundredths(choice.qtScale).c_str(), 1);
  ::execv("/proc/self/exe", startArguments.data());
  // Not started again: it goes on as it is.
  ::unsetenv(ScaleBeforeFit);
  if (user)
    ::setenv("QT_SCALE_FACTOR", user, 1);
  else
    ::unsetenv("QT_SCALE_FACTOR");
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
  // Qt takes its own options out of argv; a start again needs them all.
  std::vector<char*> startArguments(argv, argv + argc + 1);
  QApplication app(argc, argv);
  FitTheScaleToTheScreen(startArguments);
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
