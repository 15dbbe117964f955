// A shop of a chain follows a central folder that the head office keeps in
// step with its own (through Syncthing, a USB stick, rsync): its spots, its
// campaigns, and the shop's own sub-folder for what it sends back. Which
// folder, and the shop's name in the chain, are kept in cadena.ini beside
// config.ini: two lines ending in CR LF, the central folder's path (the file
// system's bytes), then the shop's name (UTF-8, as it names a folder).
#pragma once

#include <string>
#include <string_view>

inline constexpr const char* ChainSettingsFileName = "cadena.ini";

struct ChainSettings {
  // Empty: the shop follows no central folder.
  std::string CentralFolder;
  std::string ShopName;

  bool operator==(const ChainSettings&) const = default;
};

// A shop's name names its folder at the head office, so it holds only
// letters (those of Latin scripts too, in UTF-8), digits, spaces, '-' and
// '_', neither starts nor ends with a space, and is at most 64 characters.
bool ValidShopName(std::string_view name);

// Whether `settings` make the shop follow a central folder: one is set and
// the shop's name is valid.
bool FollowsCentralFolder(const ChainSettings& settings);

// Why the settings window refuses `settings` (Windows-1252 bytes), or
// nullptr when they may be kept. No central folder is always fine; one set
// must be a whole path and needs a valid shop name.
const char* ChainSettingsRefusal(const ChainSettings& settings);

inline constexpr const char* CentralFolderNotWholeText =
    "La carpeta central debe ser una ruta completa, que empiece por /.";
inline constexpr const char* ShopNameMissingText =
    "Escriba el nombre de la tienda: hace falta para seguir una carpeta central.";
inline constexpr const char* ShopNameInvalidText =
    "El nombre de la tienda solo puede llevar letras, cifras, espacios, - y _ "
    "(hasta 64, sin espacios al principio ni al final).";

// The file's text: the two lines, each ending in CR LF.
std::string ChainSettingsText(const ChainSettings& settings);
// What a file's text holds: its first line is the folder, its second the
// name, each without its line end (CR LF or LF). Nothing is checked here: a
// name that ValidShopName refuses is read as it is, and
// FollowsCentralFolder says whether it can be used.
ChainSettings ParseChainSettings(const std::string& text);

// Reads `directory`/cadena.ini; no central folder when it is missing or
// cannot be read.
ChainSettings LoadChainSettings(const std::string& directory);
// Writes it whole, as the state files are written (ReplaceFileWhole). The
// file is made only once a central folder is set: a folder without it does
// not get one for settings without a central folder. Throws StateFileError
// with the path and the system's text.
void SaveChainSettings(const std::string& directory, const ChainSettings& settings);
