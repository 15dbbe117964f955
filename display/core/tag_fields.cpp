/*
 * Cuts the text fields out of a tag record at fixed offsets, through one helper bounded by the
 * field's width.
 */
#include "display/core/tag_fields.h"

#include <cstddef>

namespace {

std::string FieldText(const TagBytes& record, std::size_t start, std::size_t width) {
  std::string text;
  // A leading zero is skipped: 0, 'A', 'B', 0 gives "AB".
  if (record[start] != 0) text.push_back(static_cast<char>(record[start]));
  for (std::size_t i = start + 1; i < start + width; ++i) {
    if (record[i] == 0) break;
    text.push_back(static_cast<char>(record[i]));
  }
  return text;
}

}  // namespace

std::string TagTitle(const TagBytes& record) { return FieldText(record, 3, 30); }

std::string TagArtist(const TagBytes& record) { return FieldText(record, 33, 30); }

std::string TagAlbum(const TagBytes& record) { return FieldText(record, 63, 30); }

// The untagged year has no zero byte, so the width ends it.
std::string TagYear(const TagBytes& record) { return FieldText(record, 93, 4); }
