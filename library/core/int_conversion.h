// The integer conversion of the numbers in config.ini.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

// Leading spaces (a tab is not a blank here), at most one '+' or '-', then
// either decimal digits or a hexadecimal prefix ("$", "x", "X", "0x", "0X")
// followed by hexadecimal digits in either case. Nothing may follow the digits.
//
// Range: a decimal value must fit a signed 32-bit integer. A hexadecimal value
// is a 32-bit pattern: up to 0xFFFFFFFF is accepted and read as two's
// complement (0x80000000 is -2147483648, 0xFFFFFFFF is -1), a minus sign then
// negates it with wrap-around ("-0x80000000" is -2147483648); more than 32
// bits is not an integer.
//
// Anything else (trailing blanks, an empty text, a sign or prefix alone, a
// blank after the sign) is not an integer.
std::optional<std::int32_t> ParseInteger(const std::string& text);
