/*
 * Builds the status lines of the shops: each shop folder's status file gives the words, its
 * modification time gives the age, and StatusMark weighs the two into a mark. StatusLineText then
 * turns one finished line into text without reading anything. A shop whose file cannot be read
 * stays in the list, only without an age.
 */
#include "report/core/chain_status.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "chain/core/log_return.h"
#include "chain/core/shop_status.h"
#include "library/core/whole_file.h"
#include "report/core/chain_report.h"
#include "report/core/emission_report.h"
#include "text/core/file_path.h"
#include "text/core/windows1252.h"

std::string StatusMark(const std::string& state, std::optional<std::chrono::seconds> age,
                       std::chrono::seconds limit) {
  // The age is weighed before the state, so an old report of no output counts as no news. With a
  // limit of 300 s, 300 is still fresh and 301 is not; an age below zero passes as fresh.
  if (!age || *age > limit || state.empty()) return NoNewsMark;
  if (state == shop_states::NoOutput || state == shop_states::NothingToPlay) return NoSoundMark;
  return {};
}

// Whole division rounds down: 119 s gives "hace 1 min" and 86399 s gives "hace 23 h".
std::string AgeText(std::chrono::seconds age) {
  const long long s = age.count();
  if (s < 0) return "ahora";
  if (s < 60) return "hace " + std::to_string(s) + " s";
  if (s < 3600) return "hace " + std::to_string(s / 60) + " min";
  if (s < 86400) return "hace " + std::to_string(s / 3600) + " h";
  return "hace " + std::to_string(s / 86400) + " d";
}

std::string StatusLineText(const ShopStatusLine& line) {
  std::string text = line.shop + ": ";
  if (line.age) {
    text += (line.state.empty() ? "?" : line.state) + ", " + AgeText(*line.age);
    if (!line.playing.empty()) text += ", " + line.playing;
  } else {
    text += "sin estado";
  }
  if (!line.mark.empty()) text += " " + line.mark;
  return text;
}

std::vector<ShopStatusLine> ReadChainStatus(const std::string& central,
                                            std::chrono::system_clock::time_point now,
                                            std::chrono::seconds limit) {
  const std::string logs = JoinPath(central, ChainLogsFolderName);
  std::vector<ShopStatusLine> lines;
  for (const std::string& name : ChainShopFolders(central)) {
    ShopStatusLine line;
    line.shop = PathToUtf8(name);
    const std::string path = JoinPath(JoinPath(logs, name), ShopStatusFileName);
    struct stat info {};
    const std::optional<std::string> text = ReadWholeFile(path);
    // Both the text and the time are needed: if either fails, `age` stays unset and StatusMark
    // gives NoNewsMark.
    if (text && ::stat(path.c_str(), &info) == 0) {
      const auto written = std::chrono::system_clock::time_point(
          std::chrono::duration_cast<std::chrono::system_clock::duration>(
              std::chrono::seconds(info.st_mtim.tv_sec) + std::chrono::nanoseconds(info.st_mtim.tv_nsec)));
      line.age = std::chrono::duration_cast<std::chrono::seconds>(now - written);
      const std::vector<std::vector<std::string>> records = ReadCsvRecords(*text);
      // The header, then the status.
      if (records.size() >= 2 && records[1].size() >= 3) {
        const std::vector<std::string>& fields = records[1];
        line.written = fields[0] + " " + fields[1];
        line.state = fields[2];
        if (fields.size() > 3) line.playing = fields[3];
        if (fields.size() > 4) line.lastFault = fields[4];
      }
    }
    // A fresh file without a usable second record leaves `state` empty, which is marked as no news
    // too.
    line.mark = StatusMark(line.state, line.age, limit);
    lines.push_back(std::move(line));
  }
  // The folders came sorted by their file-system bytes; this order is that of the UTF-8 names.
  std::sort(lines.begin(), lines.end(),
            [](const ShopStatusLine& a, const ShopStatusLine& b) { return a.shop < b.shop; });
  return lines;
}
