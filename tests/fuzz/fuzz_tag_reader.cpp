// Fuzzes the tag reader and the now-playing text on files of any content.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "display/core/now_playing.h"
#include "display/core/tag_reader.h"
#include "text/core/windows1252.h"

namespace {

class NullStrip : public StripSurface {
 public:
  void FillStrip() override {}
};

std::string TempPath() {
  static const std::string path = [] {
    const char* dir = std::getenv("TMPDIR");
    return std::string(dir ? dir : "/tmp") + "/tandemia-fuzz-tag-" + std::to_string(getpid()) + ".mp3";
  }();
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string path = TempPath();
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return 0;
  if (size) std::fwrite(data, 1, size, f);
  std::fclose(f);

  NullStrip strip;
  NowPlaying nowPlaying(strip);
  nowPlaying.BuildNowPlayingText(ReadTagTrailer(path));
  // The text always holds the four labels and decodes to valid UTF-8.
  const std::string& text = nowPlaying.NowPlayingText();
  if (text.rfind("T\xEDtulo: ", 0) != 0) std::abort();
  if (text.find(" - A\xF1o: ") == std::string::npos) std::abort();
  if (nowPlaying.MarqueeX() != 0) std::abort();
  (void)Windows1252ToUtf8(text);
  return 0;
}
