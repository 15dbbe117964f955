// The one record of play state of a run: zero or empty at start-up, never saved.
#pragma once

#include <cstdint>
#include <string>

inline constexpr std::uint16_t NoRow = 0xFFFF;
// The Caption of a row that has been played.
inline constexpr const char* PlayedMarker = " ";

struct PlaybackState {
  std::uint8_t Playing = 0;       // the user has started playback
  std::uint8_t InBreak = 0;       // 1: an announcement break is due or running
  std::uint16_t NextTrack = 0;
  std::uint16_t NextAnnouncement = 0;
  std::uint16_t TracksSinceBreak = 0;
  std::uint16_t AnnouncementsInBreak = 0;
  std::int16_t CycleDone = 0;  // 1: the next track start begins a new random cycle
  std::uint16_t ShownTrackRow = 0;
  std::uint16_t ShownAnnouncementRow = 0;
  std::int32_t TicksPlaying = 0;  // used only when no settings were saved
  std::string ResumePath;
  std::string ResumeText;
  std::int32_t ResumePosition = 0;
};
