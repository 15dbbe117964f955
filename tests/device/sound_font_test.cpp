// The sound font given to the MIDI synthesiser: the user's, else the small
// General MIDI font even where a larger one is the system's default.
#include "playback/gst/sound_font.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "device/media_files.h"
#include "playback/gst/gst_media_device.h"

namespace {

namespace fs = std::filesystem;

// GoogleTest builds a new fixture object for each test, so every test works in a temporary folder
// of its own, removed with the object.
class SoundFontChoice : public ::testing::Test {
 protected:
  SoundFontChoice() {
    char pattern[] = "/tmp/tandemia-fonts.XXXXXX";
    // mkdtemp writes the final name over the X's, which is why the pattern is a writable array. An
    // empty root_ marks a failed call, and the destructor then removes nothing.
    root_ = mkdtemp(pattern) ? pattern : "";
  }
  ~SoundFontChoice() override {
    std::error_code ec;
    // The error_code form reports a failed removal without throwing, as an exception leaving a
    // destructor would end the process.
    if (!root_.empty()) fs::remove_all(root_, ec);
  }
  // A folder holding empty files of these names.
  fs::path Folder(const std::string& name, const std::vector<std::string>& files) {
    const fs::path folder = root_ / name;
    fs::create_directories(folder);
    // Opening the stream is what creates the file. It stays empty, so the choice expected below
    // can rest on names and places but not on font data.
    for (const std::string& file : files) std::ofstream(folder / file).flush();
    return folder;
  }
  fs::path root_;
};

TEST_F(SoundFontChoice, TheSmallFontGoesBeforeTheSystemsDefaultAndAnyOther) {
  struct Case {
    const char* what;
    std::vector<std::string> first, second;
    const char* chosen;  // folder/file, or "" for none
  };
  // clang-format off
  const Case cases[] = {
      {"both General MIDI fonts installed", {"FluidR3_GM.sf2", "default-GM.sf2"}, {"TimGM6mb.sf2"}, "second/TimGM6mb.sf2"},
      {"the default only", {"FluidR3_GM.sf2", "default-GM.sf2"}, {}, "first/default-GM.sf2"},
      {"an .sf3 default", {"default-GM.sf3"}, {"Other.sf2"}, "first/default-GM.sf3"},
      {"other fonts, by name", {"notes.txt"}, {"b.sf2", "a.sf3"}, "second/a.sf3"},
      {"none", {"notes.txt"}, {}, ""},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path first = Folder(std::string(c.what) + "/first", c.first);
    const fs::path second = Folder(std::string(c.what) + "/second", c.second);
    // The third folder is never created, so each case also checks that a missing folder does no
    // harm.
    const std::string chosen = ChooseSoundFont("", {first, second, root_ / "missing"});
    // "other fonts, by name" expects a.sf3 although b.sf2 is listed first, and notes.txt is passed
    // over. An empty `chosen` expects an empty string.
    EXPECT_EQ(chosen, *c.chosen ? (root_ / c.what / c.chosen).string() : std::string());
  }
}

TEST_F(SoundFontChoice, TheUsersFontGoesFirstWhenItIsAFile) {
  const fs::path system = Folder("system", {"TimGM6mb.sf2"});
  const fs::path own = Folder("own", {"Shop.sf2"}) / "Shop.sf2";
  EXPECT_EQ(ChooseSoundFont(own.string(), {system}), own.string());
  // The second path exists but is a folder; the Shop.sf2 inside it must not be picked up in place
  // of the system's font.
  for (const fs::path& notAFile : {root_ / "own" / "missing.sf2", root_ / "own"})
    EXPECT_EQ(ChooseSoundFont(notAFile.string(), {system}), (system / "TimGM6mb.sf2").string()) << notAFile;
}

// On this machine, where the set-up installs both fonts and the larger is the
// distribution's default.
TEST(DeviceSoundFont, IsTheSmallOneUnlessTheUserNamesAnother) {
  const fs::path small = "/usr/share/sounds/sf2/TimGM6mb.sf2";
  std::error_code ec;
  if (!fs::is_regular_file(small, ec)) GTEST_SKIP() << small << " is not installed";
  if (!fs::is_regular_file("/usr/share/sounds/sf2/FluidR3_GM.sf2", ec))
    GTEST_SKIP() << "fluid-soundfont-gm is not installed (scripts/setup.sh --tests installs it)";
  {
    ScopedEnvironment env;
    // An empty value has to count as no choice by the user. The variable is set before the device
    // is built, and the block ends both before the second half.
    env.Set(SoundFontVariable, "");
    GstMediaDevice device(GstMediaDevice::Sink::FakeNoSync);
    EXPECT_EQ(device.SoundFont(), small.string());
  }
  ScopedEnvironment env;
  env.Set(SoundFontVariable, "/usr/share/sounds/sf2/FluidR3_GM.sf2");
  GstMediaDevice device(GstMediaDevice::Sink::FakeNoSync);
  EXPECT_EQ(device.SoundFont(), "/usr/share/sounds/sf2/FluidR3_GM.sf2");
}

}  // namespace
