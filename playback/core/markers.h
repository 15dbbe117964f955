// The row markers: the Captions that tell the scheduler which rows were played.
#pragma once

#include <cstdint>
#include <string>

#include "playback/core/play_list.h"
#include "playback/core/playback_state.h"

// Every Caption of the list becomes the empty text.
void ClearMarkers(PlayList& list);

// Each shown row that still names a row of its list with a non-empty Caption is
// retired: its Caption becomes PlayedMarker and the field becomes NoRow.
void RetireShownRows(PlaybackState& state, PlayList& tracks, PlayList& announcements);

// Only the announcement half of RetireShownRows.
void RetireShownAnnouncementRow(PlaybackState& state, PlayList& announcements);

// Whole seconds to "mm:ss"; minutes are not folded into hours ("100:00").
std::string FormatDuration(std::int32_t seconds);
