// The settings window's page "Horario": a check box that makes the player
// follow the shop's opening hours and, for each weekday from Monday, a line
// of its opening ranges ("10:00-14:00,17:00-20:30"; empty: closed that day).
// Bound to the opening hours: the check box writes them at every change, a
// day's line once its text is taken (Enter, or the keyboard leaving it). A
// line that is not a list of ranges is refused with a box that says how to
// write one, and the day keeps the ranges it had.
#pragma once

#include <QWidget>
#include <array>

#include "lists/core/opening_hours.h"

class QCheckBox;
class QLabel;
class QLineEdit;

class OpeningHoursPage : public QWidget {
  Q_OBJECT
 public:
  explicit OpeningHoursPage(OpeningHours& hours, QWidget* parent = nullptr);

  QCheckBox* FollowBox() const { return followBox_; }
  QLabel* DayLabel(int day) const { return dayLabels_[static_cast<std::size_t>(day)]; }
  QLineEdit* DayField(int day) const { return dayFields_[static_cast<std::size_t>(day)]; }

  // The controls take the hours as they are (after the load).
  void ShowHours();

 signals:
  // The user changed the hours.
  void Changed();

 private:
  void TakeDay(int day);

  OpeningHours& hours_;
  QCheckBox* followBox_ = nullptr;  // "Seguir el horario de la tienda"
  std::array<QLabel*, OpeningHours::DaysInWeek> dayLabels_{};
  std::array<QLineEdit*, OpeningHours::DaysInWeek> dayFields_{};
  bool refusing_ = false;  // a refusal's box is open
};
