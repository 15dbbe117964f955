/*
 * Reads the schedules and saves their changes, the load's outcome deciding whether a save may
 * write.
 */
#include "shell/player/schedule_store.h"

#include <ctime>

#include "library/core/schedule_file.h"

void ScheduleStore::Load(const std::string& folder) {
  ScheduleFileLoad load = LoadScheduleFile(folder);
  writable_ = load.Failure.empty();
  schedules_.Assign(std::move(load.Content.Entries), std::move(load.Content.KeptLines));
}

std::shared_ptr<const SaveInFlight> ScheduleStore::SaveChange(
    const std::string& folder, std::shared_ptr<const SaveInFlight> after) const {
  // Handing `after` back keeps an earlier save in the chain, so the next one can still wait for
  // it.
  if (!writable_) return after;
  return SaveSchedulesInTheBackground(folder, schedules_, std::move(after));
}

LocalTime LocalTimeNow() { return LocalTimeAt(std::time(nullptr)); }
