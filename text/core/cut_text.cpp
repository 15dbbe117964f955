/*
 * Shortens a text from the middle in two passes, first by lines and then by characters, each
 * keeping equal head and tail around one "…". Both passes work on byte offsets, and the character
 * pass steps over whole UTF-8 sequences to find them.
 */
#include "text/core/cut_text.h"

#include <algorithm>

namespace {

constexpr const char* Ellipsis = "\xE2\x80\xA6";  // "…"

bool IsContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// The offset just after the first `n` characters of `text`, or its size.
std::size_t AfterFirstCharacters(const std::string& text, std::size_t n) {
  std::size_t i = 0;
  for (; i < text.size() && n > 0; --n) {
    // Takes one byte whatever it is, so malformed UTF-8 still moves forward.
    ++i;
    while (i < text.size() && IsContinuation(text[i])) ++i;
  }
  return i;
}

// The offset where the last `n` characters of `text` begin.
std::size_t BeforeLastCharacters(const std::string& text, std::size_t n) {
  std::size_t i = text.size();
  for (; i > 0 && n > 0; --n) {
    --i;
    while (i > 0 && IsContinuation(text[i])) --i;
  }
  return i;
}

std::string CutLines(const std::string& text, std::size_t maxLines) {
  // Below 3 there is no room for a line at each end plus the "…", so the text stays uncut.
  if (maxLines < 3) return text;
  const auto lines = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1;
  if (lines <= maxLines) return text;
  const std::size_t keep = (maxLines - 1) / 2;  // at each end; one line for "…"
  std::size_t headEnd = 0;
  // More than `maxLines` lines means at least 2 * `keep` + 1 newlines, so neither search fails.
  for (std::size_t k = 0; k < keep; ++k) headEnd = text.find('\n', headEnd) + 1;
  std::size_t tailNewline = text.size();
  for (std::size_t k = 0; k < keep; ++k) tailNewline = text.rfind('\n', tailNewline - 1);
  // The tail starts with its newline, leaving "…" alone on its line: `maxLines` 10 gives 4 + 1 + 4
  // lines.
  return text.substr(0, headEnd) + Ellipsis + text.substr(tailNewline);
}

std::string CutCharacters(const std::string& text, std::size_t maxCharacters) {
  if (maxCharacters < 3 || AfterFirstCharacters(text, maxCharacters) == text.size()) return text;
  const std::size_t keep = (maxCharacters - 1) / 2;
  return text.substr(0, AfterFirstCharacters(text, keep)) + Ellipsis +
         text.substr(BeforeLastCharacters(text, keep));
}

}  // namespace

std::string CutInTheMiddle(const std::string& text, std::size_t maxCharacters, std::size_t maxLines) {
  return CutCharacters(CutLines(text, maxLines), maxCharacters);
}
