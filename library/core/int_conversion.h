// The integer conversion of the numbers in config.ini.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

// Leading blanks, one sign, then decimal digits, or "$", "x", "0x" (either
// case) and hexadecimal digits; the value must fit a signed 32-bit integer.
// Anything else (trailing blanks, an empty text) is not an integer.
std::optional<std::int32_t> ParseInteger(const std::string& text);
