#include "library/core/chain_settings.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "library/state_test_support.h"

namespace {

TEST(ValidShopName, TakesLettersDigitsSpacesDashAndUnderscoreOnly) {
  // clang-format off
  const struct { const char* name; bool valid; } cases[] = {
    {"Centro 1", true},
    {"Tienda_Norte-2", true},
    {"Peñalara", true},           // UTF-8 letters of Latin scripts
    {"ÁVILA Ñ ü ç Œ", true},
    {"a", true},
    {"", false},
    {" Centro", false},            // a folder name starting with a space
    {"Centro ", false},
    {"Centro/Norte", false},       // would name a sub-folder
    {"..", false},
    {".oculta", false},
    {"Centro\\Sur", false},
    {"Centro\tSur", false},
    {"Centro\r\nSur", false},      // would split cadena.ini
    {"Tienda: 1", false},
    {"precio×2", false},           // U+00D7 is a sign, not a letter
    {"Tienda€", false},            // three-byte UTF-8, not a letter taken
    {"\xF1" "a", false},           // a Windows-1252 byte, not UTF-8
    {"Ca\xC3", false},             // a sequence cut short
    {"\xC1\xA1", false},           // an overlong ASCII '!'
    {"0123456789012345678901234567890123456789012345678901234567890123", true},
    {"01234567890123456789012345678901234567890123456789012345678901234", false},
    {"ññññññññññññññññññññññññññññññññññññññññññññññññññññññññññññññññ", true},  // 64 characters, 128 bytes
  };
  // clang-format on
  for (const auto& c : cases) EXPECT_EQ(ValidShopName(c.name), c.valid) << "\"" << c.name << "\"";
}

TEST(ChainSettingsRefusal, AFolderSetNeedsAWholePathAndAValidName) {
  // clang-format off
  const struct { ChainSettings settings; const char* refusal; bool follows; } cases[] = {
    {{"", ""}, nullptr, false},
    {{"", "no importa / nada"}, nullptr, false},  // no folder: the name is not looked at
    {{"/srv/cadena", "Centro"}, nullptr, true},
    {{"/srv/cadena", ""}, ShopNameMissingText, false},
    {{"/srv/cadena", "Centro/1"}, ShopNameInvalidText, false},
    {{"srv/cadena", "Centro"}, CentralFolderNotWholeText, false},
    {{"~/cadena", "Centro"}, CentralFolderNotWholeText, false},
  };
  // clang-format on
  for (const auto& c : cases) {
    const char* refusal = ChainSettingsRefusal(c.settings);
    EXPECT_EQ(refusal ? std::string(refusal) : "", c.refusal ? std::string(c.refusal) : "")
        << c.settings.CentralFolder << " / " << c.settings.ShopName;
    EXPECT_EQ(FollowsCentralFolder(c.settings), c.follows) << c.settings.CentralFolder;
  }
}

TEST(ChainSettingsFile, ReadsTwoLinesWithEitherLineEnd) {
  // clang-format off
  const struct { const char* text; ChainSettings read; } cases[] = {
    {"/srv/cadena\r\nCentro 1\r\n", {"/srv/cadena", "Centro 1"}},
    {"/srv/cadena\nCentro 1\n", {"/srv/cadena", "Centro 1"}},
    {"/srv/cadena\r\nCentro 1", {"/srv/cadena", "Centro 1"}},
    {"/srv/cadena\r\n", {"/srv/cadena", ""}},
    {"", {"", ""}},
    {"/srv/ca dena \r\n Centro\r\nmore\r\n", {"/srv/ca dena ", " Centro"}},  // read as it is
  };
  // clang-format on
  for (const auto& c : cases) EXPECT_EQ(ParseChainSettings(c.text), c.read) << c.text;
  const ChainSettings written{"/media/usb/cadena \xE9", "Peñalara"};
  EXPECT_EQ(ChainSettingsText(written), "/media/usb/cadena \xE9\r\nPeñalara\r\n");
  EXPECT_EQ(ParseChainSettings(ChainSettingsText(written)), written);
}

// The file is made only once a folder is set; once there it is kept up to
// date, also when the folder is cleared.
TEST(ChainSettingsFile, IsMadeOnlyOnceAFolderIsSet) {
  statetest::Folder folder;
  const std::string path = folder / ChainSettingsFileName;
  SaveChainSettings(folder.Path(), ChainSettings{});
  SaveChainSettings(folder.Path(), ChainSettings{"", "Centro"});
  EXPECT_FALSE(std::filesystem::exists(path));
  EXPECT_EQ(LoadChainSettings(folder.Path()), ChainSettings{});

  SaveChainSettings(folder.Path(), ChainSettings{"/srv/cadena", "Centro"});
  EXPECT_EQ(statetest::ReadBytes(path).value_or("<missing>"), "/srv/cadena\r\nCentro\r\n");
  EXPECT_EQ(LoadChainSettings(folder.Path()), (ChainSettings{"/srv/cadena", "Centro"}));

  SaveChainSettings(folder.Path(), ChainSettings{});
  EXPECT_EQ(statetest::ReadBytes(path).value_or("<missing>"), "\r\n\r\n");
  EXPECT_EQ(LoadChainSettings(folder.Path()), ChainSettings{});
  EXPECT_EQ(LoadChainSettings(folder.Path() + "/missing"), ChainSettings{});
}

TEST(ChainSettingsFile, ASaveThatCannotWriteSaysWhereAndWhy) {
  statetest::Folder folder;
  try {
    SaveChainSettings(folder / "missing", ChainSettings{"/srv/cadena", "Centro"});
    FAIL() << "saved into a folder that does not exist";
  } catch (const StateFileError& e) {
    EXPECT_NE(std::string(e.what()).find(folder / "missing/cadena.ini"), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find(std::strerror(ENOENT)), std::string::npos) << e.what();
  }
}

}  // namespace
