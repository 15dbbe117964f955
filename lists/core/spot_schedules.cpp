#include "lists/core/spot_schedules.h"

#include <algorithm>

const AnnouncementSchedule* SpotSchedules::Find(const std::string& path) const {
  const auto it =
      std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.Path == path; });
  return it == entries_.end() ? nullptr : &it->Schedule;
}

bool SpotSchedules::Within(const std::string& path, const LocalTime& now) const {
  const AnnouncementSchedule* schedule = Find(path);
  return schedule == nullptr || WithinSchedule(*schedule, now);
}

bool SpotSchedules::SetOne(const std::string& path, const AnnouncementSchedule& schedule) {
  const auto it =
      std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.Path == path; });
  if (schedule.Always()) {
    if (it == entries_.end()) return false;
    entries_.erase(it);
    return true;
  }
  if (it == entries_.end()) {
    entries_.push_back({path, schedule});
    return true;
  }
  if (it->Schedule == schedule) return false;
  it->Schedule = schedule;
  return true;
}

void SpotSchedules::Set(const std::string& path, const AnnouncementSchedule& schedule) {
  if (SetOne(path, schedule) && changed_) changed_();
}

void SpotSchedules::SetEach(const std::vector<std::string>& paths, const AnnouncementSchedule& schedule) {
  bool any = false;
  for (const std::string& path : paths) any = SetOne(path, schedule) || any;
  if (any && changed_) changed_();
}

void SpotSchedules::Assign(std::vector<Entry> entries, std::vector<std::string> keptLines) {
  entries_ = std::move(entries);
  kept_ = std::move(keptLines);
}
