/*
 * Reads a small settings file whole, up to a size limit, and picks single lines out of the text by
 * number.
 */
#include "library/core/settings_text.h"

#include <utility>

#include "library/core/small_file.h"

namespace {

// A settings file is a few bytes: anything far larger is not one.
constexpr std::size_t MaxSettingsBytes = 4096;

}  // namespace

std::optional<std::string> ReadSettingsFile(const std::string& path) {
  SmallFile file = ReadSmallFile(path, MaxSettingsBytes);
  if (file.kind != SmallFile::Kind::Read) return std::nullopt;
  return std::move(file.text);
}

std::string SettingsLine(const std::string& text, std::size_t index) {
  std::size_t start = 0;
  for (std::size_t i = 0; i < index; ++i) {
    // Each turn steps past one line feed: for index 1 of "1\r\n08:00\r\n", `start` moves to 3 and
    // the line is "08:00".
    start = text.find('\n', start);
    if (start == std::string::npos) return {};
    ++start;
  }
  std::size_t end = text.find('\n', start);
  std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}
