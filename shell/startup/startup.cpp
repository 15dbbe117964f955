#include "shell/startup/startup.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QSessionManager>
#include <QTimer>
#include <QTranslator>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "common/ui/error_report.h"
#include "common/ui/pictures.h"
#include "levelling/core/leveller.h"
#include "levelling/gst/loudness_meter.h"
#include "playback/core/device_engine.h"
#include "playback/gst/decodable.h"
#include "playback/gst/gst_media_device.h"
#include "shell/command_line/emission_report_command.h"
#include "shell/command_line/start_options.h"
#include "shell/player/player.h"
#include "shell/process/posted_reports.h"
#include "shell/process/shutdown_signals.h"
#include "shell/startup/device_language.h"
#include "shell/startup/running_copy.h"
#include "shell/windows/main_window.h"

bool AsksForHelp(int argc, char** argv) {
  for (int i = 1; i < argc; ++i)
    if (std::string_view(argv[i]) == "--help" || std::string_view(argv[i]) == "-h") return true;
  return false;
}

bool SayWrongOptions(const StartOptions& options) {
  if (options.error.empty() && options.unknown.empty()) return false;
  for (const std::string& unknown : options.unknown)
    std::fprintf(stderr, "tandemia: opci\xC3\xB3n desconocida: %s\n", unknown.c_str());
  if (!options.error.empty()) std::fprintf(stderr, "tandemia: %s\n", options.error.c_str());
  std::fputs(StartUsage().c_str(), stderr);
  return true;
}

int MakeReportWithoutWindow(int argc, char** argv) {
  const StartOptions options = ParseStartOptions(std::vector<std::string>(argv + 1, argv + argc));
  if (SayWrongOptions(options)) return 2;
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

void NameTheApplication(QTranslator& qtSpanish) {
  // The application object has set the locale from the environment.
  LetMessagesBeTranslated();
  // The name the window manager groups the windows under (WM_CLASS), not the
  // display name, which Qt would append to every window title; the desktop
  // entry tandemia.desktop is the one the desktop matches them with.
  QApplication::setApplicationName(QStringLiteral("Tandemia"));
  QApplication::setDesktopFileName(QStringLiteral("tandemia"));
  QApplication::setWindowIcon(QIcon(Picture(QStringLiteral(":/pictures/icon.png"))));
  // The program's boxes name their buttons themselves.
  if (qtSpanish.load(QLocale(QLocale::Spanish, QLocale::Spain), QStringLiteral("qtbase"), QStringLiteral("_"),
                     QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    QApplication::installTranslator(&qtSpanish);
}

std::optional<int> StartFolder::Take(bool personalFolder, ErrorReporter& errors) {
  if (personalFolder) {
    const std::string failure = EnterFolder(PersonalFolder());
    if (!failure.empty()) {
      errors.Report(failure);
      return 1;
    }
  }
  std::error_code cwdError;
  const std::string folder = std::filesystem::current_path(cwdError).string();
  lock_ = std::make_unique<FolderLock>(folder);
  socketPath_ = RunningCopySocketPath(folder, std::getenv("XDG_RUNTIME_DIR"));
  if (lock_->GetState() != FolderLock::State::TakenByOther) return std::nullopt;
  // The copy that runs there shows its window again; the box only when it
  // cannot be asked. One whose main thread has ended is not asked.
  if (!lock_->HolderEnded() && AskRunningCopyToShow(socketPath_)) return 0;
  if (socketPath_.empty()) {
    errors.Report(AlreadyOpenHereText);
    return 1;
  }
  if (!AskToPlayBesideSilentCopy(folder, lock_->HolderEnded())) return 1;
  beside_ = true;
  lock_->TakeWhenFree();
  return std::nullopt;
}

std::string StartFolder::ListenerSocket() const {
  const bool listens = lock_->GetState() == FolderLock::State::Held || (beside_ && lock_->HolderEnded());
  return listens ? socketPath_ : std::string();
}

std::unique_ptr<DeviceEngine> MakeEngine(const PostedReports& reports,
                                         std::shared_ptr<LeftBehind> levellingStuck,
                                         const TestDurations& test) {
  DeviceEngine::Options options;
  // The pipelines the device gave up, and the levelling's threads left in
  // reads, count towards the cap of threads left in calls that never
  // returned; a queued file is handed over only once GStreamer finds a
  // decoder for it.
  options.stuckInDevices = [levellingStuck] {
    return GstMediaDevice::StuckPipelines() + levellingStuck->Count();
  };
  options.decodable = FileDecodes;
  options.tagDeadline = test.tag.value_or(options.tagDeadline);
  options.firstLookDeadline = test.firstLook.value_or(options.firstLookDeadline);
  options.openDeadline = test.open.value_or(options.openDeadline);
  options.fileLookDeadline = test.fileLook.value_or(options.fileLookDeadline);
  options.stallAfter = test.stall.value_or(options.stallAfter);
  options.retryShareEvery = test.retry.value_or(options.retryShareEvery);
  auto engine = std::make_unique<DeviceEngine>(
      [warn = reports.Handler()] {
        auto made = std::make_unique<GstMediaDevice>(GstMediaDevice::Sink::Auto);
        // Told once per outage of the sound output, through the error box, so
        // that a shop never plays silence believing it plays music. The warning
        // comes from the engine's thread, in the middle of a start.
        made->SetWarningHandler(warn);
        return made;
      },
      std::move(options));
  // A player without its sound library cannot do its work: say why and end.
  engine->SetUnavailableHandler(reports.Handler([] { QCoreApplication::exit(1); }));
  return engine;
}

std::unique_ptr<Leveller> MakeLeveller(Player& player, DeviceEngine& engine,
                                       std::shared_ptr<LeftBehind> stuck) {
  Leveller::Options options;
  options.stuck = std::move(stuck);
  options.measuring = false;  // until the load has said whether levelling is on
  options.stuckElsewhere = [&engine] { return engine.StuckThreads() + GstMediaDevice::StuckPipelines(); };
  std::error_code cwdError;
  return std::make_unique<Leveller>(player.Tracks, player.Announcements,
                                    std::filesystem::current_path(cwdError).string(), MeasureLoudness,
                                    std::move(options));
}

void SaveAtTheEnd(const ShutdownSignals& shutdown, QApplication& app, MainWindow& mainWindow) {
  QObject::connect(&shutdown, &ShutdownSignals::Requested, &mainWindow, &MainWindow::SaveAndQuit);
  QObject::connect(&app, &QGuiApplication::commitDataRequest, &mainWindow,
                   [&mainWindow](QSessionManager&) { mainWindow.SaveQuietly(); });
}

AfterFirstPaint::AfterFirstPaint(QWidget* window, std::function<void()> then, int fallbackMs)
    : window_(window),
      then_(std::move(then)) {
  window_->installEventFilter(this);
  QTimer::singleShot(fallbackMs, this, [this] { Run(); });
}

bool AfterFirstPaint::eventFilter(QObject* watched, QEvent* event) {
  if (watched == window_ && event->type() == QEvent::Paint) {
    window_->removeEventFilter(this);
    QTimer::singleShot(0, this, [this] { Run(); });
  }
  return false;
}

void AfterFirstPaint::Run() {
  if (!then_) return;
  window_->removeEventFilter(this);
  const std::function<void()> then = std::move(then_);
  then_ = nullptr;
  then();
}
