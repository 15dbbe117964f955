#include "shell/player/central_folder_follower.h"

#include <QFile>
#include <QFileSystemWatcher>
#include <QMetaObject>
#include <QThread>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <exception>
#include <mutex>
#include <system_error>

#include "common/ui/error_report.h"
#include "lists/core/play_list.h"
#include "lists/core/removal_listener.h"
#include "shell/boxes/error_box.h"
#include "text/core/file_path.h"
#include "text/core/windows1252.h"

namespace {

// A watcher's word often comes in a burst (a file made, written, renamed).
constexpr std::chrono::milliseconds AfterWatcher{300};

std::int64_t WallNowNs() {
  struct timespec now {};
  ::clock_gettime(CLOCK_REALTIME, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

std::string Quoted(const std::string& path) { return "\"" + PathToUtf8(path) + "\""; }

// In the error box, and on stderr for whoever watches a shop's machine.
void Say(ErrorReporter& errors, const std::string& text) {
  std::fprintf(stderr, "tandemia: %s\n", text.c_str());
  ReportLater(errors, text);
}

}  // namespace

struct CentralFolderFollower::Answer {
  std::optional<std::vector<SeenFile>> files;
  std::string error;
  CentralSchedulesRead schedules;
};

struct CentralFolderFollower::Mailbox {
  std::mutex mutex;
  CentralFolderFollower* follower = nullptr;  // cleared when the follower goes

  // Queues `delivery` to the follower's thread, under the lock so that the
  // follower cannot go between the check and the post.
  void Post(std::function<void(CentralFolderFollower&)> delivery) {
    std::lock_guard lock(mutex);
    if (!follower) return;
    CentralFolderFollower* target = follower;
    QMetaObject::invokeMethod(
        target, [target, delivery = std::move(delivery)] { delivery(*target); }, Qt::QueuedConnection);
  }
};

CentralFolderFollower::CentralFolderFollower(PlayList& announcements, RemovalListener& turn,
                                             ErrorReporter& errors, QObject* parent,
                                             CentralFolderReading reading)
    : QObject(parent),
      announcements_(announcements),
      turn_(turn),
      errors_(errors),
      reading_(std::move(reading)),
      mailbox_(std::make_shared<Mailbox>()) {
  mailbox_->follower = this;
  soon_.setSingleShot(true);
  connect(&soon_, &QTimer::timeout, this, &CentralFolderFollower::LookNow);
  everyMinute_.setInterval(reading_.interval);
  connect(&everyMinute_, &QTimer::timeout, this, &CentralFolderFollower::LookNow);
  noAnswer_.setSingleShot(true);
  connect(&noAnswer_, &QTimer::timeout, this, [this] {
    if (toldNoAnswer_ || !Looking()) return;
    toldNoAnswer_ = true;
    Say(errors_, "La carpeta central " + Quoted(spotsFolder_) +
                     " no responde: la lista de locuciones se queda como est\xC3\xA1 y se volver\xC3\xA1 a "
                     "intentar cada minuto");
  });
}

CentralFolderFollower::~CentralFolderFollower() {
  {
    std::lock_guard lock(mailbox_->mutex);
    mailbox_->follower = nullptr;
  }
  look_.GiveUp();
  // The watcher's thread may be held in a share: it is asked to end and
  // left to do so, never waited for.
  if (watchThread_) {
    watchHost_->deleteLater();
    connect(watchThread_, &QThread::finished, watchThread_, &QObject::deleteLater);
    watchThread_->quit();
  }
}

void CentralFolderFollower::Follow(const ChainSettings& settings) {
  const std::string spots = FollowsCentralFolder(settings)
                                ? JoinPath(settings.CentralFolder, CentralSpotsFolderName)
                                : std::string();
  if (spots == spotsFolder_) return;
  const bool wasFollowing = Following();
  spotsFolder_ = spots;
  centralFolder_ = spots.empty() ? std::string() : settings.CentralFolder;
  schedules_.Assign({}, {});
  toldSchedulesUnreadable_ = false;
  settled_ = SettledSpots{};
  lookUnderWay_ = 0;  // an answer about the folder before is dropped
  look_.GiveUp();
  lookOwed_ = false;
  toldNoAnswer_ = toldUnreadable_ = false;
  soon_.stop();
  noAnswer_.stop();
  Watch(spotsFolder_);
  if (wasFollowing != Following()) emit FollowingChanged(Following());
  if (!Following()) {
    everyMinute_.stop();
    return;
  }
  everyMinute_.start();
  LookNow();
}

void CentralFolderFollower::LookNow() {
  if (!Following()) return;
  if (Looking()) {
    lookOwed_ = true;
    return;
  }
  const std::uint64_t job = lookUnderWay_ = ++lastJob_;
  noAnswer_.start(reading_.patience);
  auto mailbox = mailbox_;
  // Its deadline is the patience: from then on it counts as left behind. The
  // answer is posted whenever it comes; nothing waits for the call.
  look_ =
      BoundedCall(leftBehind_, BoundedCall::Clock::now() + reading_.patience,
                  [mailbox, look = reading_.look, schedules = reading_.schedules, spots = spotsFolder_,
                   central = centralFolder_, job] {
                    Answer answer;
                    try {
                      answer.files = look(spots, &answer.error);
                      if (answer.files) answer.schedules = schedules(central);
                    } catch (const std::exception& e) {
                      // Answered all the same, or no look would start again.
                      answer.files.reset();
                      answer.error = e.what();
                    }
                    mailbox->Post([job, answer = std::move(answer)](CentralFolderFollower& follower) mutable {
                      follower.Answered(job, std::move(answer));
                    });
                  });
  if (!look_.Started())
    Answered(job, Answer{std::nullopt, std::system_category().message(EAGAIN), {}});  // no thread to be had
}

void CentralFolderFollower::Answered(std::uint64_t job, Answer answer) {
  const std::optional<std::vector<SeenFile>>& files = answer.files;
  const std::string& error = answer.error;
  if (job != lookUnderWay_) return;
  lookUnderWay_ = 0;
  noAnswer_.stop();
  toldNoAnswer_ = false;
  if (!files) {
    if (!toldUnreadable_) {
      toldUnreadable_ = true;
      Say(errors_, "No se puede leer la carpeta central " + Quoted(spotsFolder_) + ": " + error +
                       ". La lista de locuciones se queda como est\xC3\xA1");
    }
  } else {
    if (toldUnreadable_) Watch(spotsFolder_);  // it may be there now
    toldUnreadable_ = false;
    const std::vector<std::string> names = settled_.Look(*files, SettledSpots::Clock::now(), WallNowNs());
    FollowSpots(announcements_, spotsFolder_, names, turn_);
    if (CentralSchedulesRead& read = answer.schedules; read.Content) {
      toldSchedulesUnreadable_ = false;
      schedules_.Assign(std::move(read.Content->Entries), std::move(read.Content->KeptLines));
    } else if (!toldSchedulesUnreadable_) {
      toldSchedulesUnreadable_ = true;
      Say(errors_, "No se puede leer " + Quoted(JoinPath(centralFolder_, ScheduleFileName)) + ": " +
                       read.Failure +
                       ". Las locuciones siguen la programaci\xC3\xB3n le\xC3\xAD"
                       "da antes");
    }
    if (const auto due = settled_.NextLookDue()) {
      const auto wait = std::chrono::ceil<std::chrono::milliseconds>(*due - SettledSpots::Clock::now());
      soon_.start(std::max(wait, std::chrono::milliseconds(0)) + std::chrono::milliseconds(50));
    }
  }
  emit Looked();
  if (lookOwed_) {
    lookOwed_ = false;
    soon_.start(AfterWatcher);
  }
}

void CentralFolderFollower::Watch(const std::string& folder) {
  if (!watchThread_) {
    if (folder.empty()) return;
    watchThread_ = new QThread;
    watchThread_->setObjectName(QStringLiteral("central folder watcher"));
    watchHost_ = new QObject;
    watchHost_->moveToThread(watchThread_);
    watchThread_->start();
    auto mailbox = mailbox_;
    QMetaObject::invokeMethod(watchHost_, [host = watchHost_, mailbox] {
      auto* watcher = new QFileSystemWatcher(host);
      QObject::connect(watcher, &QFileSystemWatcher::directoryChanged, host, [mailbox] {
        mailbox->Post([](CentralFolderFollower& follower) {
          if (!follower.soon_.isActive()) follower.soon_.start(AfterWatcher);
        });
      });
    });
  }
  // Adding a path reads the file system: on the watcher's own thread. What
  // changed before the watch was in place is seen by one more look once it is.
  const QString path = QFile::decodeName(QByteArray::fromStdString(folder));
  QMetaObject::invokeMethod(watchHost_, [host = watchHost_, path, mailbox = mailbox_] {
    auto* watcher = host->findChild<QFileSystemWatcher*>();
    if (!watcher) return;
    if (!watcher->directories().isEmpty()) watcher->removePaths(watcher->directories());
    if (path.isEmpty() || !watcher->addPath(path)) return;
    mailbox->Post([](CentralFolderFollower& follower) {
      if (!follower.soon_.isActive()) follower.soon_.start(AfterWatcher);
    });
  });
}
