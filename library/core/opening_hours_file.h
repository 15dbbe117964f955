// The shop's opening hours, kept beside config.ini in horario.ini: a first
// line "1" or "0" (whether the player follows them), then seven lines from
// Monday to Sunday, each the day's ranges "HH:MM-HH:MM[,HH:MM-HH:MM]" or
// empty for a day the shop is closed; lines end in CR LF, as config.ini's.
#pragma once

#include <string>

#include "lists/core/opening_hours.h"

inline constexpr const char* OpeningHoursFileName = "horario.ini";

std::string OpeningHoursText(const OpeningHours& hours);

// What the load found.
struct OpeningHoursRead {
  OpeningHours Hours;
  // Empty when the file was read whole or is missing. Otherwise what could
  // not be read, in a sentence for stderr: the hours are then not followed
  // (the player plays whenever it is started, as without the file), the days
  // that could be read are kept, and the file must be left as it is until
  // the user changes the hours.
  std::string Damage;
};

OpeningHoursRead ParseOpeningHours(const std::string& text);
// Reads `directory`/horario.ini; the defaults when it is missing.
OpeningHoursRead LoadOpeningHours(const std::string& directory);
// Writes it whole, as the state files are written (ReplaceFileWhole); a
// folder without the file does not get one for the default hours. Throws
// StateFileError with the path and the system's text.
void SaveOpeningHours(const std::string& directory, const OpeningHours& hours);
