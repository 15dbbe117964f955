// Fuzzes the reading of the three state files. The input is split at the
// first two occurrences of the byte pair 0xFF 0xFE into config.ini,
// lista_1.dat and lista_2.dat; a load must never crash, whatever it reads
// must save and load back to the same rows, and what a list file holds from
// its end-of-file byte on must come back from the save as it was.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "library/core/state_files.h"

namespace {

const std::string& Folder() {
  static const std::string dir = [] {
    const char* base = std::getenv("TMPDIR");
    std::string d = std::string(base ? base : "/tmp") + "/tandemia-fuzz-state-" + std::to_string(getpid());
    std::filesystem::create_directories(d);
    return d;
  }();
  return dir;
}

void Write(const std::string& name, std::string_view bytes, bool present) {
  const std::string path = Folder() + "/" + name;
  if (!present) {
    std::remove(path.c_str());
    return;
  }
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) std::abort();
  if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

std::string Read(const std::string& name) {
  std::string bytes;
  if (std::FILE* f = std::fopen((Folder() + "/" + name).c_str(), "rb")) {
    char buffer[4096];
    std::size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, f)) > 0) bytes.append(buffer, got);
    std::fclose(f);
  }
  return bytes;
}

// From the first end-of-file byte on; empty without one.
std::string_view Tail(std::string_view bytes) {
  const std::size_t end = bytes.find('\x1A');
  return end == std::string_view::npos ? std::string_view() : bytes.substr(end);
}

bool SameRows(const PlayList& a, const PlayList& b) {
  if (a.RowCount() != b.RowCount()) return false;
  for (std::size_t i = 0; i < a.RowCount(); ++i)
    if (a.Row(i).Caption != b.Row(i).Caption || a.Row(i).SubItems[0] != b.Row(i).SubItems[0]) return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  std::string_view parts[3];
  bool present[3] = {false, false, false};
  for (int i = 0; i < 3; ++i) {
    present[i] = true;
    const std::size_t cut = i < 2 ? input.find("\xFF\xFE") : std::string_view::npos;
    parts[i] = input.substr(0, cut);
    if (cut == std::string_view::npos) {
      for (int j = i + 1; j < 3; ++j) present[j] = false;
      break;
    }
    input.remove_prefix(cut + 2);
  }
  Write(ConfigFileName, parts[0], present[0]);
  Write(TrackListFileName, parts[1], present[1]);
  Write(AnnouncementListFileName, parts[2], present[2]);

  ScheduleSettings settings;
  PlayList tracks, announcements;
  LoadReport report;
  try {
    report = LoadState(Folder(), settings, tracks, announcements);
  } catch (const ConversionError&) {
    if (!tracks.Empty() || !announcements.Empty()) std::abort();  // lists are not read after it
    return 0;
  }
  // As the settings window's fields take them.
  settings.TracksBetweenBreaks = WithinBreakRange(settings.TracksBetweenBreaks);
  settings.AnnouncementsPerBreak = WithinBreakRange(settings.AnnouncementsPerBreak);

  // A row whose caption or path holds a line break cannot come back as it was
  // read; every row that was read must come back after a save.
  SaveState(Folder(), settings, tracks, announcements, report);
  if (present[1] && Tail(Read(TrackListFileName)) != Tail(parts[1])) std::abort();
  if (present[2] && Tail(Read(AnnouncementListFileName)) != Tail(parts[2])) std::abort();
  ScheduleSettings settings2;
  PlayList tracks2, announcements2;
  LoadState(Folder(), settings2, tracks2, announcements2);
  if (!settings2.ConfigLoaded) std::abort();
  if (settings2.TracksBetweenBreaks != settings.TracksBetweenBreaks ||
      settings2.AnnouncementsPerBreak != settings.AnnouncementsPerBreak ||
      settings2.RandomOrder != settings.RandomOrder)
    std::abort();
  if (!tracks.Empty() && !SameRows(tracks, tracks2)) std::abort();
  if (!announcements.Empty() && !SameRows(announcements, announcements2)) std::abort();
  return 0;
}
