/*
 * Finds a sound font on disk in two steps: FindSoundFont gathers the folders and the user's
 * choice, and ChooseSoundFont picks a file from just what it is handed.
 */
#include "playback/gst/sound_font.h"

#include <glib.h>

#include <algorithm>
#include <cstdlib>
#include <system_error>

namespace fs = std::filesystem;

std::string ChooseSoundFont(const std::string& named, const std::vector<fs::path>& folders) {
  std::error_code ec;
  if (!named.empty() && fs::is_regular_file(named, ec)) return named;
  // The names are the outer loop, so a better name in a later folder wins: TimGM6mb.sf2 in the
  // second folder beats default-GM.sf2 in the first.
  for (const char* preferred : {"TimGM6mb.sf2", "default-GM.sf2", "default-GM.sf3"}) {
    for (const fs::path& folder : folders) {
      const fs::path candidate = folder / preferred;
      if (fs::is_regular_file(candidate, ec)) return candidate.string();
    }
  }
  for (const fs::path& folder : folders) {
    std::vector<std::string> found;
    // A folder that cannot be opened sets ec and is passed over. The increment overwrites what the
    // file test left in ec.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
      const fs::path extension = it->path().extension();
      if ((extension == ".sf2" || extension == ".sf3") && fs::is_regular_file(it->path(), ec))
        found.push_back(it->path().string());
    }
    if (!found.empty()) return *std::min_element(found.begin(), found.end());
  }
  return {};
}

std::string FindSoundFont() {
  std::vector<fs::path> folders;
  for (const gchar* const* dir = g_get_system_data_dirs(); dir && *dir; ++dir) {
    folders.emplace_back(fs::path(*dir) / "sounds" / "sf2");
    folders.emplace_back(fs::path(*dir) / "sounds" / "sf3");
  }
  folders.emplace_back("/usr/share/sounds/sf2");
  folders.emplace_back("/usr/share/sounds/sf3");
  const char* named = std::getenv(SoundFontVariable);
  return ChooseSoundFont(named ? named : "", folders);
}
