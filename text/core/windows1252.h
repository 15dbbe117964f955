// The program holds its texts as Windows-1252 bytes; they are decoded to
// Unicode only where they are drawn.
#pragma once

#include <string>

std::string Windows1252ToUtf8(const std::string& bytes);

// Whether `bytes` are well-formed UTF-8 (no overlong forms, no surrogates,
// nothing above U+10FFFF).
bool IsUtf8(const std::string& bytes);

// A path's bytes as a person reads them: as they are when they are UTF-8,
// else decoded from Windows-1252; a NUL byte shows as U+FFFD.
std::string PathToUtf8(const std::string& bytes);
