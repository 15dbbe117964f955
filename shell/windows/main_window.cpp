#include "shell/windows/main_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <build_settings.h>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "common/ui/error_report.h"
#include "display/core/now_playing.h"
#include "display/ui/now_playing_strip.h"
#include "library/core/central_schedules.h"
#include "library/core/central_spots.h"
#include "library/core/chain_settings.h"
#include "library/core/level_settings_file.h"
#include "library/core/removal.h"
#include "library/core/state_files.h"
#include "playback/core/media_engine.h"
#include "playback/core/scheduler.h"
#include "playback/ui/play_list_model.h"
#include "playback/ui/play_list_view.h"
#include "shell/boxes/error_box.h"
#include "shell/boxes/kept_above.h"
#include "shell/player/opening_hours_keeper.h"
#include "shell/player/play_event_relay.h"
#include "shell/player/player.h"
#include "shell/process/background_save.h"
#include "shell/process/url_launcher.h"
#include "shell/windows/announcement_menu.h"
#include "shell/windows/emission_report_menu.h"
#include "shell/windows/reference_text.h"
#include "shell/windows/schedule_rows.h"
#include "shell/windows/schedule_window.h"
#include "shell/windows/window_placement.h"
#include "text/core/windows1252.h"

namespace {

QString FromWindows1252(const char* bytes) { return QString::fromStdString(Windows1252ToUtf8(bytes)); }

enum class DefaultAnswer { Yes, No };
enum class Answer { Yes, No, Settled };

// Asks a yes/no question, answered by Enter with `byDefault` and by Escape
// with "No". While it waits, `settled` (when given) is looked at every 50 ms:
// once true, the box goes by itself with Answer::Settled.
Answer Ask(QWidget* owner, const QString& title, const QString& text, QMessageBox::Icon icon,
           DefaultAnswer byDefault, const std::function<bool()>& settled = {}) {
  QMessageBox box(icon, title, text, QMessageBox::NoButton, owner);
  // Only the main window waits for the answer: an open browser stays usable.
  box.setWindowModality(Qt::WindowModal);
  // Above the windows that stay on top, or a window manager hides it beneath them.
  box.setWindowFlag(Qt::WindowStaysOnTopHint);
  QPushButton* yes = box.addButton(QStringLiteral("Sí"), QMessageBox::YesRole);
  QPushButton* no = box.addButton(QStringLiteral("No"), QMessageBox::NoRole);
  box.setDefaultButton(byDefault == DefaultAnswer::Yes ? yes : no);
  box.setEscapeButton(no);
  const KeptAbove kept(&box);
  bool wasSettled = false;
  QTimer watch;
  if (settled) {
    watch.setInterval(50);
    QObject::connect(&watch, &QTimer::timeout, &box, [&] {
      if (!settled()) return;
      wasSettled = true;
      box.done(QDialog::Rejected);
    });
    watch.start();
  }
  box.exec();
  if (wasSettled) return Answer::Settled;
  return box.clickedButton() == yes ? Answer::Yes : Answer::No;
}

// True on "Sí".
bool AskYesNo(QWidget* owner, const QString& title, const QString& text, QMessageBox::Icon icon,
              DefaultAnswer byDefault) {
  return Ask(owner, title, text, icon, byDefault) == Answer::Yes;
}

}  // namespace

std::string InstalledDataDirectory() {
  return QFile::encodeName(
             QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../share/tandemia")))
      .toStdString();
}

std::string FindManual(const std::string& startDirectory, const std::string& dataDirectory) {
  namespace fs = std::filesystem;
  for (const std::string& place : {startDirectory, dataDirectory}) {
    if (place.empty()) continue;
    std::error_code ec;
    const fs::path page = fs::path(place) / "manual.html";
    if (fs::is_regular_file(page, ec)) return page.string();
  }
  return {};
}

MainWindow::MainWindow(Player& player, ErrorReporter& errors, UrlLauncher& launcher, QWidget* parent)
    : QWidget(parent),
      player_(player),
      errors_(errors),
      launcher_(launcher),
      quit_([] { QCoreApplication::quit(); }) {
  BuildControls();
  // The check box writes the random flag at every change.
  randomBox_->setChecked(player_.Settings.RandomOrder);
  connect(randomBox_, &QCheckBox::toggled, this, [this](bool on) { player_.Settings.RandomOrder = on; });
  nowPlaying_ = std::make_unique<NowPlaying>(*strip_);
  scheduler_ = std::make_unique<Scheduler>(
      player_.Tracks, player_.Announcements, player_.Engine(), player_.Settings, *nowPlaying_,
      [this](std::uint32_t n) { return player_.Random(n); }, tandemia::build::InterruptTicks);
  events_ = std::make_unique<PlayEventRelay>(player_.Log, *trackModel_, *announcementModel_);
  scheduler_->SetLogSink(events_.get());
  // The schedules are read at each announcement's turn; a change is saved at once.
  scheduler_->SetSpotSchedules(&player_.Schedules, LocalTimeNow);
  player_.Schedules.SetChangeListener([this] {
    if (player_.Lifecycle.Loaded() && !savesNothing_ && !player_.Lifecycle.Closing())
      inFlight_ = player_.SchedulesFile.SaveChange(player_.StartDirectory, inFlight_);
  });
  // Each start at its file's levelling gain, read from what was measured.
  scheduler_->SetGainSource([this](bool announcement, const std::string& path) {
    return player_.Levelling ? player_.Levelling->Gain(announcement, path, player_.Levels) : 1.0;
  });
  // The engine speaks from threads of its own; what it says is handled here,
  // as soon as the event loop gets to it, and dropped once the window is gone.
  player_.Engine().SetEventHandler([this](EngineEvent event) {
    QMetaObject::invokeMethod(
        this, [this, event = std::move(event)] { OnEngineEvent(event); }, Qt::QueuedConnection);
  });
  SetUpRun();
  hours_ = new OpeningHoursKeeper(
      player_,
      {[this] { return scheduler_->Playing() != 0; }, [this] { PlayWhenLevelsKnown(); },
       [this] { StopWith(PlayEventResult::OutOfHours); }},
      this);
  // The announcement list's context menu: a spot at once, its schedule, the
  // monthly certificate.
  reportMenu_ = new EmissionReportMenu(
      announcementList_, [this] { return player_.StartDirectory; }, errors_, launcher_);
  AnnouncementMenu::Actions actions;
  actions.airNow = [this](int row) { RunTick([this, row] { scheduler_->AirNow(row); }); };
  actions.schedule = [this](const std::vector<int>& rows) { OpenSchedule(rows); };
  announcementMenu_ = new AnnouncementMenu(announcementList_, *reportMenu_, std::move(actions));
  // Both timers run from the window's creation; their ticks come once the
  // event loop runs.
  tickTimer_->start();
  stripTimer_->start();
}

void MainWindow::OpenSchedule(const std::vector<int>& rows) {
  if (FollowsCentralFolder(player_.Chain)) return errors_.Report(Windows1252ToUtf8(FollowedScheduleText));
  std::vector<std::string> paths;
  for (const int row : rows)
    if (static_cast<std::size_t>(row) < player_.Announcements.RowCount())
      paths.push_back(player_.Announcements.Row(static_cast<std::size_t>(row)).SubItems[0]);
  if (paths.empty()) return;
  // The rows chosen first: its schedule is the one shown.
  const AnnouncementSchedule* shown = player_.Schedules.Find(paths.front());
  ScheduleWindow window(
      shown ? *shown : AnnouncementSchedule{},
      LocalTimeAt(std::chrono::system_clock::to_time_t(std::chrono::system_clock::now())).Date, errors_,
      this);
  if (window.exec() != QDialog::Accepted) return;
  // By path: a removal while the window was open takes nothing from it.
  player_.Schedules.SetEach(paths, window.Accepted());
  scheduleRows_->Refresh();
}

MainWindow::~MainWindow() {
  player_.Engine().SetEventHandler(nullptr);
  player_.Schedules.SetChangeListener(nullptr);
}

void MainWindow::SetUpRun() {
  const auto ticks = std::chrono::steady_clock::now().time_since_epoch().count();
  player_.Generator.seed(static_cast<std::uint32_t>(ticks));
  std::error_code ec;
  const std::filesystem::path current = std::filesystem::current_path(ec);
  player_.StartDirectory = ec ? std::string() : current.string();
  player_.Log.SetFolder(player_.StartDirectory);
  // The strip's brush is StripColor from its making; nothing is drawn on it
  // before the first Play, so the banner shows through.
  referenceLabel_->setText(ReferenceLabelText());
}

void MainWindow::SetWindows(QWidget* trackBrowser, QWidget* settingsWindow, QWidget* informationWindow,
                            QWidget* announcementBrowser) {
  trackBrowser_ = trackBrowser;
  settingsWindow_ = settingsWindow;
  informationWindow_ = informationWindow;
  announcementBrowser_ = announcementBrowser;
}

void MainWindow::MakeWindowsNow() {
  if (!makeWindows_) return;
  const std::function<void()> make = std::move(makeWindows_);
  makeWindows_ = nullptr;
  make();
}

void MainWindow::Report(const std::exception& error) { errors_.Report(error.what()); }

// The banner drag ----------------------------------------------------------

void MainWindow::OnBannerPressed(Qt::MouseButton button, int x, int y) {
  dragButton_ = button;
  dragging_ = true;
  dragOriginX_ = x;
  dragOriginY_ = y;
}

void MainWindow::OnBannerMoved(int x, int y) {
  if (dragButton_ != Qt::LeftButton || !dragging_) return;
  move(pos() + QPoint(x - dragOriginX_, y - dragOriginY_));
}

void MainWindow::OnBannerReleased(Qt::MouseButton button) {
  dragButton_ = button;
  dragging_ = false;
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
  if (watched == banner_) {
    switch (event->type()) {
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonDblClick: {
        auto* e = static_cast<QMouseEvent*>(event);
        const QPoint at = e->position().toPoint();
        OnBannerPressed(e->button(), at.x(), at.y());
        return true;
      }
      case QEvent::MouseMove: {
        const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
        OnBannerMoved(at.x(), at.y());
        return true;
      }
      case QEvent::MouseButtonRelease:
        OnBannerReleased(static_cast<QMouseEvent*>(event)->button());
        return true;
      default: break;
    }
  } else if (trackList_ && watched == trackList_->viewport() &&
             event->type() == QEvent::MouseButtonDblClick) {
    OnTrackDoubleClicked();
  }
  return QWidget::eventFilter(watched, event);
}

// Buttons ------------------------------------------------------------------

void MainWindow::OnCloseClicked() { close(); }

void MainWindow::OnMinimiseClicked() {
  // The whole application leaves the screen; restoring the main window brings
  // back the others that were open.
  minimised_.clear();
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (w == this || !w->isVisible() || w->isMinimized()) continue;
    if (w->windowType() == Qt::Popup || w->windowType() == Qt::ToolTip) continue;
    minimised_.emplace_back(w);
    w->showMinimized();
  }
  showMinimized();
}

void MainWindow::ShowAgain() {
  // Restoring brings back the windows "_" took away (changeEvent).
  if (isMinimized()) setWindowState(windowState() & ~Qt::WindowMinimized);
  show();
  raise();
  activateWindow();
  // The windows open over it stay over it.
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (w == this || !w->isVisible() || w->isMinimized()) continue;
    if (w->windowType() == Qt::Popup || w->windowType() == Qt::ToolTip) continue;
    w->raise();
  }
}

void MainWindow::changeEvent(QEvent* event) {
  if (event->type() == QEvent::WindowStateChange && !isMinimized() && !minimised_.empty()) {
    const auto others = std::move(minimised_);
    minimised_.clear();
    // A window hidden while minimised (the about window's timer) stays hidden.
    for (const QPointer<QWidget>& w : others)
      if (w && w->isVisible()) w->showNormal();
  }
  QWidget::changeEvent(event);
}

void MainWindow::OnAddTracksClicked() {
  MakeWindowsNow();
  if (trackBrowser_) ShowAndRaise(trackBrowser_, FirstPlace::OverOwner, this);
}

void MainWindow::OnSettingsClicked() {
  MakeWindowsNow();
  if (settingsWindow_) ShowAndRaise(settingsWindow_, FirstPlace::OverOwnerWithFrame, this);
}

void MainWindow::OnAddAnnouncementsClicked() {
  MakeWindowsNow();
  if (FollowsCentralFolder(player_.Chain)) return errors_.Report(Windows1252ToUtf8(FollowedListText));
  if (announcementBrowser_) ShowAndRaise(announcementBrowser_, FirstPlace::OverOwner, this);
}

void MainWindow::OnInformationClicked() {
  MakeWindowsNow();
  if (informationWindow_) ShowAndRaise(informationWindow_, FirstPlace::Desktop, this);
}

void MainWindow::OnPlayClicked() {
  pressOwed_ = false;
  try {
    if (scheduler_->Play()) {
      // The rows past the list's limit are not played either.
      ClearHiddenMarkers(player_.Loaded);
      // PARAR first: a focus on REPRODUCIR passes on to it.
      stopButton_->setEnabled(true);
      playButton_->setEnabled(false);
      WakeTimers();
      // The strip's frame comes first, as the display's tick came before the
      // scheduler's when the first item waited for it: the text there (none
      // at the first Play) sets the strip's motion going, so that a new text
      // wider than the strip moves from the first Play on.
      strip_->DrawFrame(*nowPlaying_, scheduler_->Playing());
      // The first item starts now, not at the next tick.
      RunTick([this] { scheduler_->StartNow(); });
    }
  } catch (const std::exception& e) {
    Report(e);
  }
}

void MainWindow::OnStopClicked() {
  hours_->StoppedByUser();
  StopWith(PlayEventResult::Stopped);
}

void MainWindow::StopWith(PlayEventResult why) {
  pressOwed_ = false;
  if (!scheduler_->Stop(why)) return;
  ShowStopped();
  SleepWhenIdle();
}

void MainWindow::ShowStopped() {
  playButton_->setEnabled(true);
  // A focus on PARAR goes back to REPRODUCIR, not on to the next control.
  if (stopButton_->hasFocus()) playButton_->setFocus(Qt::OtherFocusReason);
  stopButton_->setEnabled(false);
}

void MainWindow::OnTrackDoubleClicked() {
  try {
    scheduler_->Jump(trackList_->ItemIndex());
  } catch (const std::exception& e) {
    Report(e);
  }
  // The row jumped to starts now, not at the next tick.
  RunTick([this] { scheduler_->StartNow(); });
}

bool MainWindow::AskRemoval() {
  return AskYesNo(this, FromWindows1252(RemovalTitle), FromWindows1252(RemovalQuestion), QMessageBox::NoIcon,
                  DefaultAnswer::Yes);
}

void MainWindow::RemoveSelected(PlayList& list, PlayListView* view) {
  const std::size_t countBefore = list.RowCount();
  // The timers keep firing while the question is open: the selection and the
  // scheduler's row numbers are read once it has been answered.
  if (!AskRemoval()) return;
  try {
    RemoveSelectedRows(list, view->SelectedRows(list.RowCount()), countBefore, *scheduler_);
  } catch (const std::exception& e) {
    Report(e);
  }
}

void MainWindow::OnRemoveTracksClicked() { RemoveSelected(player_.Tracks, trackList_); }

void MainWindow::OnRemoveAnnouncementsClicked() {
  if (FollowsCentralFolder(player_.Chain)) return errors_.Report(Windows1252ToUtf8(FollowedListText));
  RemoveSelected(player_.Announcements, announcementList_);
}

void MainWindow::OnHelpClicked() {
  // Opened by the desktop's handler for the page, never through a shell; the
  // launcher says so when no program took it.
  const std::string page = FindManual(player_.StartDirectory, InstalledDataDirectory());
  if (page.empty()) return;
  launcher_.Open(QUrl::fromLocalFile(QFile::decodeName(QByteArray::fromStdString(page))));
}

// Timers -------------------------------------------------------------------

// A timer's own slot is not entered again while it runs, so a box opened
// inside a tick would hold that timer still until the box is answered. The
// ticks report after they have returned: the box's loop then goes on ticking
// and playing, as the error box must let it.
void MainWindow::OnTick() {
  RunTick([this] { scheduler_->Tick(); });
}

// While stopped nothing moves: once the load has run and after each Stop the
// timers stop, so that an idle player does not wake the machine ten times a
// second all day, and they start again with Play. Only a timer stopped here
// is started again.
void MainWindow::SleepWhenIdle() {
  if (scheduler_->Playing() || !player_.Lifecycle.Loaded()) return;
  for (QTimer* timer : {tickTimer_, stripTimer_}) {
    if (!timer->isActive()) continue;
    timer->stop();
    asleep_.push_back(timer);
  }
}

void MainWindow::WakeTimers() {
  for (QTimer* timer : asleep_) timer->start();
  asleep_.clear();
}

void MainWindow::OnEngineEvent(const EngineEvent& event) {
  RunTick([this, &event] { scheduler_->OnEngineEvent(event); });
  if (Scheduler::NextStartsAtOnce(event)) RunTick([this] { scheduler_->OnItemEnded(); });
}

void MainWindow::RunTick(const std::function<void()>& tick) {
  try {
    tick();
  } catch (const NoTrackPlayableError& e) {
    // Playback goes on: the list is tried again later. Its text is
    // Windows-1252, as the interface's are.
    ReportLater(errors_, Windows1252ToUtf8(e.what()));
  } catch (const std::exception& e) {
    ReportLater(errors_, e.what());
  }
}

void MainWindow::OnStripTick() {
  MakeWindowsNow();
  if (player_.Lifecycle.TakeLoad()) {
    const bool loaded = LoadConfigAndTrackList();
    // A long track list: the announcements are read a moment later, after
    // the events that came meanwhile (a zero timer would run before them), so
    // that two full lists are not read in one go while the window waits.
    if (loaded && player_.Tracks.RowCount() > RowsLoadedInOneGo) {
      QTimer::singleShot(LoadStepGap, this, [this] {
        if (!player_.Lifecycle.Closing()) FinishLoad(true);
      });
      return;
    }
    FinishLoad(loaded);
    if (!loaded) return;
  }
  strip_->DrawFrame(*nowPlaying_, scheduler_->Playing());
}

void MainWindow::PlayWhenLevelsKnown() {
  if (!player_.Levelling || !player_.Levels.On) {
    OnPlayClicked();
    return;
  }
  pressOwed_ = true;
  // Told from the leveller's worker: only posted from there, and dropped
  // once the window is gone.
  const QPointer<MainWindow> self(this);
  player_.Levelling->WhenCacheRead([self] {
    QMetaObject::invokeMethod(
        qApp,
        [self] {
          if (self) self->PressPlayByItself();
        },
        Qt::QueuedConnection);
  });
  QTimer::singleShot(KeptLevelsBound, this, &MainWindow::PressPlayByItself);
}

void MainWindow::PressPlayByItself() {
  if (pressOwed_) OnPlayClicked();
}

bool MainWindow::LoadConfigAndTrackList() {
  try {
    player_.Loaded = LoadConfigAndTracks(player_.StartDirectory, player_.Settings, player_.Tracks);
    return true;
  } catch (const ConversionError& e) {
    // The text quotes the line of config.ini, which holds Windows-1252 bytes.
    ReportLater(errors_, Windows1252ToUtf8(e.what()));
  } catch (const std::exception& e) {
    ReportLater(errors_, e.what());
  }
  return false;
}

void MainWindow::FinishLoad(bool loaded) {
  if (loaded) {
    try {
      LoadAnnouncements(player_.StartDirectory, player_.Announcements, player_.Loaded);
      const std::string hidden = HiddenRowsMessage(player_.Loaded, player_.Tracks, player_.Announcements);
      if (!hidden.empty()) ReportLater(errors_, hidden);
    } catch (const std::exception& e) {
      ReportLater(errors_, e.what());
      loaded = false;
    }
  }
  player_.Levels = LoadLevelSettings(player_.StartDirectory);
  player_.SchedulesFile.Load(player_.StartDirectory);
  player_.Chain = LoadChainSettings(player_.StartDirectory);
  // The spots out of their schedule as loaded, and the time of the next change.
  scheduleRows_->Refresh();
  if (player_.Levelling) player_.Levelling->SetMeasuring(player_.Levels.On);
  // Also what a load that stopped at a bad line had already written.
  randomBox_->setChecked(player_.Settings.RandomOrder);
  emit SettingsLoaded();
  hours_->Load();
  if (loaded && playWhenLoaded_) hours_->PressWhenKnown();
  SleepWhenIdle();
}

// Closing ------------------------------------------------------------------

SaveOutcome MainWindow::Save(std::chrono::milliseconds bound) {
  SaveOutcome saved =
      SaveInTheBackground(player_.StartDirectory, player_.Settings, player_.Tracks, player_.Announcements,
                          player_.Loaded, bound, &player_.Levels, inFlight_, player_.SchedulesFile.ToSave(),
                          player_.HoursFileLeft ? nullptr : &player_.Hours, &player_.Chain);
  inFlight_ = saved.still;
  return saved;
}

bool MainWindow::SaveHeldUp() const { return inFlight_ && !inFlight_->Ended(); }

bool MainWindow::SaveQuietly() {
  if (!player_.Lifecycle.Loaded() || savesNothing_) return true;
  // The end of the program waits for the save this long at most, whatever
  // holds the start folder up.
  const SaveOutcome saved = Save(QuietSaveBound);
  if (saved.kind == SaveOutcome::Kind::Saved) return true;
  // Nobody is asked: the reason goes where a session's errors go.
  std::fprintf(stderr, "tandemia: %s\n", saved.text.c_str());
  return false;
}

void MainWindow::SaveAndQuit() {
  // A save that failed ends the program with a status that says so.
  if (!SaveQuietly()) exitStatus_ = 1;
  scheduler_->Close();  // the log tells the end of what sounds
  player_.Lifecycle.BeginClosing();
  hide();
  quit_();
}

bool MainWindow::SaveBeforeClose() {
  // Before the one-time load the lists and settings are the defaults: saved,
  // they would take the place of the files the load has yet to read.
  if (!player_.Lifecycle.Loaded() || savesNothing_) return true;
  if (saving_) return false;  // a second close while the first one saves
  saving_ = true;
  SaveOutcome saved = Save(CloseSaveBound);
  if (saved.kind == SaveOutcome::Kind::NoAnswer) {
    // "No" by default, as below. The question says what is known: not saved
    // yet; the save goes on and may still end, whichever the answer.
    const std::shared_ptr<const SaveInFlight> still = saved.still;
    const Answer answer = Ask(this, QStringLiteral("Tandemia"),
                              QString::fromStdString(WithFullStop(saved.text)) + QStringLiteral("\n\n") +
                                  FromWindows1252(QuitUnsavedQuestion),
                              QMessageBox::Warning, DefaultAnswer::No, [still] { return still->Ended(); });
    if (answer != Answer::Settled) {
      saving_ = false;
      return answer == Answer::Yes || player_.Lifecycle.Closing();
    }
    saved = still->Outcome();
  }
  saving_ = false;
  if (saved.kind == SaveOutcome::Kind::Saved) {
    // Files that could not be read at start-up were left as they were: said
    // once, at the first close that gets this far.
    const std::string leftAlone = LeftAsTheyWereMessage(player_.Loaded);
    if (!leftAlone.empty() && !toldLeftAlone_) {
      toldLeftAlone_ = true;
      errors_.Report(leftAlone);
    }
    return true;
  }
  errors_.Report(saved.text);
  if (player_.Lifecycle.Closing()) return true;  // a shutdown came while the error was on screen
  // "No" by default: a hurried Enter after the error box must not throw the
  // session's lists away.
  return AskYesNo(this, QStringLiteral("Tandemia"), FromWindows1252(QuitWithoutSavingQuestion),
                  QMessageBox::Warning, DefaultAnswer::No);
}

void MainWindow::closeEvent(QCloseEvent* event) {
  if (player_.Lifecycle.Closing()) {
    event->accept();
    return;
  }
  if (!SaveBeforeClose()) {
    event->ignore();
    return;
  }
  scheduler_->Close();  // the log tells the end of what sounds
  player_.Lifecycle.BeginClosing();
  event->accept();
  quit_();
}
