/*
 * Reads the central folder's schedule file and joins its paths to that folder, so that they
 * compare with those of the shop's rows. A missing file gives empty content, a failed read only
 * the failure text.
 */
#include "library/core/central_schedules.h"

#include "library/core/state_files.h"
#include "text/core/file_path.h"

std::string CentralSchedulePath(const std::string& centralFolder, std::string_view path) {
  if (!path.empty() && path.front() == '/') return std::string(path);
  while (path.substr(0, 2) == "./") path.remove_prefix(2);
  return JoinPath(centralFolder, std::string(path));
}

CentralSchedulesRead ReadCentralSchedules(const std::string& centralFolder) {
  const WholeFile file = ReadFileAsLoaded(JoinPath(centralFolder, ScheduleFileName));
  CentralSchedulesRead read;
  if (!file.bytes) {
    if (file.failure.empty())
      read.Content.emplace();
    else
      read.Failure = file.failure;
    return read;
  }
  read.Content = ParseScheduleFile(*file.bytes);
  for (SpotSchedules::Entry& entry : read.Content->Entries)
    entry.Path = CentralSchedulePath(centralFolder, entry.Path);
  return read;
}
