#include "library/core/int_conversion.h"

#include <gtest/gtest.h>

#include <climits>
#include <optional>
#include <string>

namespace {

TEST(ParseInteger, TableOfTexts) {
  const std::optional<std::int32_t> no;
  const struct {
    std::string text;
    std::optional<std::int32_t> value;
  } cases[] = {
      // Decimal, signs and leading blanks.
      {"5", 5},
      {"0", 0},
      {"-3", -3},
      {"+12", 12},
      {"   42", 42},
      {"  -7", -7},
      {"0005000", 5000},
      {"-0", 0},
      // Only spaces count as leading blanks.
      {"\t5", no},
      {"\n5", no},
      // Hexadecimal after "$", "x", "0x", either case, after the sign.
      {"$1F", 31},
      {"$ff", 255},
      {"x10", 16},
      {"X10", 16},
      {"0x1a", 26},
      {"0XAbC", 2748},
      {"-$10", -16},
      {"+0x10", 16},
      {"  $0", 0},
      {"0x0", 0},
      // 32-bit range edges, decimal.
      {"2147483647", INT32_MAX},
      {"2147483648", no},
      {"-2147483648", INT32_MIN},
      {"-2147483649", no},
      {"+2147483648", no},
      {"99999999999999999999999", no},
      {"000000000000000000000001", 1},
      // Hexadecimal is a 32-bit pattern read as two's complement.
      {"$7FFFFFFF", INT32_MAX},
      {"$80000000", INT32_MIN},
      {"0xFFFFFFFF", -1},
      {"-0x80000000", INT32_MIN},
      {"-$FFFFFFFF", 1},
      {"0x100000000", no},
      {"$00000000FF", 255},
      // Not integers.
      {"", no},
      {" ", no},
      {"5 ", no},
      {"5\r", no},
      {"+", no},
      {"-", no},
      {"$", no},
      {"x", no},
      {"0x", no},
      {"-$", no},
      {"+-1", no},
      {"- 1", no},
      {"$-1", no},
      {"$ 1", no},
      {"0x0x1", no},
      {"00x1", no},
      {"1x2", no},
      {"abc", no},
      {"1.5", no},
      {"1,000", no},
      {"12a", no},
      {"$G", no},
      {"1e3", no},
      {std::string("1\0", 2), no},
      {"\xB9", no},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseInteger(c.text), c.value) << '"' << c.text << '"';
}

}  // namespace
