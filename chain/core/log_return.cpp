/*
 * Copies monthly logs from one folder to another, each copy ending at the log's last line end.
 * MakeShopReturnFolder prepares the destination; CatchUp then lists the logs, passes over those
 * that match what it remembers in copied_, and replaces the other copies whole. That memory lasts
 * as long as the object, so a new one reads every log again and compares it with its copy before
 * writing.
 */
#include "chain/core/log_return.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <vector>

#include "library/core/safe_replace.h"
#include "library/core/whole_file.h"
#include "text/core/file_path.h"

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::string Failure(const std::string& path, int error) { return path + ": " + std::strerror(error); }

bool SameTime(const std::timespec& a, const std::timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// Makes `path` as a folder unless it is one.
std::string MakeFolder(const std::string& path) {
  if (::mkdir(path.c_str(), 0777) == 0 || errno == EEXIST) return {};
  return Failure(path, errno);
}

}  // namespace

bool IsMonthLogName(const std::string& name) {
  // Each 9 stands for any digit and the other characters for themselves. The month's range is not
  // checked: "registro-2024-13.csv" passes.
  static const char Pattern[] = "registro-9999-99.csv";
  if (name.size() != sizeof Pattern - 1) return false;
  for (std::size_t i = 0; i < name.size(); ++i)
    if (Pattern[i] == '9' ? !IsDigit(name[i]) : name[i] != Pattern[i]) return false;
  return true;
}

std::string ShopReturnFolder(const std::string& central, const std::string& shop) {
  return JoinPath(JoinPath(central, ChainLogsFolderName), shop);
}

std::string MakeShopReturnFolder(const std::string& central, const std::string& shop) {
  struct stat info {};
  if (::stat(central.c_str(), &info) != 0) return Failure(central, errno);
  if (!S_ISDIR(info.st_mode)) return Failure(central, ENOTDIR);
  // mkdir makes one level at a time, so this folder has to exist before the shop's own.
  if (std::string failure = MakeFolder(JoinPath(central, ChainLogsFolderName)); !failure.empty())
    return failure;
  return MakeFolder(ShopReturnFolder(central, shop));
}

std::string LogReturn::CatchUp(const std::string& startFolder, const std::string& shopFolder) {
  std::vector<std::string> names;
  if (DIR* dir = ::opendir(startFolder.empty() ? "." : startFolder.c_str())) {
    while (const dirent* entry = ::readdir(dir))
      if (IsMonthLogName(entry->d_name)) names.emplace_back(entry->d_name);
    ::closedir(dir);
  } else {
    return Failure(startFolder, errno);
  }
  // readdir promises no order. The fixed-width names sort by date, so the failure returned is that
  // of the oldest month that failed.
  std::sort(names.begin(), names.end());
  std::string firstFailure;
  const auto fail = [&firstFailure](std::string text) {
    if (firstFailure.empty()) firstFailure = std::move(text);
  };
  for (const std::string& name : names) {
    const std::string log = JoinPath(startFolder, name);
    const std::string copy = JoinPath(shopFolder, name);
    struct stat logInfo {};
    if (::stat(log.c_str(), &logInfo) != 0) continue;  // gone since the listing
    struct stat copyInfo {};
    // -1 equals no remembered size, so a copy that was deleted is written again even if its log is
    // unchanged.
    const off_t copySize = ::stat(copy.c_str(), &copyInfo) == 0 ? copyInfo.st_size : -1;
    const auto known = copied_.find(copy);
    if (known != copied_.end() && known->second.logSize == logInfo.st_size &&
        SameTime(known->second.logTime, logInfo.st_mtim) && known->second.copySize == copySize)
      continue;
    int error = 0;
    const std::optional<std::string> bytes = ReadWholeFile(log, &error);
    if (!bytes) {
      fail(Failure(log, error));
      continue;
    }
    // With "a;b\nc;d" the last line end is at 3, so the first 4 bytes are kept and "c;d" waits.
    const std::size_t lineEnd = bytes->rfind('\n');
    const std::string whole = lineEnd == std::string::npos ? std::string() : bytes->substr(0, lineEnd + 1);
    if (whole.empty()) continue;
    // A copy already equal (a restart, a copy carried by hand) is not
    // written again, so that it is not sent again.
    const bool same = copySize == static_cast<off_t>(whole.size()) && ReadWholeFile(copy) == whole;
    if (!same) {
      try {
        ReplaceFileWhole(copy, whole);
      } catch (const FileReplaceError& e) {
        // Without its entry the log cannot be passed over next round, whatever the failed write
        // left behind.
        copied_.erase(copy);
        fail(e.what());
        continue;
      }
    }
    // The size and time come from before the read: lines added in between make the next round's
    // stat differ, and the log is read again.
    copied_[copy] = Copied{logInfo.st_size, logInfo.st_mtim, static_cast<off_t>(whole.size())};
  }
  return firstFailure;
}
