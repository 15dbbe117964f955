// "Programación de la locución": when the selected announcements may air.
// "Siempre" (no limit), a first and a last date ("Desde", "Hasta", each with
// a calendar, either left open), the weekdays, and the ranges of the day
// ("Añadir" takes the two times beside it, "Quitar" the range selected; no
// range is all day). "Aceptar" refuses a schedule that cannot be kept (the
// last date before the first, a range that ends before it starts, no
// weekday) in the error box and stays open; "Cancelar" and Escape change
// nothing.
#pragma once

#include <QDialog>

#include "lists/core/announcement_schedule.h"

class ErrorReporter;
class QCheckBox;
class QDateEdit;
class QListWidget;
class QPushButton;
class QTimeEdit;

class ScheduleWindow : public QDialog {
  Q_OBJECT

 public:
  // Shows `schedule`; `today` is the date the open dates' calendars start at.
  ScheduleWindow(const AnnouncementSchedule& schedule, const CalendarDate& today, ErrorReporter& errors,
                 QWidget* parent = nullptr);

  // What the window shows now (Always() with "Siempre").
  AnnouncementSchedule Shown() const;
  // What "Aceptar" took; the schedule given until then.
  const AnnouncementSchedule& Accepted() const { return accepted_; }

  // An end of 00:00 is midnight at the end of the day.
  static DayRange RangeOf(int startMinute, int endMinute);

  void accept() override;

  // The controls, for the tests.
  QCheckBox* AlwaysBox() const { return always_; }
  QCheckBox* FromBox() const { return fromBox_; }
  QCheckBox* ToBox() const { return toBox_; }
  QDateEdit* FromDate() const { return fromDate_; }
  QDateEdit* ToDate() const { return toDate_; }
  QCheckBox* DayBox(int weekday) const { return days_[weekday]; }
  QTimeEdit* RangeStart() const { return rangeStart_; }
  QTimeEdit* RangeEnd() const { return rangeEnd_; }
  QListWidget* Ranges() const { return ranges_; }
  QPushButton* AddButton() const { return add_; }
  QPushButton* RemoveButton() const { return remove_; }
  QPushButton* AcceptButton() const { return accept_; }
  QPushButton* CancelButton() const { return cancel_; }

 private:
  void Show(const AnnouncementSchedule& schedule, const CalendarDate& today);
  void AddRange(const DayRange& range);
  // The limits are enabled only without "Siempre", each date only with its box.
  void FollowBoxes();

  ErrorReporter& errors_;
  AnnouncementSchedule accepted_;
  QCheckBox* always_ = nullptr;
  QCheckBox* fromBox_ = nullptr;
  QCheckBox* toBox_ = nullptr;
  QDateEdit* fromDate_ = nullptr;
  QDateEdit* toDate_ = nullptr;
  QCheckBox* days_[7] = {};
  QTimeEdit* rangeStart_ = nullptr;
  QTimeEdit* rangeEnd_ = nullptr;
  QListWidget* ranges_ = nullptr;
  QPushButton* add_ = nullptr;
  QPushButton* remove_ = nullptr;
  QPushButton* accept_ = nullptr;
  QPushButton* cancel_ = nullptr;
  std::vector<DayRange> shownRanges_;
};
