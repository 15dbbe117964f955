// Taking the selected rows out of a play list, and keeping the scheduler's
// indices of that list in bounds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "playback/core/play_list.h"
#include "playback/core/playback_state.h"

// The question asked before a removal (Windows-1252 bytes), and its title.
inline constexpr const char* RemovalQuestion =
    "Se van a eliminar de la lista los elementos seleccionados \xBF" "desea continuar?";
inline constexpr const char* RemovalTitle = "Atenci\xF3n";

// Runs after the user answered Yes. `selected` holds the selection state of
// each row as it is now; `countBefore` is the row count noted before the
// question was shown. `nextIndex` is NextTrack or NextAnnouncement, `shownRow`
// ShownTrackRow or ShownAnnouncementRow. The selected rows are taken out in
// one pass with one notification. When the count then differs from
// countBefore and rows are left, every Caption is cleared; nextIndex becomes 0
// and shownRow NoRow when they are not below the new count (they are never
// shifted for rows taken out before them).
void RemoveSelectedRows(PlayList& list, const std::vector<bool>& selected, std::size_t countBefore,
                        std::uint16_t& nextIndex, std::uint16_t& shownRow);
