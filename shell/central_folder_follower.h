// Keeps the announcement list the spots of the central folder that the shop
// follows (library/core/central_spots.h). The folder is looked at on a
// thread of its own that may be left behind, when a watcher says that it
// changed (QFileSystemWatcher, itself on a thread of its own, since adding a
// path reads the share), when a file seen changing should have settled, and
// once a minute, as watchers miss changes on some file systems. A look that
// has not answered within a few seconds (a share that stops answering) is
// left to its thread and said once; no other look starts until it has
// answered, and the minute's look tries again then. The window and the
// music go on meanwhile: nothing here waits on the folder.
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

#include "library/core/central_spots.h"
#include "library/core/chain_settings.h"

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

  // Looks at the folder now, unless a look is under way (one is then made
  // once it has answered).
  void LookNow();
  // Whether a look has been asked for and has not answered.
  bool Looking() const { return lookUnderWay_ != 0; }

 signals:
  // A look has answered and the list is as the folder's files make it.
  void Looked();

 private:
  struct Mailbox;
  void Answered(std::uint64_t job, std::optional<std::vector<SeenFile>> files, const std::string& error);
  void Watch(const std::string& folder);

  PlayList& announcements_;
  RemovalListener& turn_;
  ErrorReporter& errors_;
  CentralFolderReading reading_;
  std::shared_ptr<Mailbox> mailbox_;
  std::string spotsFolder_;
  SettledSpots settled_;
  std::uint64_t lastJob_ = 0;
  std::uint64_t lookUnderWay_ = 0;
  bool lookOwed_ = false;
  bool toldNoAnswer_ = false;
  bool toldUnreadable_ = false;
  QTimer soon_;  // a look shortly after the watcher's word, or when a file settles
  QTimer everyMinute_;
  QTimer noAnswer_;  // the patience of the look under way
  QThread* watchThread_ = nullptr;
  QObject* watchHost_ = nullptr;  // lives on watchThread_, holds the watcher
};
