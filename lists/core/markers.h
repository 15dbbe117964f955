// The row markers: the Captions that tell the scheduler which rows were played.
#pragma once

#include <cstdint>
#include <string>

#include "lists/core/play_list.h"

// The Caption of a row that has been played.
inline constexpr const char* PlayedMarker = " ";

// Every Caption of the list becomes the empty text.
void ClearMarkers(PlayList& list);

// Retires the row `shownRow` of `list`, the row whose Caption shows the
// duration of what its list started last, and returns what the shown row
// becomes. When it is not NoRow, names a row of the list and that row's
// Caption is not empty, the Caption becomes PlayedMarker and NoRow is
// returned; otherwise nothing changes and `shownRow` is returned.
std::uint16_t RetireShownRow(std::uint16_t shownRow, PlayList& list);

// Whole seconds to "mm:ss"; minutes are not folded into hours ("100:00").
std::string FormatDuration(std::int32_t seconds);
