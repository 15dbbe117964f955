#include "display/core/tag_reader.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>

#include "display/tag_fixture.h"

namespace {

// Bytes 3 to 127 of two records are the same (bytes 0 to 2 of an untagged
// record keep whatever was read, and nobody reads them).
::testing::AssertionResult SameFields(const TagBytes& got, const TagBytes& want) {
  for (std::size_t i = 3; i < got.size(); ++i)
    if (got[i] != want[i])
      return ::testing::AssertionFailure()
             << "byte " << i << " is " << int(got[i]) << ", expected " << int(want[i]);
  return ::testing::AssertionSuccess();
}

const std::string Audio(4000, '\x55');

TEST(ReadTagTrailer, ReturnsTheLastBytesOfATaggedFileUnchanged) {
  TempFolder dir;
  const TrailerBuilder t = TrailerBuilder()
                               .Title("Full title of thirty bytes !!!")
                               .Artist("Padded    ")
                               .Album(std::string("\0after", 6))
                               .Year("1999")
                               .Comment("comment")
                               .Genre(17);
  // Audio that itself holds "TAG" earlier on must not be taken for the trailer.
  const std::string file = dir.Write("a.mp3", "TAG" + Audio + t.Str());
  const TagBytes got = ReadTagTrailer(file);
  EXPECT_EQ(got, t.bytes);
}

TEST(ReadTagTrailer, AFileOfExactly128BytesIsItsOwnTrailer) {
  TempFolder dir;
  const TrailerBuilder t = TrailerBuilder().Title("only the trailer");
  EXPECT_EQ(ReadTagTrailer(dir.Write("t.mp3", t.Str())), t.bytes);
}

TEST(ReadTagTrailer, FilesWithoutAnAcceptedTrailerGetTheUntaggedFill) {
  const struct {
    const char* name;
    std::string content;
  } cases[] = {
      {"identifier in lower case", Audio + TrailerBuilder().Id("tag").Title("x").Str()},
      {"identifier in mixed case", Audio + TrailerBuilder().Id("Tag").Title("x").Str()},
      {"identifier cut by a zero", Audio + TrailerBuilder().Id(std::string("TA\0", 3)).Str()},
      {"no trailer at all", Audio},
      {"trailer one byte too early", Audio + TrailerBuilder().Title("x").Str() + "!"},
      {"empty file", ""},
      {"shorter than a trailer, starting with TAG", TrailerBuilder().Title("x").Str().substr(0, 127)},
      {"three bytes TAG", "TAG"},
  };
  for (const auto& c : cases) {
    TempFolder dir;
    EXPECT_TRUE(SameFields(ReadTagTrailer(dir.Write("f.mp3", c.content)), UntaggedFill())) << c.name;
  }
}

TEST(ReadTagTrailer, AFileThatCannotBeOpenedMarksTheIdentifierAndFills) {
  TempFolder dir;
  const TagBytes got = ReadTagTrailer((dir.Path() / "missing.mp3").string());
  EXPECT_TRUE(SameFields(got, UntaggedFill()));
  EXPECT_EQ(got[0], '*');
  EXPECT_EQ(got[1], 0);
  EXPECT_EQ(got[2], 0);
}

// The system ends a path at its first NUL byte, so a path holding one (a
// damaged list file) would read the tag of the file named by the bytes before
// it. Such a path names no file.
TEST(ReadTagTrailer, APathHoldingANulByteIsAFileThatCannotBeOpened) {
  TempFolder dir;
  const std::string tagged = dir.Write("a.mp3", Audio + TrailerBuilder().Title("Otro tema").Str());
  ASSERT_EQ(ReadTagTrailer(tagged)[3], 'O') << "the file before the NUL is tagged";
  const TagBytes got = ReadTagTrailer(tagged + std::string("\0junk", 5));
  EXPECT_TRUE(SameFields(got, UntaggedFill()));
  EXPECT_EQ(got[0], '*');
}

TEST(ReadTagTrailer, AnUnreadableFileIsUntagged) {
  if (::geteuid() == 0) GTEST_SKIP() << "root reads files whatever their mode";
  TempFolder dir;
  const std::string file = dir.Write("locked.mp3", Audio + TrailerBuilder().Title("x").Str());
  ::chmod(file.c_str(), 0);
  EXPECT_TRUE(SameFields(ReadTagTrailer(file), UntaggedFill()));
}

TEST(ReadTagTrailer, AFolderIsUntagged) {
  TempFolder dir;
  EXPECT_TRUE(SameFields(ReadTagTrailer(dir.Path().string()), UntaggedFill()));
}

TEST(ReadTagTrailer, ANamedPipeIsUntaggedWithoutWaitingForAWriter) {
  TempFolder dir;
  const std::string fifo = (dir.Path() / "pipe.mp3").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // Without a writer a blocking open would never return.
  EXPECT_TRUE(SameFields(ReadTagTrailer(fifo), UntaggedFill()));
}

TEST(ReadTagTrailer, PathsArePassedAsRawBytes) {
  TempFolder dir;
  // "Canción.mp3" in Windows-1252: not valid UTF-8, still a valid Linux name.
  const TrailerBuilder t = TrailerBuilder().Title("Canci\xF3n");
  EXPECT_EQ(ReadTagTrailer(dir.Write("Canci\xF3n.mp3", Audio + t.Str())), t.bytes);
}

// Real MP3 files tagged by a tagging tool, when the tools are there.
class ToolTaggedMp3 : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::system("command -v sox >/dev/null 2>&1 && command -v id3v2 >/dev/null 2>&1") != 0)
      GTEST_SKIP() << "sox or id3v2 is not installed";
    mp3_ = (dir_.Path() / "tone.mp3").string();
    if (Run("sox -q -n -r 44100 -c 1 '" + mp3_ + "' synth 0.5 sine 440") != 0)
      GTEST_SKIP() << "sox cannot write mp3 here";
  }
  static int Run(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()); }
  TempFolder dir_;
  std::string mp3_;
};

TEST_F(ToolTaggedMp3, ReadsTheFieldsTheToolWrote) {
  ASSERT_EQ(Run("id3v2 -1 -t 'Mediterraneo' -a 'Joan Manuel' -A 'Grandes Exitos' -y 1971 '" + mp3_ + "'"), 0);
  const TagBytes got = ReadTagTrailer(mp3_);
  const TagBytes want =
      TrailerBuilder().Title("Mediterraneo").Artist("Joan Manuel").Album("Grandes Exitos").Year("1971").bytes;
  // The comment and genre are the tool's business; the shown fields are ours.
  for (std::size_t i = 0; i < 97; ++i) EXPECT_EQ(got[i], want[i]) << "byte " << i;
}

TEST_F(ToolTaggedMp3, AnUntaggedMp3GetsTheFill) {
  EXPECT_TRUE(SameFields(ReadTagTrailer(mp3_), UntaggedFill()));
}

TEST_F(ToolTaggedMp3, ThirtyByteFieldsComeBackWhole) {
  const std::string thirty = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcd";
  ASSERT_EQ(
      Run("id3v2 -1 -t '" + thirty + "' -a '" + thirty + "' -A '" + thirty + "' -y 2024 '" + mp3_ + "'"), 0);
  const TagBytes got = ReadTagTrailer(mp3_);
  for (std::size_t offset : {3u, 33u, 63u})
    EXPECT_EQ(std::string(got.begin() + offset, got.begin() + offset + 30), thirty) << offset;
  EXPECT_EQ(std::string(got.begin() + 93, got.begin() + 97), "2024");
}

TEST_F(ToolTaggedMp3, AnEnyeIsStoredAsTheSingleByte241) {
  // The tool writes the version 1 fields in Latin-1, which agrees with
  // Windows-1252 on letters such as ñ.
  ASSERT_EQ(Run("LANG=C.UTF-8 id3v2 -1 -t 'Mañana' -a 'Niño' '" + mp3_ + "'"), 0);
  const TagBytes got = ReadTagTrailer(mp3_);
  const std::string manana =
      "Ma\xF1"
      "ana";
  EXPECT_EQ(std::string(got.begin() + 3, got.begin() + 10), manana + '\0');
  EXPECT_EQ(std::string(got.begin() + 33, got.begin() + 38), std::string("Ni\xF1o\0", 5));
}

}  // namespace
