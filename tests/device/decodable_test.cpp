// The look at a queued file: every kind of file the player plays, whole or
// damaged but playable, is found decodable; what exists but is no sound is
// not, nor what cannot be read, nor what is not known by the deadline.
#include "playback/gst/decodable.h"

#include <gtest/gtest.h>

#include <fstream>
#include <random>

#include "tests/device/media_files.h"

namespace {

using namespace std::chrono_literals;
using media_test::MediaFiles;

struct Case {
  const char* file;
  bool decodes;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.file; }

const Case kCases[] = {
    {"tone.wav", true},      {"tone.mp3", true},       {"tone.wma", true},  {"tone.mid", true},
    {"truncated.mp3", true}, {"canci\xf3n.wav", true}, {"text.mp3", false}, {"empty.mp3", false},
    {"missing.wav", false},  {"noise.mp3", false},
};

class FileDecodesTest : public ::testing::TestWithParam<Case> {};

TEST_P(FileDecodesTest, TellsASoundFromWhatIsNone) {
  REQUIRE_MEDIA_FILES();
  const std::string noise = MediaFiles::Get().Path("noise.mp3");
  if (!std::filesystem::exists(noise)) {
    std::ofstream out(noise, std::ios::binary);
    std::mt19937 bytes(27);
    for (int i = 0; i < 64 * 1024; ++i) out.put(static_cast<char>(bytes() & 0xff));
  }
  const Case& c = GetParam();
  EXPECT_EQ(FileDecodes(MediaFiles::Get().Path(c.file), std::chrono::steady_clock::now() + 5s), c.decodes);
}

INSTANTIATE_TEST_SUITE_P(Media, FileDecodesTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           std::string name;
                           for (const char* p = info.param.file; *p; ++p)
                             name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                           return name;
                         });

// A deadline already past: not known, so not decodable, and at once.
TEST(FileDecodes, IsFalseWhenTheDeadlineHasPassed) {
  REQUIRE_MEDIA_FILES();
  const auto began = std::chrono::steady_clock::now();
  EXPECT_FALSE(FileDecodes(MediaFiles::Get().Path("tone.mp3"), began - 1s));
  EXPECT_LT(std::chrono::steady_clock::now() - began, 1s);
}

}  // namespace
