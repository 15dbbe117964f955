// The announcement rows out of their schedule now: drawn in italics, with
// "Fuera de programación: " and when the spot runs in their tooltip and their
// accessible description. The rows are looked at again when a schedule
// begins or ends (one single-shot timer to the next change, at most every
// ten minutes so that a clock set by hand is followed; none while no
// schedule will change again) and whenever the schedules change (Refresh).
#pragma once

#include <QObject>
#include <QString>
#include <QTimer>
#include <chrono>
#include <functional>
#include <string>

#include "lists/core/spot_schedules.h"

class PlayListModel;

class ScheduleRows : public QObject {
  Q_OBJECT

 public:
  // The machine's time now, as the system clock gives it.
  using Clock = std::function<std::chrono::system_clock::time_point()>;
  ScheduleRows(PlayListModel& model, const SpotSchedules& schedules, Clock clock, QObject* parent = nullptr);

  // The schedules changed, or the time came: the rows are drawn again as
  // they are now, and the timer set to the next change.
  void Refresh();
  // Reads the rows' schedules from `schedules` from now on (the central
  // folder's while the shop follows one), and draws the rows again.
  void Use(const SpotSchedules& schedules) {
    schedules_ = &schedules;
    Refresh();
  }
  // The remark of the row of `path`: empty while it is within its schedule.
  QString RemarkOf(const std::string& path) const;
  const QTimer& Timer() const { return timer_; }

  static constexpr std::chrono::minutes LongestWait{10};

 private:
  PlayListModel& model_;
  const SpotSchedules* schedules_;
  Clock clock_;
  LocalTime now_;
  QTimer timer_;
};
