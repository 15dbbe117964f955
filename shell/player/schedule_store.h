// The announcements' schedules of one run and their file, programacion.csv:
// read at the one-time load with the lists, written by every close's save
// with the state files and, whenever a schedule changes, by a save of its own
// in the background that the next save waits for. A file that was there but
// could not be read at the load is left as it was by every save.
#pragma once

#include <memory>
#include <string>

#include "lists/core/spot_schedules.h"
#include "shell/process/background_save.h"

class ScheduleStore {
 public:
  explicit ScheduleStore(SpotSchedules& schedules) : schedules_(schedules) {}

  // At the one-time load, with the lists: reads `folder`/programacion.csv.
  void Load(const std::string& folder);
  // What a save writes: null before the load, or when the file could not be
  // read at it.
  const SpotSchedules* ToSave() const { return writable_ ? &schedules_ : nullptr; }
  // A schedule changed: programacion.csv is saved alone, after `after`.
  // Returns the save in flight (or `after` when nothing is written).
  std::shared_ptr<const SaveInFlight> SaveChange(const std::string& folder,
                                                 std::shared_ptr<const SaveInFlight> after) const;

 private:
  SpotSchedules& schedules_;
  bool writable_ = false;
};

// The machine's local time now, as the programme reads the schedules.
LocalTime LocalTimeNow();
