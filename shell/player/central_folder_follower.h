// Keeps the announcement list the spots of the central folder that the shop
// follows (library/core/central_spots.h), and the spots' schedules those of
// the folder's programacion.csv (library/core/central_schedules.h). The folder is looked at on a
// thread of its own that may be left behind, when a watcher says that it
// changed (QFileSystemWatcher, itself on a thread of its own, since adding a
// path reads the share), when a file seen changing should have settled, and
// once a minute, as watchers miss changes on some file systems. A look that
// has not answered within a few seconds (a share that stops answering) is
// left to its thread (a BoundedCall, counted while it is held) and said once; no other look starts until it
// has answered, and the minute's look tries again then. The window and the music go on meanwhile: nothing
// here waits on the folder.
#pragma once

#include <QObject>
#include <QTimer>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "library/core/central_schedules.h"
#include "library/core/central_spots.h"
#include "library/core/chain_settings.h"
#include "system/core/bounded_call.h"

class ErrorReporter;
class PlayList;
class QThread;
class RemovalListener;

// How the follower reads the folder; a test gives its own.
struct CentralFolderReading {
  // Runs on a thread that may be left behind; LookAtSpotsFolder unless told otherwise.
  std::function<std::optional<std::vector<SeenFile>>(const std::string& folder, std::string* error)> look =
      LookAtSpotsFolder;
  // How long a look may take before the folder is said not to answer.
  std::chrono::milliseconds patience{5000};
  // Reads the central folder's programacion.csv, on the look's thread;
  // ReadCentralSchedules unless told otherwise.
  std::function<CentralSchedulesRead(const std::string& centralFolder)> schedules = ReadCentralSchedules;
  // The look that watchers may have missed.
  std::chrono::milliseconds interval{60000};
};

class CentralFolderFollower : public QObject {
  Q_OBJECT
 public:
  CentralFolderFollower(PlayList& announcements, RemovalListener& turn, ErrorReporter& errors,
                        QObject* parent = nullptr, CentralFolderReading reading = {});
  ~CentralFolderFollower() override;

  // Follows the central folder of `settings`, or none when they do not make
  // the shop follow one; the list stays as it is when the folder changes or
  // is no longer followed, until a look at the new one answers.
  void Follow(const ChainSettings& settings);
  bool Following() const { return !spotsFolder_.empty(); }
  // The folder whose files the list is: the central folder's locuciones/.
  const std::string& SpotsFolder() const { return spotsFolder_; }

  // The central folder's schedules, by the rows' paths; none while no
  // central folder is followed. The programme reads them at each spot.
  const SpotSchedules& Schedules() const { return schedules_; }

  // Looks at the folder now, unless a look is under way (one is then made
  // once it has answered).
  void LookNow();
  // Whether a look has been asked for and has not answered.
  bool Looking() const { return lookUnderWay_ != 0; }
  // The looks' threads held past their patience, or no longer waited for (a
  // folder changed, the follower gone), until their calls return.
  int LooksLeftBehind() const { return leftBehind_->Count(); }

 signals:
  // A look has answered and the list is as the folder's files make it.
  void Looked();
  // The shop has started or stopped following a central folder.
  void FollowingChanged(bool following);

 private:
  struct Mailbox;
  struct Answer;
  void Answered(std::uint64_t job, Answer answer);
  void Watch(const std::string& folder);

  PlayList& announcements_;
  RemovalListener& turn_;
  ErrorReporter& errors_;
  CentralFolderReading reading_;
  std::shared_ptr<Mailbox> mailbox_;
  std::shared_ptr<LeftBehind> leftBehind_ = std::make_shared<LeftBehind>();
  BoundedCall look_;  // the last look's thread; never waited for
  std::string centralFolder_;
  std::string spotsFolder_;
  SpotSchedules schedules_;
  SettledSpots settled_;
  std::uint64_t lastJob_ = 0;
  std::uint64_t lookUnderWay_ = 0;
  bool lookOwed_ = false;
  bool toldNoAnswer_ = false;
  bool toldUnreadable_ = false;
  bool toldSchedulesUnreadable_ = false;
  QTimer soon_;  // a look shortly after the watcher's word, or when a file settles
  QTimer everyMinute_;
  QTimer noAnswer_;  // the patience of the look under way
  QThread* watchThread_ = nullptr;
  QObject* watchHost_ = nullptr;  // lives on watchThread_, holds the watcher
};
