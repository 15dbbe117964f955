#include "library/core/removal.h"

#include "lists/core/markers.h"

void RemoveSelectedRows(PlayList& list, const std::vector<bool>& selected, std::size_t countBefore,
                        RemovalListener& listener) {
  list.RemoveRows(selected);
  const std::size_t count = list.RowCount();
  // countBefore was noted before the question was shown, so rows appended
  // while it was open count as a change as well.
  if (count != countBefore && count >= 1) ClearMarkers(list);
  listener.RowsRemoved(list);
}
