#include "library/core/removal.h"

#include "playback/core/markers.h"

void RemoveSelectedRows(PlayList& list, const std::vector<bool>& selected, std::size_t countBefore,
                        std::uint16_t& nextIndex, std::uint16_t& shownRow) {
  list.RemoveRows(selected);
  const std::size_t count = list.RowCount();
  // countBefore was noted before the question was shown, so rows appended
  // while it was open count as a change as well.
  if (count != countBefore && count >= 1) ClearMarkers(list);
  // The indices are only bounded, never shifted for rows taken out before them.
  if (nextIndex >= count) nextIndex = 0;
  if (shownRow >= count) shownRow = NoRow;
}
