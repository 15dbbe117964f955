// What following the shop's opening hours asks of the programme, checked at
// each minute and whenever the hours change. It works on changes of "open
// now": a closing (open at the check before, closed now) stops what plays,
// and the opening after it starts the programme again by itself. So a
// REPRODUCIR pressed while the shop is closed plays until the next closing,
// and a clock set forward or back (daylight-saving time, a correction) is
// followed at the next check, whatever it skipped: what counts is whether
// the shop is open now. Turning the following on, or the load of the hours,
// is no change: the programme goes on as it is until the next one.
#pragma once

#include <optional>

#include "lists/core/opening_hours.h"

enum class HoursStep {
  Nothing,
  Stop,  // the shop has closed: stop as PARAR does, the end line says why
  Play,  // the shop has opened: REPRODUCIR by itself, as at an unattended start
};

class OpeningHoursWatch {
 public:
  // The unattended start's press: true when it is made now; false when the
  // hours are followed and the shop is closed, and the press is then owed
  // to the next opening.
  bool PressAtStart(const OpeningHours& hours, const LocalTime& now);
  // PARAR by the user: nothing is started by itself at the next opening.
  void StoppedByUser() { owed_ = false; }
  // One check at `now`, `playing` telling whether the programme runs.
  HoursStep Check(const OpeningHours& hours, const LocalTime& now, bool playing);
  // Whether the next opening starts the programme by itself.
  bool PlayOwed() const { return owed_; }

 private:
  // Open at the last check while the hours were followed; none before the
  // first such check.
  std::optional<bool> wasOpen_;
  bool owed_ = false;
};
