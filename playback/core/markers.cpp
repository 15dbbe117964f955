/*
 * Marks the rows last shown as played, through one helper for both lists, and writes durations as
 * text.
 */
#include "playback/core/markers.h"

namespace {

void RetireOne(std::uint16_t& shown, PlayList& list) {
  // A row past the end, or one with an empty Caption, leaves the field as it is instead of NoRow.
  if (shown == NoRow || shown >= list.RowCount()) return;
  if (list.Row(shown).Caption.empty()) return;
  list.SetCaption(shown, PlayedMarker);
  shown = NoRow;
}

std::string TwoDigits(unsigned value) {
  std::string text = std::to_string(value);
  return value <= 9 ? "0" + text : text;
}

}  // namespace

void ClearMarkers(PlayList& list) { list.ClearCaptions(); }

void RetireShownRows(PlaybackState& state, PlayList& tracks, PlayList& announcements) {
  RetireOne(state.ShownTrackRow, tracks);
  RetireOne(state.ShownAnnouncementRow, announcements);
}

void RetireShownAnnouncementRow(PlaybackState& state, PlayList& announcements) {
  RetireOne(state.ShownAnnouncementRow, announcements);
}

// 125 seconds give 2 minutes and a rest of 5, so "02:05"; 6000 give "100:00".
std::string FormatDuration(std::int32_t seconds) {
  // Minutes are held as an unsigned 16-bit number; the rest keeps its sign.
  const auto minutes = static_cast<std::uint16_t>(seconds / 60);
  const std::int32_t rest = seconds % 60;
  std::string restText = std::to_string(rest);
  if (rest <= 9) restText = "0" + restText;
  return TwoDigits(minutes) + ":" + restText;
}
