// The schedules of the announcements, by path: a plain value that the player
// owns. The programme and the rows read it, the scheduling window writes it,
// programacion.csv (library/core/schedule_file.h) loads and saves it. A path
// is the row's path exactly as the announcement list holds it (the file
// system's bytes); a schedule is kept for a path that is in no list, so a row
// removed and added back keeps its schedule.
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "lists/core/announcement_schedule.h"

class SpotSchedules {
 public:
  struct Entry {
    std::string Path;
    AnnouncementSchedule Schedule;
    friend bool operator==(const Entry&, const Entry&) = default;
  };

  // The schedule of `path`, or null when it has none (it always runs).
  const AnnouncementSchedule* Find(const std::string& path) const;
  // Whether the spot of `path` may air at `now`: true without a schedule.
  bool Within(const std::string& path, const LocalTime& now) const;
  // Gives `path` its schedule; one without any limit takes the path's
  // schedule away. Tells the change listener when something changed.
  void Set(const std::string& path, const AnnouncementSchedule& schedule);
  // Several paths at once (the rows selected in the window), one change told.
  void SetEach(const std::vector<std::string>& paths, const AnnouncementSchedule& schedule);

  // In the order they were given (the file's order, then the new ones).
  const std::vector<Entry>& Entries() const { return entries_; }
  // Lines of the file that could not be read, kept to be written back as
  // they were (without their line end).
  const std::vector<std::string>& KeptLines() const { return kept_; }
  // Replaces the whole content (the load); tells no change.
  void Assign(std::vector<Entry> entries, std::vector<std::string> keptLines);
  friend bool operator==(const SpotSchedules& a, const SpotSchedules& b) {
    return a.entries_ == b.entries_ && a.kept_ == b.kept_;
  }

  // Called after each change made by Set (the shell saves then).
  void SetChangeListener(std::function<void()> listener) { changed_ = std::move(listener); }

 private:
  bool SetOne(const std::string& path, const AnnouncementSchedule& schedule);
  void Reindex();
  std::vector<Entry> entries_;
  // Each path's place in entries_, so that the programme finds a row's
  // schedule without a walk through them all.
  std::map<std::string, std::size_t, std::less<>> index_;
  std::vector<std::string> kept_;
  std::function<void()> changed_;
};
