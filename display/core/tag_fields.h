// The text fields of a tag record as the now-playing text and the log show
// them (Windows-1252 bytes): a field's bytes up to the first zero byte or the
// field's end, except that a zero in its first byte alone does not end it.
#pragma once

#include <string>

#include "display/core/tag_reader.h"

std::string TagTitle(const TagBytes& record);
std::string TagArtist(const TagBytes& record);
std::string TagAlbum(const TagBytes& record);
std::string TagYear(const TagBytes& record);
