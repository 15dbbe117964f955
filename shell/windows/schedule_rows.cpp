#include "shell/windows/schedule_rows.h"

#include <algorithm>
#include <optional>

#include "playback/ui/play_list_model.h"
#include "text/core/windows1252.h"

ScheduleRows::ScheduleRows(PlayListModel& model, const SpotSchedules& schedules, Clock clock, QObject* parent)
    : QObject(parent),
      model_(model),
      schedules_(&schedules),
      clock_(std::move(clock)) {
  timer_.setSingleShot(true);
  // On time, not up to 5 % early as a coarse timer may be: the rows change
  // at the minute.
  timer_.setTimerType(Qt::PreciseTimer);
  connect(&timer_, &QTimer::timeout, this, &ScheduleRows::Refresh);
  model_.SetRowRemark([this](const std::string& path) { return RemarkOf(path); });
  Refresh();
}

QString ScheduleRows::RemarkOf(const std::string& path) const {
  const AnnouncementSchedule* schedule = schedules_->Find(path);
  if (!schedule || WithinSchedule(*schedule, now_)) return {};
  return QStringLiteral("Fuera de programación: ") +
         QString::fromStdString(Windows1252ToUtf8(DescribeSchedule(*schedule)));
}

void ScheduleRows::Refresh() {
  using namespace std::chrono;
  const system_clock::time_point now = clock_();
  const std::time_t seconds = system_clock::to_time_t(now);
  now_ = LocalTimeAt(seconds);
  model_.RemarksChanged();
  std::optional<std::time_t> next;
  for (const SpotSchedules::Entry& entry : schedules_->Entries()) {
    const std::optional<std::time_t> change = NextScheduleChange(entry.Schedule, seconds);
    if (change && (!next || *change < *next)) next = change;
  }
  if (!next) {
    timer_.stop();
    return;
  }
  // A little past the minute, so that the time read then is in it.
  const auto wait = duration_cast<milliseconds>(system_clock::from_time_t(*next) - now) + milliseconds(200);
  timer_.start(std::clamp<milliseconds>(wait, milliseconds(200), duration_cast<milliseconds>(LongestWait)));
}
