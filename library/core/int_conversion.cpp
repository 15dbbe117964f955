/*
 * Turns text into a 32-bit integer in one left-to-right pass: spaces, sign, prefix, then digits,
 * all advancing the same index.
 */
#include "library/core/int_conversion.h"

namespace {

int DigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  // Above both bases, so the caller's range test rejects the character.
  return 99;
}

}  // namespace

std::optional<std::int32_t> ParseInteger(const std::string& text) {
  const std::size_t n = text.size();
  std::size_t i = 0;
  while (i < n && text[i] == ' ') ++i;

  bool negative = false;
  if (i < n && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }

  bool hex = false;
  if (i < n && (text[i] == '$' || text[i] == 'x' || text[i] == 'X')) {
    hex = true;
    ++i;
  } else if (i + 1 < n && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
    hex = true;
    i += 2;
  }
  // Without this, a lone sign or prefix would come out as 0.
  if (i == n) return std::nullopt;

  const int base = hex ? 16 : 10;
  // Largest magnitude accepted; checked after every digit so that no number of
  // digits can overflow the accumulator.
  const std::uint64_t limit = hex ? 0xFFFFFFFFull : negative ? 2147483648ull : 2147483647ull;
  std::uint64_t value = 0;
  for (; i < n; ++i) {
    const int digit = DigitValue(text[i]);
    if (digit >= base) return std::nullopt;
    // At most 0xFFFFFFFF * 16 + 15 here, well inside 64 bits.
    value = value * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(digit);
    if (value > limit) return std::nullopt;
  }

  auto bits = static_cast<std::uint32_t>(value);
  // Negated while unsigned, where wrap-around is defined: 2147483648 stays 0x80000000, and 5
  // becomes 0xFFFFFFFB, read as -5.
  if (negative) bits = 0u - bits;
  return static_cast<std::int32_t>(bits);
}
