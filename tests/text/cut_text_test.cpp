// Long texts cut in the middle for the screen.
#include "text/core/cut_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// One character on the screen but three bytes, which matters where sizes are compared in bytes.
const std::string E = "\xE2\x80\xA6";  // "…"

TEST(CutInTheMiddle, KeepsTheHeadAndTheTail) {
  // clang-format off
  const struct {
    const char* name;
    std::string text;
    // Both limits count the mark: 7 characters leave (7 - 1) / 2 = 3 on each side, and 5 lines
    // leave 2 on each side of a line holding the mark. An even limit of 4 leaves 1 and 1, so the
    // result has 3. Lines are cut first: "aaaa", the mark and "zzzz" still make 11 characters,
    // which 7 then cuts to "aaa…zzz".
    std::size_t maxCharacters, maxLines;
    std::string cut;
  } cases[] = {
      {"short", "abcdef", 7, 100, "abcdef"},
      {"at the limit", "abcdefg", 7, 100, "abcdefg"},
      {"one over", "abcdefgh", 7, 100, "abc" + E + "fgh"},
      {"empty", "", 7, 100, ""},
      {"letters of two bytes are not split", "\xC3\xB1\xC3\xB1\xC3\xB1\xC3\xB1\xC3\xB1", 4, 100,
       "\xC3\xB1" + E + "\xC3\xB1"},
      {"a letter of three bytes at the cut", "ab\xE2\x82\xAC" "cdefgh\xE2\x82\xAC", 7, 100,
       "ab\xE2\x82\xAC" + E + "gh\xE2\x82\xAC"},
      {"lines", "1\n2\n3\n4\n5\n6\n7", 100, 5, "1\n2\n" + E + "\n6\n7"},
      {"lines at the limit", "1\n2\n3\n4\n5", 100, 5, "1\n2\n3\n4\n5"},
      {"a last empty line counts", "1\n2\n3\n4\n5\n", 100, 5, "1\n2\n" + E + "\n5\n"},
      {"lines, then characters", "aaaa\nb\nc\nd\nzzzz", 7, 3, "aaa" + E + "zzz"},
      {"no line bound", std::string(50, '\n'), 100, std::string::npos, std::string(50, '\n')},
  };
  // clang-format on
  for (const auto& c : cases) {
    EXPECT_EQ(CutInTheMiddle(c.text, c.maxCharacters, c.maxLines), c.cut) << c.name;
  }
}

TEST(CutInTheMiddle, AHugeTextComesBackBounded) {
  const std::string huge = "INICIO" + std::string(10 * 1024 * 1024, 'a') + "FINAL";
  const std::string cut = CutInTheMiddle(huge, 1000);
  // (1000 - 1) / 2 = 499 letters on each side, one byte each, plus the three bytes of the mark:
  // 1001 bytes for 999 characters.
  EXPECT_EQ(cut.size(), 2 * 499 + E.size());
  EXPECT_EQ(cut.substr(0, 6), "INICIO");
  EXPECT_EQ(cut.substr(cut.size() - 5), "FINAL");
}

}  // namespace
