/*
 * Checks how a tag record becomes the now-playing text and what setting that text does to the
 * moving strip. Records are built in memory or read by ReadTagTrailer from files in a temporary
 * folder, then passed to BuildNowPlayingText, whose result is compared byte by byte in
 * Windows-1252. The later tests first put the strip in motion, so that the return to 0 and the
 * kept step can be told apart from a fresh object's state.
 */
#include "display/core/now_playing.h"

#include <gtest/gtest.h>

#include <string>

#include "display/core/tag_reader.h"
#include "display/tag_fixture.h"
#include "support/strip_position.h"
#include "text/core/windows1252.h"

namespace {

struct CountingStrip : StripSurface {
  int fills = 0;
  void FillStrip() override { ++fills; }
};

// Each call uses a new NowPlaying, so no text or motion carries over from one case to the next.
std::string Text(const TagBytes& record) {
  CountingStrip strip;
  NowPlaying nowPlaying(strip);
  nowPlaying.BuildNowPlayingText(record);
  return nowPlaying.NowPlayingText();
}

// A zero in a field's first byte is skipped, and the next zero or the field's end stops the text.
// The year bytes 0, '9', '9', 0 therefore give "99", while two leading zeros give an empty field.
TEST(BuildNowPlayingText, FieldRuleTable) {
  using namespace std::string_literals;
  // Exactly the width of a title, artist or album field, so no zero byte is left to end it.
  const std::string thirty = "123456789012345678901234567890";
  // clang-format off
  const struct {
    const char* name;
    TrailerBuilder record;
    std::string text;  // Windows-1252 bytes
  } cases[] = {
      {"ended fields", TrailerBuilder().Title("Tema").Artist("Grupo").Album("Disco").Year("1984"),
       "T\xEDtulo: Tema - Artista: Grupo - Album: Disco - A\xF1o: 1984"},
      {"full fields have no terminator",
       TrailerBuilder().Title(thirty).Artist(thirty).Album(thirty).Year("2001"),
       "T\xEDtulo: " + thirty + " - Artista: " + thirty + " - Album: " + thirty + " - A\xF1o: 2001"},
      {"blank padding is kept", TrailerBuilder().Title("Tema" + std::string(26, ' ')).Year("1984"),
       "T\xEDtulo: Tema" + std::string(26, ' ') + " - Artista:  - Album:  - A\xF1o: 1984"},
      {"all-zero fields give nothing", TrailerBuilder(),
       "T\xEDtulo:  - Artista:  - Album:  - A\xF1o: "},
      {"a zero first byte does not end the field",
       TrailerBuilder().Title("\0Oculto\0resto"s).Year("\0" "99"s),
       "T\xEDtulo: Oculto - Artista:  - Album:  - A\xF1o: 99"},
      {"zero, zero ends the field", TrailerBuilder().Artist("\0\0nada"s),
       "T\xEDtulo:  - Artista:  - Album:  - A\xF1o: "},
      {"the field stops at its own end, not in the next one",
       TrailerBuilder().Title(thirty).Artist("\0"s + std::string(29, 'x')),
       "T\xEDtulo: " + thirty + " - Artista: " + std::string(29, 'x') + " - Album:  - A\xF1o: "},
      {"bytes are taken unchanged", TrailerBuilder().Title("Espa\xF1" "a \x80 \x01").Artist("aBc"),
       "T\xEDtulo: Espa\xF1" "a \x80 \x01 - Artista: aBc - Album:  - A\xF1o: "},
      {"comment and genre are not shown", TrailerBuilder().Year("1984").Comment("secret").Genre(5),
       "T\xEDtulo:  - Artista:  - Album:  - A\xF1o: 1984"},
  };
  // clang-format on
  for (const auto& c : cases) EXPECT_EQ(Text(c.record.bytes), c.text) << c.name;
}

TEST(BuildNowPlayingText, UntaggedAndMissingFilesReadNoIdentificado) {
  TempFolder dir;
  // The year field has only four bytes, so the fill "no identificado" is cut to "no i" there.
  const std::string expected =
      "T\xEDtulo: no identificado - Artista: no identificado - Album: no identificado - A\xF1o: no i";
  EXPECT_EQ(Text(ReadTagTrailer((dir.Path() / "missing.mp3").string())), expected);
  EXPECT_EQ(Text(ReadTagTrailer(dir.Write("plain.wav", std::string(500, 'R')))), expected);
  EXPECT_EQ(Text(ReadTagTrailer(dir.Write("short.mp3", "TAG"))), expected);
}

TEST(BuildNowPlayingText, AnEnyeInTheTitleIsDrawnAsEnye) {
  TempFolder dir;
  // The literal is split because a hex escape takes every hex digit after it: unsplit, the
  // following "a" would join \xF1.
  const std::string manana =
      "Ma\xF1"
      "ana";
  const std::string file = dir.Write("x.mp3", std::string(300, '\0') + TrailerBuilder().Title(manana).Str());
  EXPECT_EQ(Windows1252ToUtf8(Text(ReadTagTrailer(file))), "Título: Mañana - Artista:  - Album:  - Año: ");
}

TEST(SetNowPlayingText, SetsTextRestartsAtZeroKeepsStepAndClearsTheStrip) {
  for (const std::int32_t step : {-1, 0, 1}) {
    CountingStrip strip;
    NowPlaying nowPlaying(strip);
    // A step of 0 stands only at 0: no narrower text has been drawn yet.
    if (step != 0) {
      ASSERT_TRUE(MoveStrip(nowPlaying, 300, -57, step)) << step;
    }
    nowPlaying.SetNowPlayingText(AnnouncementPlayingText);
    EXPECT_EQ(nowPlaying.NowPlayingText(), "Sonando locuci\xF3n...");
    EXPECT_EQ(nowPlaying.MarqueeX(), 0);
    EXPECT_EQ(nowPlaying.MarqueeStep(), step);
    EXPECT_EQ(strip.fills, 1);
  }
}

TEST(BuildNowPlayingText, GoesThroughSetNowPlayingText) {
  CountingStrip strip;
  NowPlaying nowPlaying(strip);
  // At 300 pixels the strip travels between 31 and -90, so 25 moving left is a position it really
  // passes through.
  ASSERT_TRUE(MoveStrip(nowPlaying, 300, 25, -1));
  const TagBytes record = TrailerBuilder().Title("x").bytes;
  nowPlaying.BuildNowPlayingText(record);
  EXPECT_EQ(nowPlaying.TagRecord(), record);
  EXPECT_EQ(nowPlaying.MarqueeX(), 0);
  EXPECT_EQ(nowPlaying.MarqueeStep(), -1);
  // One fill in total: building the text clears the strip once, not once per field.
  EXPECT_EQ(strip.fills, 1);
}

}  // namespace
