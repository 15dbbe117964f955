#include "library/core/schedule_file.h"

std::string ScheduleFilePath(std::string_view field) { return std::string(field); }

std::optional<SpotSchedules::Entry> ParseScheduleLine(std::string_view) { return std::nullopt; }
std::string FormatScheduleLine(const SpotSchedules::Entry&) { return {}; }
ScheduleFileContent ParseScheduleFile(std::string_view) { return {}; }
std::string FormatScheduleFile(const SpotSchedules&) { return {}; }
void LoadScheduleFile(const std::string&, SpotSchedules&) {}
void SaveScheduleFile(const std::string&, const SpotSchedules&) {}
