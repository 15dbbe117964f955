// Fuzzes the reading of programacion.csv: a read must never crash, and what
// it read must write and read back to the same schedules and the same kept
// lines, so that a load and a close never change what the file says.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "library/core/schedule_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const ScheduleFileContent first = ParseScheduleFile(bytes);
  for (const SpotSchedules::Entry& entry : first.Entries) {
    if (ScheduleFault(entry.Schedule)) std::abort();  // a refused schedule was read as one
  }
  SpotSchedules schedules;
  schedules.Assign(first.Entries, first.KeptLines);
  const ScheduleFileContent again = ParseScheduleFile(FormatScheduleFile(schedules));
  if (!(again.Entries == first.Entries) || again.KeptLines != first.KeptLines) std::abort();
  return 0;
}
