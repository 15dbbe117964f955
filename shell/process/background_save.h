// The save of the state files made on a thread of its own, with the event
// loop running meanwhile, so that a start folder on a share that stops
// answering never freezes the window, and the close and the end of the
// program wait for it only so long.
#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "library/core/chain_settings.h"
#include "library/core/level_settings_file.h"
#include "library/core/state_files.h"
#include "lists/core/opening_hours.h"
#include "lists/core/play_list.h"
#include "lists/core/schedule_settings.h"
#include "lists/core/spot_schedules.h"

class SaveInFlight;

struct SaveOutcome {
  enum class Kind { Saved, Failed, NoAnswer } kind = Kind::Saved;
  std::string text;  // Failed: the error's own text; NoAnswer: what to tell the user
  // NoAnswer: the save, which goes on by itself and may still end, saved or
  // failed.
  std::shared_ptr<const SaveInFlight> still;
};

// A save that had not ended within its bound. Asked from the GUI thread.
class SaveInFlight {
 public:
  virtual ~SaveInFlight() = default;
  virtual bool Ended() const = 0;
  // Once Ended(): Saved or Failed, as a save that ended in time gives.
  virtual SaveOutcome Outcome() const = 0;
};

// The text of a save that had not ended within its bound. It says no more
// than is known: the save goes on and may still end.
std::string SaveNoAnswerText(const std::string& directory);

// Saves copies of the lists and the settings as SaveState does, then, when
// given, the levelling settings (volumen.ini) and the chain's (cadena.ini), on a thread of its own, and
// returns once it has ended or `bound` has passed, whichever comes first; the
// event loop runs meanwhile. A save that has not ended goes on by itself and
// may still end later. A save given `after` (an earlier one still in flight)
// writes only once that one has ended, so that two saves never write one
// folder's files at once, and its bound counts the wait. `schedules`, when
// given, is written after them (programacion.csv, library/core/schedule_file.h),
// and `hours`, the shop's opening hours (horario.ini), last.
SaveOutcome SaveInTheBackground(const std::string& directory, const ScheduleSettings& settings,
                                const PlayList& tracks, const PlayList& announcements,
                                const LoadReport& loaded, std::chrono::milliseconds bound,
                                const LevelSettings* levels = nullptr,
                                std::shared_ptr<const SaveInFlight> after = nullptr,
                                const SpotSchedules* schedules = nullptr, const OpeningHours* hours = nullptr,
                                const ChainSettings* chain = nullptr);

// Saves a copy of `schedules` alone (programacion.csv) in the same way, once
// `after` has ended, and returns at once with the save in flight, for the
// next save to wait for. A failure is said on stderr; the close's save
// writes the file again.
std::shared_ptr<const SaveInFlight> SaveSchedulesInTheBackground(const std::string& directory,
                                                                 const SpotSchedules& schedules,
                                                                 std::shared_ptr<const SaveInFlight> after);
