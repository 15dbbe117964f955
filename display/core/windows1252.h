// The program holds its texts as Windows-1252 bytes; they are decoded to
// Unicode only where they are drawn.
#pragma once

#include <string>

std::string Windows1252ToUtf8(const std::string& bytes);
