// Taking the selected rows out of a play list, and keeping the scheduler's
// row numbers into that list in bounds.
#pragma once

#include <cstddef>
#include <vector>

#include "playback/core/play_list.h"
#include "playback/core/scheduler.h"

// The question asked before a removal (Windows-1252 bytes), and its title.
inline constexpr const char* RemovalQuestion =
    "Se van a eliminar de la lista los elementos seleccionados \xBF"
    "desea continuar?";
inline constexpr const char* RemovalTitle = "Atenci\xF3n";

// Runs after the user answered Yes. `list` is one of the two lists that
// `scheduler` plays; `selected` holds the selection state of each row as it is
// now; `countBefore` is the row count noted before the question was shown. The
// selected rows are taken out in one pass with one notification. When the
// count then differs from countBefore and rows are left, every Caption is
// cleared. Then the scheduler bounds its row numbers into the list
// (Scheduler::RowsRemoved).
void RemoveSelectedRows(PlayList& list, const std::vector<bool>& selected, std::size_t countBefore,
                        Scheduler& scheduler);
