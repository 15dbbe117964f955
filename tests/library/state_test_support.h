// Helpers of the state-file tests: a private folder, raw file bytes, and
// settings that log what the loader hands them.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "library/core/state_files.h"

namespace statetest {

// A fresh folder per test, removed afterwards (permissions restored first).
class Folder {
 public:
  Folder() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/tandemia-state-XXXXXX";
    if (!mkdtemp(pattern.data())) ADD_FAILURE() << "mkdtemp failed";
    path_ = pattern;
  }
  ~Folder() {
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(path_, ec);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
      if (it->is_directory(ec)) chmod(it->path().c_str(), 0755);
    }
    chmod(path_.c_str(), 0755);
    std::filesystem::remove_all(path_, ec);
  }
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;

  const std::string& Path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

  // Names in the folder other than the three state files.
  std::vector<std::string> Strays() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(path_)) {
      const std::string name = entry.path().filename().string();
      if (name != ConfigFileName && name != TrackListFileName && name != AnnouncementListFileName)
        names.push_back(name);
    }
    return names;
  }

 private:
  std::string path_;
};

inline void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  ASSERT_TRUE(out.good()) << path;
}

inline std::optional<std::string> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return std::move(bytes).str();
}

// Settings as the settings window holds them; every setter call is logged
// with the raw value it got ("N=5", "M=2", "R=1"), since clamping is the
// setter's job and not the loader's.
class LoggingSettings : public EditableSettings {
 public:
  std::int32_t n = 1, m = 1;
  bool random = false;
  std::vector<std::string> log;

  std::int32_t TracksBetweenBreaks() const override { return n; }
  std::int32_t AnnouncementsPerBreak() const override { return m; }
  bool RandomOrder() const override { return random; }
  void SetTracksBetweenBreaks(std::int32_t v) override {
    log.push_back("N=" + std::to_string(v));
    n = v;
  }
  void SetAnnouncementsPerBreak(std::int32_t v) override {
    log.push_back("M=" + std::to_string(v));
    m = v;
  }
  void SetRandomOrder(bool on) override {
    log.push_back(on ? "R=1" : "R=0");
    random = on;
  }
};

inline ListEntry Row(std::string caption, std::string path) {
  ListEntry row;
  row.Caption = std::move(caption);
  row.SubItems[0] = std::move(path);
  return row;
}

inline PlayList ListOf(std::vector<ListEntry> rows) { return PlayList(std::move(rows)); }

// Rows as "caption|path" texts, for readable comparisons.
inline std::vector<std::string> Flat(const PlayList& list) {
  std::vector<std::string> out;
  for (const ListEntry& row : list.Rows()) out.push_back(row.Caption + "|" + row.SubItems[0]);
  return out;
}

}  // namespace statetest
