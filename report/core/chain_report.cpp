/*
 * Merges the shops' emission reports for one month into a report of the whole chain, with a row
 * for each spot and a count for each shop within it. ReadChainReport drives the rest: it lists the
 * shop folders, adds the shops one at a time, sorts the result and then gives the spots their
 * schedules. Sorting comes after the last shop, since adding only appends. A shop whose log fails
 * to read is noted in the report and the others go on, but a logs folder that cannot be opened
 * throws.
 */
#include "report/core/chain_report.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <system_error>

#include "chain/core/log_return.h"
#include "library/core/central_schedules.h"
#include "text/core/file_path.h"
#include "text/core/windows1252.h"

namespace {

std::string FileNameOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Changes A to Z only, whatever the locale, so the bytes of accented letters stay as they are.
std::string Lowered(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

}  // namespace

void AddShopToChainReport(ChainReport& chain, const std::string& shop, const EmissionReport& report) {
  chain.shops.push_back(shop);
  chain.unreadLines += report.unreadLines;
  for (const AnnouncementEmissions& a : report.announcements) {
    const std::string fileName = FileNameOf(a.path);
    // Spots are matched by exact file name, so copies in different folders share a row. The name
    // shown is the one from the first shop that brought the file.
    auto spot = std::find_if(chain.spots.begin(), chain.spots.end(),
                             [&](const ChainSpotEmissions& s) { return s.fileName == fileName; });
    if (spot == chain.spots.end()) {
      chain.spots.push_back(ChainSpotEmissions{fileName, a.name, {}, 0, 0, 0});
      // push_back may move the vector's storage, so the iterator is taken anew.
      spot = chain.spots.end() - 1;
    }
    // One shop may have played the spot from two folders (before and after
    // it followed the central folder): one row for the shop.
    if (spot->shops.empty() || spot->shops.back().shop != shop) spot->shops.push_back(ShopSpotCount{shop});
    // The last entry is this shop's, provided its rows are added together. With 3 in full from one
    // folder and 2 from another, the shop's count and its share of the spot's total are both 5.
    ShopSpotCount& count = spot->shops.back();
    count.inFull += a.inFull;
    count.interrupted += a.interrupted;
    count.failed += a.failed;
    spot->inFull += a.inFull;
    spot->interrupted += a.interrupted;
    spot->failed += a.failed;
  }
}

void FinishChainReport(ChainReport& chain) {
  std::sort(chain.shops.begin(), chain.shops.end());
  for (ChainSpotEmissions& spot : chain.spots)
    std::sort(spot.shops.begin(), spot.shops.end(),
              [](const ShopSpotCount& a, const ShopSpotCount& b) { return a.shop < b.shop; });
  std::sort(chain.spots.begin(), chain.spots.end(),
            [](const ChainSpotEmissions& a, const ChainSpotEmissions& b) {
              // Names differing only in case compare equal here, and the file name, unique to each
              // spot, then settles the order.
              const std::string x = Lowered(a.name), y = Lowered(b.name);
              return x != y ? x < y : a.fileName < b.fileName;
            });
  std::sort(chain.unreadable.begin(), chain.unreadable.end());
}

void AddChainSchedules(ChainReport& chain, const SpotSchedules& schedules) {
  // A spot is known by its file's name; the central folder holds one file of
  // each name in locuciones/.
  std::map<std::string, std::string> byFileName;
  // emplace keeps the first words found when two paths end in the same file name.
  for (const auto& [path, words] : ScheduleWordsByLogPath(schedules))
    byFileName.emplace(FileNameOf(path), words);
  for (ChainSpotEmissions& spot : chain.spots) {
    const auto it = byFileName.find(spot.fileName);
    spot.schedule = it == byFileName.end() ? ScheduleAlways : it->second;
  }
}

// Returns the folder names in the file system's own bytes, so they can be joined into paths again;
// ReadChainReport converts them only for display.
std::vector<std::string> ChainShopFolders(const std::string& central) {
  namespace fs = std::filesystem;
  const std::string logs = JoinPath(central, ChainLogsFolderName);
  std::error_code ec;
  fs::directory_iterator it(logs, ec);
  if (ec)
    throw std::runtime_error("No se puede leer la carpeta de registros de la cadena: " + PathToUtf8(logs) +
                             ": " + ec.message());
  std::vector<std::string> shops;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    const std::string name = it->path().filename().string();
    if (name.empty() || name[0] == '.' || name[0] == '~') continue;
    if (!it->is_directory(ec)) continue;
    shops.push_back(name);
  }
  std::sort(shops.begin(), shops.end());
  return shops;
}

ChainReport ReadChainReport(const std::string& central, const ReportMonth& month) {
  namespace fs = std::filesystem;
  ChainReport chain;
  chain.month = month;
  const std::string logs = JoinPath(central, ChainLogsFolderName);
  std::error_code ec;
  const std::vector<std::string> shops = ChainShopFolders(central);
  for (const std::string& shop : shops) {
    const std::string folder = JoinPath(logs, shop);
    // A shop without a log for the month appears neither among the shops nor among the unreadable
    // ones.
    if (!fs::exists(JoinPath(folder, ReportLogFileName(month)), ec)) continue;
    try {
      // The log is read before the call begins, so a read that throws leaves no partial counts in
      // the chain.
      AddShopToChainReport(chain, PathToUtf8(shop), ReadEmissionReport(folder, month));
    } catch (const std::runtime_error& e) {
      chain.unreadable.push_back(PathToUtf8(shop) + ": " + e.what());
    }
  }
  FinishChainReport(chain);
  const CentralSchedulesRead schedules = ReadCentralSchedules(central);
  if (schedules.Content) {
    SpotSchedules found;
    found.Assign(schedules.Content->Entries, schedules.Content->KeptLines);
    AddChainSchedules(chain, found);
  } else {
    chain.schedulesUnread = schedules.Failure;
    // ScheduleAlways would claim something that was not read, so the schedules are left blank
    // beside the reason.
    for (ChainSpotEmissions& spot : chain.spots) spot.schedule.clear();
  }
  return chain;
}
