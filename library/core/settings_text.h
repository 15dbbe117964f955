// What the small settings files beside config.ini share: their whole text
// read at once, and one line of it.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

// The text of the regular file at `path`, or nothing when it is missing, is
// not a regular file, cannot be read or is far larger than a settings file.
std::optional<std::string> ReadSettingsFile(const std::string& path);

// Line `index` (from 0) of `text`, without its line feed or carriage return;
// empty past the last line.
std::string SettingsLine(const std::string& text, std::size_t index);
