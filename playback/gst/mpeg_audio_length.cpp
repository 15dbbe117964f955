#include "playback/gst/mpeg_audio_length.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <vector>

namespace mpeg_audio {
namespace {

// How far from where it is looked for a frame may start (after a tag, or at
// a probe further into the file).
constexpr std::int64_t SearchBytes = 16 * 1024;
// Frames in a row that must agree before a place counts as a frame.
constexpr int ChainFrames = 3;
// The places, in quarters of the audio, where the bitrate is checked again;
// the last few frames are checked as well.
constexpr int Probes = 4;
constexpr std::int64_t TailBytes = 8 * 1024;

class File {
 public:
  explicit File(const std::string& path) : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {
    struct stat info {};
    if (fd_ >= 0 && ::fstat(fd_, &info) == 0 && S_ISREG(info.st_mode)) size_ = info.st_size;
  }
  ~File() {
    if (fd_ >= 0) ::close(fd_);
  }
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  bool Usable() const { return fd_ >= 0 && size_ > 0; }
  std::int64_t Size() const { return size_; }

  // The bytes from `offset` on, at most `count`; fewer at the end of the file.
  std::vector<unsigned char> Read(std::int64_t offset, std::int64_t count) const {
    std::vector<unsigned char> bytes;
    if (offset < 0 || offset >= size_ || count <= 0) return bytes;
    bytes.resize(static_cast<std::size_t>(std::min(count, size_ - offset)));
    std::size_t got = 0;
    while (got < bytes.size()) {
      const ssize_t n =
          ::pread(fd_, bytes.data() + got, bytes.size() - got, static_cast<off_t>(offset + got));
      if (n <= 0) break;
      got += static_cast<std::size_t>(n);
    }
    bytes.resize(got);
    return bytes;
  }

 private:
  int fd_ = -1;
  std::int64_t size_ = 0;
};

struct Frame {
  int version = 0;  // 1 MPEG-1, 2 MPEG-2, 25 MPEG-2.5
  int layer = 0;
  int kbps = 0;
  int sampleRate = 0;
  bool mono = false;
  int samples = 0;  // per frame
  int bytes = 0;    // the whole frame, header included
};

std::optional<Frame> ParseHeader(const unsigned char* h) {
  if (h[0] != 0xFF || (h[1] & 0xE0) != 0xE0) return std::nullopt;
  static constexpr int Versions[4] = {25, 0, 2, 1};
  static constexpr int Layers[4] = {0, 3, 2, 1};
  Frame frame;
  frame.version = Versions[(h[1] >> 3) & 3];
  frame.layer = Layers[(h[1] >> 1) & 3];
  const int bitrateIndex = h[2] >> 4;
  const int rateIndex = (h[2] >> 2) & 3;
  // Free-format frames (index 0) carry no bitrate to count with.
  if (frame.version == 0 || frame.layer == 0 || bitrateIndex == 0 || bitrateIndex == 15 || rateIndex == 3 ||
      (h[3] & 3) == 2)
    return std::nullopt;

  static constexpr int Kbps[5][15] = {
      {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},  // MPEG-1 layer I
      {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},     // MPEG-1 layer II
      {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320},      // MPEG-1 layer III
      {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},     // MPEG-2/2.5 layer I
      {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},          // MPEG-2/2.5 layers II, III
  };
  const int table = frame.version == 1 ? frame.layer - 1 : (frame.layer == 1 ? 3 : 4);
  frame.kbps = Kbps[table][bitrateIndex];
  static constexpr int Rates[3] = {44100, 48000, 32000};
  frame.sampleRate = Rates[rateIndex] / (frame.version == 1 ? 1 : frame.version == 2 ? 2 : 4);
  frame.mono = (h[3] >> 6) == 3;
  const int padding = (h[2] >> 1) & 1;
  if (frame.layer == 1) {
    frame.samples = 384;
    frame.bytes = (12 * frame.kbps * 1000 / frame.sampleRate + padding) * 4;
  } else {
    frame.samples = frame.layer == 3 && frame.version != 1 ? 576 : 1152;
    frame.bytes = frame.samples / 8 * frame.kbps * 1000 / frame.sampleRate + padding;
  }
  return frame;
}

bool SameStream(const Frame& a, const Frame& b) {
  return a.version == b.version && a.layer == b.layer && a.sampleRate == b.sampleRate;
}

// The first place at or after the start of `bytes` where ChainFrames frames
// of one stream follow each other (fewer when the audio ends first), with the
// bitrate of each.
struct Found {
  std::int64_t offset = 0;  // within `bytes`
  Frame first;
  std::vector<int> kbps;
};

std::optional<Found> FindFrames(const std::vector<unsigned char>& bytes, std::int64_t searchLimit,
                                std::int64_t audioLeft) {
  const auto size = static_cast<std::int64_t>(bytes.size());
  for (std::int64_t at = 0; at + 4 <= size && at < searchLimit; ++at) {
    std::optional<Frame> first = ParseHeader(&bytes[static_cast<std::size_t>(at)]);
    if (!first) continue;
    Found found{at, *first, {first->kbps}};
    std::int64_t next = at + first->bytes;
    bool chained = true;
    while (static_cast<int>(found.kbps.size()) < ChainFrames && next < audioLeft) {
      if (next + 4 > size) {
        chained = false;
        break;
      }
      std::optional<Frame> frame = ParseHeader(&bytes[static_cast<std::size_t>(next)]);
      if (!frame || !SameStream(*frame, *first)) {
        chained = false;
        break;
      }
      found.kbps.push_back(frame->kbps);
      next += frame->bytes;
    }
    if (chained) return found;
  }
  return std::nullopt;
}

std::uint32_t BigEndian32(const unsigned char* p) {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

std::uint32_t LittleEndian32(const unsigned char* p) {
  return (std::uint32_t{p[3]} << 24) | (std::uint32_t{p[2]} << 16) | (std::uint32_t{p[1]} << 8) | p[0];
}

std::int64_t SamplesToNanoseconds(std::int64_t samples, int rate) {
  return samples / rate * 1'000'000'000 + samples % rate * 1'000'000'000 / rate;
}

// The frame count of a Xing, Info or VBRI header in the first frame, if any.
std::optional<std::uint32_t> CountedFrames(const std::vector<unsigned char>& bytes, std::int64_t at,
                                           const Frame& frame) {
  if (frame.layer != 3) return std::nullopt;
  const std::int64_t end = std::min<std::int64_t>(at + frame.bytes, static_cast<std::int64_t>(bytes.size()));
  const int sideInfo = frame.version == 1 ? (frame.mono ? 17 : 32) : (frame.mono ? 9 : 17);
  const std::int64_t xing = at + 4 + sideInfo;
  if (xing + 12 <= end &&
      (std::memcmp(&bytes[xing], "Xing", 4) == 0 || std::memcmp(&bytes[xing], "Info", 4) == 0)) {
    const std::uint32_t flags = BigEndian32(&bytes[xing + 4]);
    if (flags & 1) return BigEndian32(&bytes[xing + 8]);
    return std::nullopt;
  }
  const std::int64_t vbri = at + 4 + 32;
  if (vbri + 18 <= end && std::memcmp(&bytes[vbri], "VBRI", 4) == 0) return BigEndian32(&bytes[vbri + 14]);
  return std::nullopt;
}

}  // namespace

std::optional<std::int64_t> LengthFromHeaders(const std::string& path) {
  const File file(path);
  if (!file.Usable()) return std::nullopt;

  // The audio lies between the tags: ID3v2 (possibly several) at the start,
  // then APEv2 and ID3v1 at the end.
  std::int64_t start = 0;
  for (;;) {
    const std::vector<unsigned char> tag = file.Read(start, 10);
    if (tag.size() < 10 || std::memcmp(tag.data(), "ID3", 3) != 0) break;
    if ((tag[6] | tag[7] | tag[8] | tag[9]) & 0x80) break;  // not a synchsafe size
    std::int64_t size = (std::int64_t{tag[6]} << 21) | (tag[7] << 14) | (tag[8] << 7) | tag[9];
    size += 10;
    if (tag[5] & 0x10) size += 10;  // footer
    start += size;
  }
  std::int64_t end = file.Size();
  if (end - start >= 128) {
    const std::vector<unsigned char> tail = file.Read(end - 128, 3);
    if (tail.size() == 3 && std::memcmp(tail.data(), "TAG", 3) == 0) end -= 128;
  }
  if (end - start >= 32) {
    const std::vector<unsigned char> footer = file.Read(end - 32, 32);
    if (footer.size() == 32 && std::memcmp(footer.data(), "APETAGEX", 8) == 0) {
      std::int64_t size = LittleEndian32(&footer[12]);            // items and footer
      if (LittleEndian32(&footer[20]) & 0x80000000u) size += 32;  // header
      if (size <= end - start) end -= size;
    }
  }
  if (end <= start) return std::nullopt;

  const std::vector<unsigned char> head = file.Read(start, SearchBytes + 8 * 1024);
  std::optional<Found> first = FindFrames(head, SearchBytes, end - start);
  if (!first) return std::nullopt;
  const Frame& frame = first->first;
  if (std::optional<std::uint32_t> frames = CountedFrames(head, first->offset, frame))
    return SamplesToNanoseconds(std::int64_t{*frames} * frame.samples, frame.sampleRate);

  // No count: only a constant bitrate tells the length from the bytes.
  for (int kbps : first->kbps)
    if (kbps != frame.kbps) return std::nullopt;
  const std::int64_t audioStart = start + first->offset;
  const std::int64_t audio = end - audioStart;
  for (int probe = 1; probe <= Probes; ++probe) {
    const std::int64_t at = probe < Probes ? audioStart + audio / Probes * probe : end - TailBytes;
    if (at <= audioStart + frame.bytes * ChainFrames) continue;  // a short file: the start said it
    const std::vector<unsigned char> bytes = file.Read(at, SearchBytes / 4 + 8 * 1024);
    std::optional<Found> found = FindFrames(bytes, SearchBytes / 4, end - at);
    if (!found || !SameStream(found->first, frame)) return std::nullopt;
    for (int kbps : found->kbps)
      if (kbps != frame.kbps) return std::nullopt;
  }
  return audio * 8'000'000 / frame.kbps;
}

}  // namespace mpeg_audio
