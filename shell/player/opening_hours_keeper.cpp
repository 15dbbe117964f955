#include "shell/player/opening_hours_keeper.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QPointer>
#include <QTimer>
#include <cstdio>
#include <ctime>
#include <string>
#include <thread>

#include "shell/player/player.h"

namespace {

// The wall clock's next minute, with a little to spare so that the check
// falls within it.
constexpr qint64 MinuteMs = 60000;
constexpr qint64 IntoTheMinuteMs = 100;

int MsToNextMinute() {
  const qint64 now = QDateTime::currentMSecsSinceEpoch();
  return static_cast<int>(MinuteMs - ((now % MinuteMs) + MinuteMs) % MinuteMs + IntoTheMinuteMs);
}

}  // namespace

OpeningHoursKeeper::OpeningHoursKeeper(Player& player, Programme programme, QObject* parent)
    : QObject(parent),
      player_(player),
      programme_(std::move(programme)) {
  timer_ = new QTimer(this);
  timer_->setSingleShot(true);
  timer_->setTimerType(Qt::PreciseTimer);
  connect(timer_, &QTimer::timeout, this, &OpeningHoursKeeper::CheckNow);
}

void OpeningHoursKeeper::Load() {
  // Posted through the application object, which outlives the keeper, and
  // dropped once the keeper is gone; a read that never comes back leaves
  // the hours unknown and the file unwritten.
  const QPointer<OpeningHoursKeeper> self(this);
  const std::string directory = player_.StartDirectory;
  const auto read = [self, directory] {
    OpeningHoursRead hours = LoadOpeningHours(directory);
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [self, hours = std::move(hours)] {
          if (self) self->Apply(hours);
        },
        Qt::QueuedConnection);
  };
  try {
    // Not a BoundedCall: nothing waits for the read; its answer is posted.
    std::thread(read).detach();
  } catch (const std::exception&) {
    // No thread to be had: the hours stay unknown, and the player plays
    // whenever it is started, as without them.
  }
}

void OpeningHoursKeeper::Apply(const OpeningHoursRead& read) {
  player_.Hours = read.Hours;
  player_.HoursFileLeft = !read.Damage.empty();
  if (!read.Damage.empty()) std::fprintf(stderr, "tandemia: %s\n", read.Damage.c_str());
  known_ = true;
  emit HoursLoaded();
  if (pressPending_) PressOwedAtStart();
  CheckNow();
}

void OpeningHoursKeeper::PressWhenKnown() {
  pressPending_ = true;
  if (known_) {
    PressOwedAtStart();
    return;
  }
  QTimer::singleShot(LoadBound, this, [this] {
    if (!pressPending_ || known_) return;
    pressPending_ = false;
    if (!programme_.playing()) programme_.play();
  });
}

void OpeningHoursKeeper::PressOwedAtStart() {
  pressPending_ = false;
  if (watch_.PressAtStart(player_.Hours, LocalTimeAt(std::time(nullptr))) && !programme_.playing())
    programme_.play();
}

void OpeningHoursKeeper::HoursChanged() {
  player_.HoursFileLeft = false;
  if (known_) CheckNow();
}

void OpeningHoursKeeper::StoppedByUser() {
  pressPending_ = false;
  watch_.StoppedByUser();
}

void OpeningHoursKeeper::CheckNow() {
  timer_->stop();
  switch (watch_.Check(player_.Hours, LocalTimeAt(std::time(nullptr)), programme_.playing())) {
    case HoursStep::Stop: programme_.stop(); break;
    case HoursStep::Play: programme_.play(); break;
    case HoursStep::Nothing: break;
  }
  if (player_.Hours.Follow) timer_->start(MsToNextMinute());
}
