#include "text/core/windows1252.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Windows1252ToUtf8, TheRangeThatDiffersFromLatin1) {
  // 0x80..0x9F in order; the five undefined bytes become their C1 controls.
  const char* expected[32] = {
      "€",      "\u0081", "‚", "ƒ", "„", "…", "†", "‡", "ˆ", "‰", "Š", "‹", "Œ", "\u008D", "Ž", "\u008F",
      "\u0090", "‘",      "’", "“", "”", "•", "–", "—", "˜", "™", "š", "›", "œ", "\u009D", "ž", "Ÿ",
  };
  for (int b = 0x80; b <= 0x9F; ++b)
    EXPECT_EQ(Windows1252ToUtf8(std::string(1, static_cast<char>(b))), expected[b - 0x80]) << std::hex << b;
}

TEST(Windows1252ToUtf8, AsciiAndTheLatin1Half) {
  // clang-format off
  const struct {
    std::string bytes;
    const char* utf8;
  } cases[] = {
      {"", ""},
      {"Sonando locuci\xF3n...", "Sonando locución..."},
      {"T\xEDtulo A\xF1o \xC1\xC9\xCD\xD3\xDA\xD1\xDC \xE1\xE9\xED\xF3\xFA\xF1\xFC", "Título Año ÁÉÍÓÚÑÜ áéíóúñü"},
      {"\xA0\xA1\xA9\xBF\xC0\xFF", "\u00A0¡©¿Àÿ"},
      {"\x01\x7F", "\x01\x7F"},
  };
  // clang-format on
  for (const auto& c : cases) EXPECT_EQ(Windows1252ToUtf8(c.bytes), c.utf8);
  EXPECT_EQ(Windows1252ToUtf8(std::string("a\0b", 3)), std::string("a\0b", 3)) << "a zero byte is kept";
}

TEST(Windows1252ToUtf8, EveryByteDecodesToOneCodePoint) {
  std::string all;
  for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
  const std::string utf8 = Windows1252ToUtf8(all);
  // Count the code points: every byte that is not a continuation byte starts one.
  int points = 0;
  for (const char ch : utf8) points += (static_cast<unsigned char>(ch) & 0xC0) != 0x80;
  EXPECT_EQ(points, 256);
}

TEST(PathToUtf8, UTF8AsItIsAnythingElseAsWindows1252) {
  // clang-format off
  const struct {
    std::string bytes;
    bool utf8;
    const char* shown;
  } cases[] = {
      {"", true, ""},
      {"/m/plain.mp3", true, "/m/plain.mp3"},
      {"/m\xC3\xBAsica/\xE2\x82\xAC \xF0\x9F\x8E\xB5.mp3", true, "/música/€ 🎵.mp3"},
      {"/m\xFAsica.mp3", false, "/música.mp3"},                 // a lone Latin-1 byte
      {"/\xC3", false, "/Ã"},                                   // cut short
      {"/\xC0\xAF", false, "/À¯"},                              // overlong
      {"/\xED\xA0\x80", false, "/í\u00A0€"},                  // a surrogate
      {"/\xF4\x90\x80\x80", false, "/ô\u0090€€"},             // beyond U+10FFFF
      {"/\xE2\x82", false, "/â‚"},                              // a three-byte form cut short
  };
  // clang-format on
  for (const auto& c : cases) {
    EXPECT_EQ(IsUtf8(c.bytes), c.utf8) << c.shown;
    EXPECT_EQ(PathToUtf8(c.bytes), c.shown);
  }
}

// A NUL byte (a damaged list file) would end the text wherever it goes next
// (a box, a line of the log): it shows as U+FFFD, with what follows it.
TEST(PathToUtf8, ANulByteShowsAsTheReplacementCharacter) {
  EXPECT_EQ(PathToUtf8(std::string("/m/a.wav\0junk", 13)), "/m/a.wav\uFFFDjunk");
  EXPECT_EQ(PathToUtf8(std::string("/m\xFA\0\0", 5)), "/m\u00FA\uFFFD\uFFFD");
}

}  // namespace
