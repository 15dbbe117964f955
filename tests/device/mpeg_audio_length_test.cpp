// The length of MPEG audio files told from their headers, on files made of
// synthetic frames: a header and a silent body, so each length is exact.
#include "playback/gst/mpeg_audio_length.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

// MPEG-1 layer III, 48 kHz, stereo: 1,152 samples (24 ms) a frame, whose size
// follows from its bitrate (384 bytes at 128 kbit/s) with no padding.
struct Rate {
  unsigned char index;  // the header's bitrate index
  int bytes;
};
constexpr Rate Kbps128{9, 384};
constexpr Rate Kbps192{11, 576};
constexpr std::int64_t FrameNs = 24'000'000;

Bytes Frame(Rate rate) {
  Bytes frame(static_cast<std::size_t>(rate.bytes), 0);
  frame[0] = 0xFF;
  frame[1] = 0xFB;                                                  // MPEG-1, layer III, no CRC
  frame[2] = static_cast<unsigned char>(rate.index << 4 | 1 << 2);  // 48 kHz
  frame[3] = 0x00;                                                  // stereo
  return frame;
}

// MPEG-2 layer III, 24 kHz, stereo, 64 kbit/s: 576 samples (24 ms), 192 bytes.
Bytes Mpeg2Frame() {
  Bytes frame(192, 0);
  frame[0] = 0xFF;
  frame[1] = 0xF3;
  frame[2] = 8 << 4 | 1 << 2;
  return frame;
}

void Append(Bytes& to, const Bytes& from, int times = 1) {
  for (int i = 0; i < times; ++i) to.insert(to.end(), from.begin(), from.end());
}

void Put32(Bytes& bytes, std::size_t at, std::uint32_t value, bool bigEndian = true) {
  for (int i = 0; i < 4; ++i) {
    const int shift = bigEndian ? 24 - 8 * i : 8 * i;
    bytes[at + static_cast<std::size_t>(i)] = static_cast<unsigned char>(value >> shift);
  }
}

// An ID3v2.3 tag of `body` bytes; with a footer when asked (ID3v2.4).
Bytes Id3v2(std::uint32_t body, bool footer = false) {
  Bytes tag = {'I', 'D',
               '3', static_cast<unsigned char>(footer ? 4 : 3),
               0,   static_cast<unsigned char>(footer ? 0x10 : 0)};
  for (int shift : {21, 14, 7, 0}) tag.push_back(static_cast<unsigned char>((body >> shift) & 0x7F));
  tag.resize(tag.size() + body, 'x');
  if (footer) {
    Bytes end(tag.begin(), tag.begin() + 10);
    end[0] = '3', end[1] = 'D', end[2] = 'I';
    Append(tag, end);
  }
  return tag;
}

Bytes Id3v1() {
  Bytes tag(128, ' ');
  tag[0] = 'T', tag[1] = 'A', tag[2] = 'G';
  return tag;
}

// An APEv2 tag of `items` bytes with its header and footer.
Bytes Ape(std::uint32_t items) {
  auto block = [items](bool header) {
    Bytes b(32, 0);
    std::copy_n("APETAGEX", 8, b.begin());
    Put32(b, 8, 2000, false);
    Put32(b, 12, items + 32, false);
    Put32(b, 20, 0x80000000u | (header ? 0x20000000u : 0), false);
    return b;
  };
  Bytes tag(items, 'a');
  const Bytes header = block(true);
  tag.insert(tag.begin(), header.begin(), header.end());
  const Bytes footer = block(false);
  Append(tag, footer);
  return tag;
}

// A first frame that counts the frames after it, as encoders write it.
Bytes XingFrame(const char* magic, std::uint32_t frames) {
  Bytes frame = Frame(Kbps128);
  std::copy_n(magic, 4, frame.begin() + 4 + 32);
  Put32(frame, 4 + 32 + 4, 0x0F);
  Put32(frame, 4 + 32 + 8, frames);
  return frame;
}

Bytes VbriFrame(std::uint32_t frames) {
  Bytes frame = Frame(Kbps128);
  std::copy_n("VBRI", 4, frame.begin() + 4 + 32);
  Put32(frame, 4 + 32 + 14, frames);
  return frame;
}

Bytes Cbr(int frames) {
  Bytes b;
  Append(b, Frame(Kbps128), frames);
  return b;
}

// Half the file at one bitrate, half at another.
Bytes Vbr(int frames) {
  Bytes b;
  Append(b, Frame(Kbps128), frames / 2);
  Append(b, Frame(Kbps192), frames - frames / 2);
  return b;
}

Bytes Join(std::initializer_list<Bytes> parts) {
  Bytes b;
  for (const Bytes& part : parts) Append(b, part);
  return b;
}

struct Case {
  const char* name;
  std::function<Bytes()> file;
  std::optional<std::int64_t> lengthNs;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class LengthFromHeaders : public ::testing::TestWithParam<Case> {
 protected:
  void TearDown() override {
    std::error_code ec;
    std::filesystem::remove(path_, ec);
  }
  std::string Write(const Bytes& bytes) {
    path_ = std::filesystem::temp_directory_path() /
            ("tandemia-mpeg-" + std::to_string(::getpid()) + "-" + GetParam().name + ".mp3");
    std::ofstream out(path_, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path_.string();
  }
  std::filesystem::path path_;
};

TEST_P(LengthFromHeaders, MatchesTheAudioItHolds) {
  const std::optional<std::int64_t> length = mpeg_audio::LengthFromHeaders(Write(GetParam().file()));
  if (!GetParam().lengthNs) {
    EXPECT_FALSE(length) << "a length of " << length.value_or(0) << " ns was guessed";
  } else {
    ASSERT_TRUE(length);
    EXPECT_EQ(*length, *GetParam().lengthNs);
  }
}

// clang-format off
const Case Cases[] = {
    {"ConstantBitrate", [] { return Cbr(1000); }, 1000 * FrameNs},
    // Tags are not audio: 1 kB of ID3v2 alone would add 64 ms at 128 kbit/s.
    {"TagsAtBothEnds", [] { return Join({Id3v2(1000), Cbr(1000), Id3v1()}); }, 1000 * FrameNs},
    {"Id3v2WithFooter", [] { return Join({Id3v2(500, true), Cbr(1000)}); }, 1000 * FrameNs},
    {"TwoId3v2Tags", [] { return Join({Id3v2(300), Id3v2(200), Cbr(1000)}); }, 1000 * FrameNs},
    {"ApeAndId3v1", [] { return Join({Cbr(1000), Ape(700), Id3v1()}); }, 1000 * FrameNs},
    // Bytes before the first frame (padding after a tag) are not audio either.
    {"JunkBeforeTheFirstFrame", [] { return Join({Id3v2(100), Bytes(333, 0), Cbr(1000)}); }, 1000 * FrameNs},
    {"MpegTwoHalfTheSamplesAFrame", [] { Bytes b; Append(b, Mpeg2Frame(), 500); return b; }, 500 * FrameNs},
    // A counted file may vary its bitrate: the count wins.
    {"XingCountsTheFrames", [] { return Join({XingFrame("Xing", 600), Vbr(600)}); }, 600 * FrameNs},
    {"InfoCountsTheFrames", [] { return Join({Id3v2(64), XingFrame("Info", 800), Cbr(800)}); }, 800 * FrameNs},
    {"VbriCountsTheFrames", [] { return Join({VbriFrame(700), Vbr(700)}); }, 700 * FrameNs},
    // Variable bitrate without a count: only reading every frame tells.
    {"VariableBitrateWithoutACount", [] { return Vbr(1000); }, std::nullopt},
    {"BitrateChangesLateInTheFile",
     [] { Bytes b = Cbr(900); Append(b, Frame(Kbps192), 100); return b; }, std::nullopt},
    {"EmptyFile", [] { return Bytes(); }, std::nullopt},
    {"OnlyTags", [] { return Join({Id3v2(400), Id3v1()}); }, std::nullopt},
    {"Text", [] { std::string t = "Esto no es un archivo de sonido.\n"; return Bytes(t.begin(), t.end()); },
     std::nullopt},
    // Scattered sync bytes that never chain into frames.
    {"LoneSyncWords", [] { Bytes b(20000, 0); for (std::size_t i = 0; i < b.size(); i += 700) b[i] = 0xFF, b[i + 1] = 0xFB, b[i + 2] = 0x94; return b; },
     std::nullopt},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Files, LengthFromHeaders, ::testing::ValuesIn(Cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(LengthFromHeadersMissing, AFileThatDoesNotExistHasNoLength) {
  EXPECT_FALSE(mpeg_audio::LengthFromHeaders("/nonexistent/tandemia/none.mp3"));
}

}  // namespace
