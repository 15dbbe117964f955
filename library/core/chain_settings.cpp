/*
 * Checks a chain's settings and keeps them in a two-line file. ChainSettingsRefusal holds the
 * rules, and FollowsCentralFolder relies on it, so the two cannot disagree. Neither loading nor
 * saving applies these rules: a caller has to ask.
 */
#include "library/core/chain_settings.h"

#include <sys/stat.h>

#include <cerrno>
#include <optional>

#include "library/core/safe_replace.h"
#include "library/core/settings_text.h"
#include "library/core/state_files.h"
#include "text/core/file_path.h"

namespace {

constexpr std::size_t MaxShopNameCharacters = 64;

bool AsciiNameCharacter(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == ' ' || c == '-' ||
         c == '_';
}

// The letters of Latin-1 and Latin Extended-A and -B (U+00C0..U+024F, less
// the signs x and /).
bool LatinLetter(char32_t code) { return code >= 0xC0 && code <= 0x24F && code != 0xD7 && code != 0xF7; }

}  // namespace

bool ValidShopName(std::string_view name) {
  if (name.empty() || name.front() == ' ' || name.back() == ' ') return false;
  std::size_t characters = 0;
  // `characters` grows by one a turn while `i` moves by one or two bytes, so 64 accented letters
  // (128 bytes) still fit.
  for (std::size_t i = 0; i < name.size(); ++characters) {
    const auto lead = static_cast<unsigned char>(name[i]);
    if (lead < 0x80) {
      if (!AsciiNameCharacter(lead)) return false;
      ++i;
      continue;
    }
    // Two-byte UTF-8 sequences hold U+0080..U+07FF, which covers the letters taken.
    if ((lead & 0xE0) != 0xC0 || i + 1 >= name.size()) return false;
    const auto next = static_cast<unsigned char>(name[i + 1]);
    if ((next & 0xC0) != 0x80) return false;
    // Five bits of the lead byte, then six of the next: C3 B1 gives 0xC0 | 0x31 = 0xF1, "ñ". An
    // overlong form such as C1 81 gives 0x41, which LatinLetter refuses.
    const char32_t code = (char32_t(lead & 0x1F) << 6) | char32_t(next & 0x3F);
    if (!LatinLetter(code)) return false;
    i += 2;
  }
  return characters <= MaxShopNameCharacters;
}

bool FollowsCentralFolder(const ChainSettings& settings) {
  // The folder is tested apart because no folder is not refused either.
  return !settings.CentralFolder.empty() && ChainSettingsRefusal(settings) == nullptr;
}

const char* ChainSettingsRefusal(const ChainSettings& settings) {
  if (settings.CentralFolder.empty()) return nullptr;
  if (settings.CentralFolder.front() != '/') return CentralFolderNotWholeText;
  if (settings.ShopName.empty()) return ShopNameMissingText;
  if (!ValidShopName(settings.ShopName)) return ShopNameInvalidText;
  return nullptr;
}

std::string ChainSettingsText(const ChainSettings& settings) {
  return settings.CentralFolder + "\r\n" + settings.ShopName + "\r\n";
}

ChainSettings ParseChainSettings(const std::string& text) {
  return {SettingsLine(text, 0), SettingsLine(text, 1)};
}

ChainSettings LoadChainSettings(const std::string& directory) {
  const std::optional<std::string> text = ReadSettingsFile(JoinPath(directory, ChainSettingsFileName));
  if (!text) return {};
  return ParseChainSettings(*text);
}

void SaveChainSettings(const std::string& directory, const ChainSettings& settings) {
  const std::string path = JoinPath(directory, ChainSettingsFileName);
  struct stat info {};
  // With a file already there, an empty folder is still written, or the old one would come back at
  // the next load. lstat also counts a dangling link as a file, and an error other than ENOENT
  // goes on to the write.
  if (settings.CentralFolder.empty() && ::lstat(path.c_str(), &info) != 0 && errno == ENOENT) return;
  try {
    ReplaceFileWhole(path, ChainSettingsText(settings));
  } catch (const FileReplaceError& e) {
    throw StateFileError(e.what());
  }
}
