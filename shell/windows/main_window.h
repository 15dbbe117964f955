// The main window: a borderless panel of fixed size holding the two play lists,
// Play and Stop, the now-playing strip and the buttons that open the other
// windows. Its handlers turn events into calls on the scheduler, the list
// editing and the state files, and show what comes back; the two timers drive
// playback (every second) and the one-time load and the strip (every 100 ms).
#pragma once

#include <QPointer>
#include <QWidget>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

struct EngineEvent;
enum class PlayEventResult;
struct SaveOutcome;
class SaveInFlight;
class AnnouncementMenu;
class EmissionReportMenu;
class ScheduleRows;
class ErrorReporter;
class NowPlaying;
class NowPlayingStrip;
class OpeningHoursKeeper;
class Player;
class PlayEventRelay;
class PlayList;
class PlayListModel;
class PlayListView;
class QCheckBox;
class QFrame;
class QLabel;
class QTimer;
class QToolButton;
class Scheduler;
class UrlLauncher;

class MainWindow : public QWidget {
  Q_OBJECT

 public:
  MainWindow(Player& player, ErrorReporter& errors, UrlLauncher& launcher, QWidget* parent = nullptr);
  ~MainWindow() override;

  // The windows its buttons show; made after the main window.
  void SetWindows(QWidget* trackBrowser, QWidget* settingsWindow, QWidget* informationWindow,
                  QWidget* announcementBrowser);
  // What makes those windows, run once when they are first needed unless
  // they were made before: at the strip's tick (the one-time load waits for
  // them) or when a button that shows one of them is pressed.
  void SetWindowsMaker(std::function<void()> make) { makeWindows_ = std::move(make); }
  // What ends the program once the main window has closed; QCoreApplication::quit
  // unless a test replaces it.
  void SetQuitAction(std::function<void()> quit) { quit_ = std::move(quit); }
  // --reproducir: REPRODUCIR is pressed by itself once the saved lists have
  // been loaded (which does nothing when the track list is empty) and the
  // opening hours read: while the shop is closed, at its opening
  // (OpeningHoursKeeper::PressWhenKnown). With
  // levelling on, the press waits until the leveller has read the kept
  // measurements (Leveller::WhenCacheRead), so that the first track plays at
  // its gain, or KeptLevelsBound at most: a start folder that does not
  // answer plays unlevelled rather than not at all. A press of REPRODUCIR or
  // PARAR meanwhile takes its place.
  void SetPlayWhenLoaded(bool on) { playWhenLoaded_ = on; }
  static constexpr std::chrono::milliseconds KeptLevelsBound{3000};
  // Played beside another copy of the folder that may still write its
  // files: no save writes anything (the lists and settings stay as they are).
  void SetSavesNothing(bool on) { savesNothing_ = on; }

  Scheduler& Schedule() { return *scheduler_; }
  // What follows the shop's opening hours: it stops the programme at a
  // closing and starts it again at the opening, and it makes --reproducir's
  // press wait for the opening when the shop is closed.
  OpeningHoursKeeper& Hours() { return *hours_; }

  // Saves without asking anything (the session's end, SIGTERM); returns whether
  // the save succeeded. Before the one-time load has run, nothing is saved
  // (the files stay as they are), as at every close.
  bool SaveQuietly();
  // SIGTERM: save, then quit, whatever the save gave; a failed save is said
  // on stderr and makes ExitStatus() 1.
  void SaveAndQuit();
  int ExitStatus() const { return exitStatus_; }
  // A save that the start folder held up beyond its bound is still in flight.
  bool SaveHeldUp() const;

  // The controls that the tests drive and look at.
  QLabel* Banner() const { return banner_; }
  QToolButton* CloseButton() const { return closeButton_; }
  QToolButton* MinimiseButton() const { return minimiseButton_; }
  QToolButton* AddTracksButton() const { return addTracksButton_; }
  QToolButton* PlayButton() const { return playButton_; }
  QToolButton* RemoveTracksButton() const { return removeTracksButton_; }
  QToolButton* StopButton() const { return stopButton_; }
  QToolButton* SettingsButton() const { return settingsButton_; }
  QLabel* ReferenceLabel() const { return referenceLabel_; }
  QToolButton* AddAnnouncementsButton() const { return addAnnouncementsButton_; }
  QToolButton* RemoveAnnouncementsButton() const { return removeAnnouncementsButton_; }
  QToolButton* InformationButton() const { return informationButton_; }
  QToolButton* HelpButton() const { return helpButton_; }
  PlayListView* TrackList() const { return trackList_; }
  PlayListView* AnnouncementList() const { return announcementList_; }
  QCheckBox* RandomBox() const { return randomBox_; }
  QTimer* TickTimer() const { return tickTimer_; }
  QTimer* StripTimer() const { return stripTimer_; }
  EmissionReportMenu* ReportMenu() const { return reportMenu_; }
  ScheduleRows* SpotScheduleRows() const { return scheduleRows_; }
  AnnouncementMenu* SpotMenu() const { return announcementMenu_; }

 public slots:
  void OnCloseClicked();
  void OnMinimiseClicked();
  // Back on the screen and in front, from "_" too, with the windows that were
  // open above it (a second start in this folder asks for it).
  void ShowAgain();
  void OnAddTracksClicked();
  void OnPlayClicked();
  void OnRemoveTracksClicked();
  void OnStopClicked();
  void OnSettingsClicked();
  void OnAddAnnouncementsClicked();
  void OnRemoveAnnouncementsClicked();
  void OnInformationClicked();
  void OnHelpClicked();
  void OnTrackDoubleClicked();
  // Every second: the scheduler's tick.
  void OnTick();
  // Every 100 ms: the one-time load once it is due, then the strip.
  void OnStripTick();
  // What the engine said of a start, handed to the scheduler on the GUI
  // thread (queued from the engine's handler), with its errors reported as
  // the ticks' are; after an item's end the next one starts at once.
  void OnEngineEvent(const EngineEvent& event);

 signals:
  // The one-time load has written the break settings, in part when a line of
  // config.ini was not a number: the settings window's fields take them.
  void SettingsLoaded();

 public:
  // The banner's mouse handlers; x, y in the banner's coordinates.
  void OnBannerPressed(Qt::MouseButton button, int x, int y);
  void OnBannerMoved(int x, int y);
  void OnBannerReleased(Qt::MouseButton button);

  // Runs the save of a close. On a failure the error is shown and the user is
  // asked whether to quit without saving; returns whether the window may close.
  // A start folder that does not answer within the bound gets the question at
  // once, saying that the lists are not saved yet: the save goes on, and one
  // that ends while the question waits answers it (saved: the window closes;
  // failed: its error and the question as for any failure). After "No" it
  // goes on by itself and says nothing; the next save waits for it.
  // A close before the one-time load has run saves nothing and closes.
  bool SaveBeforeClose();
  // The save of the state files, waiting for it at most `bound`.
  SaveOutcome Save(std::chrono::milliseconds bound);

 protected:
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void SetUpRun();
  // Runs the windows' maker, once.
  void MakeWindowsNow();
  void BuildControls();
  // --reproducir's press, once the kept measurements are read or at the bound.
  void PlayWhenLevelsKnown();
  void PressPlayByItself();
  // PARAR's stop, the end line of what sounds saying `why`: "parado", or
  // "fuera de horario" at the shop's closing.
  void StopWith(PlayEventResult why);
  // The controls' names for a screen reader, the order of Tab and the shortcuts.
  void SetUpKeyboard();
  // "Programar…": the scheduling window for announcement rows `rows`.
  void OpenSchedule(const std::vector<int>& rows);
  // Asks the removal question; true on "Sí".
  bool AskRemoval();
  void RemoveSelected(PlayList& list, PlayListView* view);
  void Report(const std::exception& error);
  // The one-time load of the state files, with its reports, in two steps:
  // config.ini and the track list, then the announcements and what follows
  // (the check box and the settings window show the settings it wrote, the
  // levelling settings, the unattended start). The first returns false when
  // it failed; the second is then told so.
  bool LoadConfigAndTrackList();
  void FinishLoad(bool loaded);
  // Up to this many tracks, both steps run in one turn of the event loop.
  static constexpr std::size_t RowsLoadedInOneGo = 8192;
  static constexpr std::chrono::milliseconds LoadStepGap{10};
  // Runs one of the scheduler's ticks: its error is reported after it has
  // returned, and the buttons follow when the tick stopped playback.
  void RunTick(const std::function<void()>& tick);
  // Play enabled, Stop disabled.
  void ShowStopped();
  // The timers stop while stopped, and start again with Play.
  void SleepWhenIdle();
  void WakeTimers();

  // Controls, in creation order; later ones lie on top.
  QFrame* frame_ = nullptr;                           // frame around the whole window
  QLabel* banner_ = nullptr;                          // banner; dragging it moves the window
  QLabel* versionLabel_ = nullptr;                    // "Tandemia v 2.50"
  QToolButton* closeButton_ = nullptr;                // "X": closes (and saves)
  QLabel* trackListLabel_ = nullptr;                  // "Listado de temas principales"
  QToolButton* minimiseButton_ = nullptr;             // "_": minimises every window
  QLabel* announcementListLabel_ = nullptr;           // "Listado de locuciones"
  QToolButton* addTracksButton_ = nullptr;            // AGREGAR TEMAS: shows the track browser
  QToolButton* playButton_ = nullptr;                 // REPRODUCIR
  QToolButton* removeTracksButton_ = nullptr;         // "Quitar temas"
  QToolButton* stopButton_ = nullptr;                 // PARAR
  QToolButton* settingsButton_ = nullptr;             // CONFIGURACIÓN: shows the settings window
  NowPlayingStrip* strip_ = nullptr;                  // the now-playing strip
  QLabel* refLabel_ = nullptr;                        // "Ref: "
  QLabel* referenceLabel_ = nullptr;                  // the reference text of this copy
  QLabel* listeningLabel_ = nullptr;                  // "Estas escuchando"
  QFrame* stripFrame_ = nullptr;                      // frame around the strip
  QToolButton* addAnnouncementsButton_ = nullptr;     // AGREGAR LOCUCION: shows the announcement browser
  QToolButton* removeAnnouncementsButton_ = nullptr;  // "Quitar locuciones"
  QLabel* informationLabel_ = nullptr;                // "¿Cómo informarse y contratar locuciones?"
  QToolButton* informationButton_ = nullptr;      // "Pulse Aquí para mas información": information window
  QToolButton* helpButton_ = nullptr;             // AYUDA: the help page
  PlayListView* trackList_ = nullptr;             // the track list; a double-click jumps to a track
  PlayListView* announcementList_ = nullptr;      // the announcement list
  QCheckBox* randomBox_ = nullptr;                // "Reproducir aleatóriamente"
  QTimer* tickTimer_ = nullptr;                   // every 1 s: the scheduler's tick
  QTimer* stripTimer_ = nullptr;                  // every 100 ms: the one-time load, then the strip
  EmissionReportMenu* reportMenu_ = nullptr;      // the certificate of the announcement list's menu
  AnnouncementMenu* announcementMenu_ = nullptr;  // the announcement list's context menu
  ScheduleRows* scheduleRows_ = nullptr;          // the spots out of their schedule, in italics
  OpeningHoursKeeper* hours_ = nullptr;           // follows the shop's opening hours

  Player& player_;
  ErrorReporter& errors_;
  UrlLauncher& launcher_;
  // What the strip shows, written by the scheduler.
  std::unique_ptr<NowPlaying> nowPlaying_;
  std::unique_ptr<Scheduler> scheduler_;
  PlayListModel* trackModel_ = nullptr;
  PlayListModel* announcementModel_ = nullptr;
  // The scheduler's events: to the log, and a failed start's row looked at again.
  std::unique_ptr<PlayEventRelay> events_;
  QPointer<QWidget> trackBrowser_, settingsWindow_, informationWindow_, announcementBrowser_;
  std::function<void()> quit_;
  std::function<void()> makeWindows_;
  std::vector<QPointer<QWidget>> minimised_;
  bool playWhenLoaded_ = false;
  bool pressOwed_ = false;  // --reproducir's press waits for the kept measurements
  bool toldLeftAlone_ = false;
  bool saving_ = false;  // the close's save runs
  bool savesNothing_ = false;
  // The last save that did not end within its bound, while it may still run.
  std::shared_ptr<const SaveInFlight> inFlight_;
  int exitStatus_ = 0;           // what the program ends with after SaveAndQuit
  std::vector<QTimer*> asleep_;  // the timers SleepWhenIdle stopped
  // How long a close, and a save without questions (SIGTERM, the session's
  // end), wait for the save of the state files.
  static constexpr std::chrono::milliseconds CloseSaveBound{10000};
  static constexpr std::chrono::milliseconds QuietSaveBound{
      1500};  // the close said which state files it left as they were

  // The banner's drag state.
  std::int32_t dragOriginX_ = 0;
  std::int32_t dragOriginY_ = 0;
  Qt::MouseButton dragButton_ = Qt::LeftButton;
  bool dragging_ = false;
};

// The installed data folder: share/tandemia beside the program's bin/ folder,
// wherever the program was installed or moved to.
std::string InstalledDataDirectory();

// Where the help page is opened from: "manual.html" in `startDirectory`, else
// in `dataDirectory`. Empty when neither holds it.
std::string FindManual(const std::string& startDirectory, const std::string& dataDirectory);
