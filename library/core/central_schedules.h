// The campaigns of a chain: the central folder's programacion.csv, written as
// a shop's own is (library/core/schedule_file.h), but with each path
// relative to the central folder ("locuciones/verano.mp3"), so that one file
// serves every shop wherever its copy of the folder lies. The shop reads it
// as the whole paths its announcement list holds.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "library/core/schedule_file.h"

// What "Programar..." says while the list follows a central folder
// (Windows-1252 bytes): the head office gives the spots their schedules.
inline constexpr const char* FollowedScheduleText =
    "La lista de locuciones sigue la carpeta central de la cadena: la programaci\xF3n de sus locuciones "
    "la da la central en el archivo programacion.csv de esa carpeta.";

// A path of the central file as the shop's row holds it: a relative one
// joined to `centralFolder` (a leading "./" dropped), a whole one as it is.
std::string CentralSchedulePath(const std::string& centralFolder, std::string_view path);

// What a read of the central folder's programacion.csv gave.
struct CentralSchedulesRead {
  // The schedules, their paths made whole; no file there is no schedule
  // (empty). Nothing when the file is there but could not be read: the
  // schedules had before stay.
  std::optional<ScheduleFileContent> Content;
  std::string Failure;  // the system's text when Content is empty
};
// Reads `centralFolder`/programacion.csv. It may block as long as a share
// does: call it on a thread that may be left behind.
CentralSchedulesRead ReadCentralSchedules(const std::string& centralFolder);
