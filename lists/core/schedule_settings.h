// The break settings and the random flag: a plain value that the player owns.
// The settings window's two fields and the main window's check box write it as
// they change, the state files' load and save read and write it, and the
// scheduler reads it at the moment it needs a value, so a change takes effect
// at the next start.
#pragma once

#include <algorithm>
#include <cstdint>

// The range of N and M that the settings window offers, and the values the
// scheduler uses whatever a field shows while it is being typed in.
inline constexpr std::int32_t MinBreakSetting = 1;
inline constexpr std::int32_t MaxBreakSetting = 999;
inline std::int32_t WithinBreakRange(std::int32_t value) {
  return std::clamp(value, MinBreakSetting, MaxBreakSetting);
}

struct ScheduleSettings {
  // N: tracks between two breaks, as the settings window's field reads it. It
  // may lie outside 1..999: a typed number stays as typed until the focus
  // leaves the field, and the load writes line 4 of config.ini as the file
  // holds it until the field has taken it.
  std::int32_t TracksBetweenBreaks = MinBreakSetting;
  // M: announcements per break, likewise.
  std::int32_t AnnouncementsPerBreak = MinBreakSetting;
  // The "Reproducir aleatóriamente" check box.
  bool RandomOrder = false;
  // config.ini was found at start-up: set by the load, never cleared, not
  // saved. With it a break follows every N tracks; without it a break
  // interrupts the track after a number of ticks of play.
  std::uint8_t ConfigLoaded = 0;
};
