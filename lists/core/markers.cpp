/*
 * Changes row captions through PlayList, so that its listeners hear of it, and formats durations
 * as minutes and seconds.
 */
#include "lists/core/markers.h"

namespace {

std::string TwoDigits(unsigned value) {
  std::string text = std::to_string(value);
  return value <= 9 ? "0" + text : text;
}

}  // namespace

void ClearMarkers(PlayList& list) { list.ClearCaptions(); }

std::uint16_t RetireShownRow(std::uint16_t shownRow, PlayList& list) {
  // A row number past the end comes back unchanged instead of reaching Row.
  if (shownRow == NoRow || shownRow >= list.RowCount()) return shownRow;
  if (list.Row(shownRow).Caption.empty()) return shownRow;
  list.SetCaption(shownRow, PlayedMarker);
  return NoRow;
}

std::string FormatDuration(std::int32_t seconds) {
  // Minutes are held as an unsigned 16-bit number; the rest keeps its sign.
  const auto minutes = static_cast<std::uint16_t>(seconds / 60);
  // 3725 seconds give 62 minutes and a rest of 5, shown as "62:05".
  const std::int32_t rest = seconds % 60;
  std::string restText = std::to_string(rest);
  if (rest <= 9) restText = "0" + restText;
  return TwoDigits(minutes) + ":" + restText;
}
