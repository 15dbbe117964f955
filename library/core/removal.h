// Taking the selected rows out of a play list, and keeping the row numbers
// that others hold into that list (the scheduler's) in bounds.
#pragma once

#include <cstddef>
#include <vector>

#include "lists/core/play_list.h"
#include "lists/core/removal_listener.h"

// The question asked before a removal (Windows-1252 bytes), and its title.
inline constexpr const char* RemovalQuestion =
    "Se van a eliminar de la lista los elementos seleccionados \xBF"
    "desea continuar?";
inline constexpr const char* RemovalTitle = "Atenci\xF3n";

// Runs after the user answered Yes. `list` is one of the two lists that
// `listener` holds row numbers into; `selected` holds the selection state of each row as it is
// now; `countBefore` is the row count noted before the question was shown. The
// selected rows are taken out in one pass with one notification. When the
// count then differs from countBefore and rows are left, every Caption is
// cleared. Then the listener bounds its row numbers into the list
// (RemovalListener::RowsRemoved).
void RemoveSelectedRows(PlayList& list, const std::vector<bool>& selected, std::size_t countBefore,
                        RemovalListener& listener);
