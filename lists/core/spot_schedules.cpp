/*
 * Keeps schedules in a vector, in the order given, and a map from path to vector position for
 * lookups; the two must change together. Set and SetEach both go through SetOne, whose result
 * decides whether the change listener is called.
 */
#include "lists/core/spot_schedules.h"

const AnnouncementSchedule* SpotSchedules::Find(const std::string& path) const {
  const auto it = index_.find(path);
  // The pointer leads into entries_, so use it before the next Set, SetEach or Assign, which may
  // move or erase the entry.
  return it == index_.end() ? nullptr : &entries_[it->second].Schedule;
}

bool SpotSchedules::Within(const std::string& path, const LocalTime& now) const {
  const AnnouncementSchedule* schedule = Find(path);
  return schedule == nullptr || WithinSchedule(*schedule, now);
}

bool SpotSchedules::SetOne(const std::string& path, const AnnouncementSchedule& schedule) {
  const auto it = index_.find(path);
  if (schedule.Always()) {
    if (it == index_.end()) return false;
    // Erasing shifts the later entries down: with place 1 gone, the entry at 2 sits at 1, so the
    // positions in index_ must be rebuilt.
    entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(it->second));
    Reindex();
    return true;
  }
  if (it == index_.end()) {
    index_.emplace(path, entries_.size());
    entries_.push_back({path, schedule});
    return true;
  }
  Entry& entry = entries_[it->second];
  if (entry.Schedule == schedule) return false;
  entry.Schedule = schedule;
  return true;
}

void SpotSchedules::Set(const std::string& path, const AnnouncementSchedule& schedule) {
  if (SetOne(path, schedule) && changed_) changed_();
}

void SpotSchedules::SetEach(const std::vector<std::string>& paths, const AnnouncementSchedule& schedule) {
  bool any = false;
  // SetOne stands left of || so that it still runs for the remaining paths once one has changed.
  for (const std::string& path : paths) any = SetOne(path, schedule) || any;
  if (any && changed_) changed_();
}

void SpotSchedules::Assign(std::vector<Entry> entries, std::vector<std::string> keptLines) {
  entries_ = std::move(entries);
  kept_ = std::move(keptLines);
  Reindex();
}

void SpotSchedules::Reindex() {
  index_.clear();
  // A path given twice counts by its first entry, as the file's load reads it.
  for (std::size_t i = 0; i < entries_.size(); ++i) index_.emplace(entries_[i].Path, i);
}
