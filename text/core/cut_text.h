// Long texts cut for the screen. Laying out a text of megabytes (a damaged
// list row, an error quoting it) holds the window still, and nobody reads
// more than a screenful of it: what is drawn keeps its head and its tail.
#pragma once

#include <cstddef>
#include <limits>
#include <string>

// `text` (UTF-8) with at most `maxLines` lines and `maxCharacters`
// characters: the lines, then the characters, beyond those are taken from the
// middle and replaced with "…". Never cuts inside a character; a text within
// both bounds comes back whole.
std::string CutInTheMiddle(const std::string& text, std::size_t maxCharacters,
                           std::size_t maxLines = std::numeric_limits<std::size_t>::max());
