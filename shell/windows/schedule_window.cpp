#include "shell/windows/schedule_window.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTimeEdit>
#include <QVBoxLayout>

#include "common/ui/error_report.h"
#include "common/ui/keyboard_button.h"
#include "text/core/windows1252.h"

namespace {

const char* const DayNames[7] = {"lunes", "martes", "miércoles", "jueves", "viernes", "sábado", "domingo"};

QDate ToQDate(const CalendarDate& date) { return QDate(date.Year, date.Month, date.Day); }
CalendarDate FromQDate(const QDate& date) { return CalendarDate{date.year(), date.month(), date.day()}; }

QString MinuteText(int minute) {
  return QStringLiteral("%1:%2")
      .arg(minute / 60, 2, 10, QLatin1Char('0'))
      .arg(minute % 60, 2, 10, QLatin1Char('0'));
}

QDateEdit* MakeDateEdit(QWidget* parent, const QString& name) {
  auto* edit = new QDateEdit(parent);
  edit->setCalendarPopup(true);
  edit->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
  edit->setMinimumDate(QDate(1970, 1, 1));
  edit->setMaximumDate(QDate(9999, 12, 31));
  edit->setAccessibleName(name);
  return edit;
}

QTimeEdit* MakeTimeEdit(QWidget* parent, const QString& name) {
  auto* edit = new QTimeEdit(parent);
  edit->setDisplayFormat(QStringLiteral("HH:mm"));
  edit->setAccessibleName(name);
  return edit;
}

}  // namespace

ScheduleWindow::ScheduleWindow(const AnnouncementSchedule& schedule, const CalendarDate& today,
                               ErrorReporter& errors, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      errors_(errors),
      accepted_(schedule) {
  setObjectName(QStringLiteral("ScheduleWindow"));
  setWindowTitle(QStringLiteral("Programación de la locución"));
  setAttribute(Qt::WA_QuitOnClose, false);
  auto* layout = new QVBoxLayout(this);

  always_ = new QCheckBox(QStringLiteral("&Siempre (sin límites de fecha, día ni hora)"), this);
  layout->addWidget(always_);

  auto* dates = new QGroupBox(QStringLiteral("Fechas"), this);
  auto* dateGrid = new QGridLayout(dates);
  fromBox_ = new QCheckBox(QStringLiteral("&Desde"), dates);
  fromDate_ = MakeDateEdit(dates, QStringLiteral("Primer día"));
  toBox_ = new QCheckBox(QStringLiteral("&Hasta"), dates);
  toDate_ = MakeDateEdit(dates, QStringLiteral("Último día"));
  dateGrid->addWidget(fromBox_, 0, 0);
  dateGrid->addWidget(fromDate_, 0, 1);
  dateGrid->addWidget(toBox_, 1, 0);
  dateGrid->addWidget(toDate_, 1, 1);
  layout->addWidget(dates);

  auto* weekdays = new QGroupBox(QStringLiteral("Días de la semana"), this);
  auto* dayGrid = new QGridLayout(weekdays);
  for (int day = 0; day < 7; ++day) {
    days_[day] = new QCheckBox(QString::fromUtf8(DayNames[day]), weekdays);
    dayGrid->addWidget(days_[day], day / 4, day % 4);
  }
  layout->addWidget(weekdays);

  auto* hours = new QGroupBox(QStringLiteral("Horas (ninguna: todo el día)"), this);
  auto* hourGrid = new QGridLayout(hours);
  ranges_ = new QListWidget(hours);
  ranges_->setAccessibleName(QStringLiteral("Horas"));
  ranges_->setMaximumHeight(90);
  rangeStart_ = MakeTimeEdit(hours, QStringLiteral("Hora de inicio"));
  rangeEnd_ = MakeTimeEdit(hours, QStringLiteral("Hora de fin"));
  auto* startLabel = new QLabel(QStringLiteral("De"), hours);
  startLabel->setBuddy(rangeStart_);
  auto* endLabel = new QLabel(QStringLiteral("a"), hours);
  endLabel->setBuddy(rangeEnd_);
  add_ = new QPushButton(QStringLiteral("&Añadir"), hours);
  remove_ = new QPushButton(QStringLiteral("&Quitar"), hours);
  hourGrid->addWidget(ranges_, 0, 0, 3, 1);
  auto* times = new QHBoxLayout;
  times->addWidget(startLabel);
  times->addWidget(rangeStart_);
  times->addWidget(endLabel);
  times->addWidget(rangeEnd_);
  hourGrid->addLayout(times, 0, 1);
  auto* rangeButtons = new QHBoxLayout;
  rangeButtons->addWidget(add_);
  rangeButtons->addWidget(remove_);
  hourGrid->addLayout(rangeButtons, 1, 1);
  layout->addWidget(hours);

  accept_ = new QPushButton(QStringLiteral("Aceptar"), this);
  cancel_ = new QPushButton(QStringLiteral("Cancelar"), this);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(accept_);
  buttons->addWidget(cancel_);
  layout->addLayout(buttons);
  accept_->setDefault(true);
  for (QPushButton* button : {add_, remove_, cancel_}) button->setAutoDefault(false);
  for (QPushButton* button : {add_, remove_, accept_, cancel_}) MakeKeyboardButton(button);

  connect(accept_, &QPushButton::clicked, this, &ScheduleWindow::accept);
  connect(cancel_, &QPushButton::clicked, this, &ScheduleWindow::reject);
  connect(add_, &QPushButton::clicked, this, [this] {
    const QTime start = rangeStart_->time(), end = rangeEnd_->time();
    AddRange(RangeOf(start.hour() * 60 + start.minute(), end.hour() * 60 + end.minute()));
  });
  connect(remove_, &QPushButton::clicked, this, [this] {
    const int row = ranges_->currentRow();
    if (row < 0 || row >= static_cast<int>(shownRanges_.size())) return;
    shownRanges_.erase(shownRanges_.begin() + row);
    delete ranges_->takeItem(row);
  });
  for (QCheckBox* box : {always_, fromBox_, toBox_})
    connect(box, &QCheckBox::toggled, this, [this] { FollowBoxes(); });

  // A last date ticked after the first starts from it, not before it.
  connect(toBox_, &QCheckBox::toggled, this, [this](bool on) {
    if (on && fromBox_->isChecked() && toDate_->date() < fromDate_->date())
      toDate_->setDate(fromDate_->date());
  });
  Show(schedule, today);
  always_->setFocus(Qt::OtherFocusReason);
}

DayRange ScheduleWindow::RangeOf(int startMinute, int endMinute) {
  return DayRange{startMinute, endMinute == 0 ? 24 * 60 : endMinute};
}

void ScheduleWindow::Show(const AnnouncementSchedule& schedule, const CalendarDate& today) {
  always_->setChecked(schedule.Always());
  fromBox_->setChecked(schedule.From.has_value());
  toBox_->setChecked(schedule.To.has_value());
  fromDate_->setDate(ToQDate(schedule.From.value_or(today)));
  toDate_->setDate(ToQDate(schedule.To.value_or(schedule.From.value_or(today))));
  for (int day = 0; day < 7; ++day) days_[day]->setChecked((schedule.Weekdays & WeekdayBit(day)) != 0);
  for (const DayRange& range : schedule.Ranges) AddRange(range);
  rangeStart_->setTime(QTime(10, 0));
  rangeEnd_->setTime(QTime(13, 0));
  FollowBoxes();
}

void ScheduleWindow::AddRange(const DayRange& range) {
  shownRanges_.push_back(range);
  ranges_->addItem(MinuteText(range.Start) + QLatin1Char('-') + MinuteText(range.End));
  ranges_->setCurrentRow(ranges_->count() - 1);
}

void ScheduleWindow::FollowBoxes() {
  const bool limited = !always_->isChecked();
  for (QWidget* control :
       std::initializer_list<QWidget*>{fromBox_, toBox_, ranges_, rangeStart_, rangeEnd_, add_, remove_})
    control->setEnabled(limited);
  for (QCheckBox* day : days_) day->setEnabled(limited);
  fromDate_->setEnabled(limited && fromBox_->isChecked());
  toDate_->setEnabled(limited && toBox_->isChecked());
}

AnnouncementSchedule ScheduleWindow::Shown() const {
  AnnouncementSchedule schedule;
  if (always_->isChecked()) return schedule;
  if (fromBox_->isChecked()) schedule.From = FromQDate(fromDate_->date());
  if (toBox_->isChecked()) schedule.To = FromQDate(toDate_->date());
  schedule.Weekdays = 0;
  for (int day = 0; day < 7; ++day)
    if (days_[day]->isChecked()) schedule.Weekdays |= WeekdayBit(day);
  schedule.Ranges = shownRanges_;
  return schedule;
}

void ScheduleWindow::accept() {
  const AnnouncementSchedule schedule = Shown();
  if (const std::optional<std::string> fault = ScheduleFault(schedule)) {
    // The window stays as it is, for the user to mend what was refused.
    errors_.Report(Windows1252ToUtf8(*fault));
    return;
  }
  accepted_ = schedule;
  QDialog::accept();
}
