// One row of a play list: a marker or duration text and the file's full path.
#pragma once

#include <array>
#include <string>

struct ListEntry {
  // Column 1: empty (not played in this pass or cycle), PlayedMarker, or the
  // duration of the row started last in its list.
  std::string Caption;
  // Column 2: SubItems[0] is the full path of the audio file, as the file
  // system's own bytes.
  std::array<std::string, 1> SubItems;
};
