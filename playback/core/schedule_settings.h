// Where the scheduler reads the break settings and the random flag. They are
// read at the moment they are needed, so a change takes effect at the next start.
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

class ScheduleSettings {
 public:
  virtual ~ScheduleSettings() = default;
  // N: tracks between two breaks, as the settings window reads it (may lie
  // outside 1..999 while the user types).
  virtual std::int32_t TracksBetweenBreaks() const = 0;
  // M: announcements per break.
  virtual std::int32_t AnnouncementsPerBreak() const = 0;
  // The "Reproducir aleatóriamente" check box.
  virtual bool RandomOrder() const = 0;
};

// The same settings as the state files restore them: the setters clamp N and M
// to 1..999 as the settings window's spin edits do when the program sets them.
class EditableSettings : public ScheduleSettings {
 public:
  virtual void SetTracksBetweenBreaks(std::int32_t value) = 0;
  virtual void SetAnnouncementsPerBreak(std::int32_t value) = 0;
  virtual void SetRandomOrder(bool on) = 0;
};
