// The core's work on full lists (65,535 rows each): loading and saving the
// state files, clearing the markers, taking 60,000 selected rows out, and
// an announcement's turn over a list whose every spot has a schedule.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "display/core/now_playing.h"
#include "library/core/removal.h"
#include "library/core/state_files.h"
#include "lists/core/markers.h"
#include "lists/core/play_list.h"
#include "lists/core/spot_schedules.h"
#include "playback/core/media_engine.h"
#include "playback/core/scheduler.h"

namespace {

// The settings a save writes: a break every 3 tracks, 2 announcements each.
ScheduleSettings BenchSettings() { return {.TracksBetweenBreaks = 3, .AnnouncementsPerBreak = 2}; }

// A path of about 60 bytes, as a shop's music folder names its files.
std::string RealisticPath(std::size_t i, const char* kind) {
  char buffer[128];
  std::snprintf(buffer, sizeof buffer, "/home/tienda/M\xFAsica/%s/Artista %03zu/Pista %05zu - Canci\xF3n.mp3",
                kind, i % 500, i);
  return buffer;
}

// A full list whose rows all carry a marker, as after a long day of play.
PlayList FullList(const char* kind) {
  std::vector<ListEntry> rows(MaxListRows);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    rows[i].Caption = i % 7 == 0 ? "03:25" : PlayedMarker;
    rows[i].SubItems[0] = RealisticPath(i, kind);
  }
  return PlayList(std::move(rows));
}

class Folder {
 public:
  Folder() {
    std::string pattern = std::filesystem::temp_directory_path().string() + "/tandemia-bench-XXXXXX";
    if (!mkdtemp(pattern.data())) std::abort();
    path_ = pattern;
  }
  ~Folder() { std::filesystem::remove_all(path_); }
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

void BM_SaveStateBothLists(benchmark::State& state) {
  Folder folder;
  const PlayList tracks = FullList("Temas");
  const PlayList announcements = FullList("Locuciones");
  const ScheduleSettings settings = BenchSettings();
  for (auto _ : state) SaveState(folder.Path(), settings, tracks, announcements);
  state.counters["bytes"] =
      static_cast<double>(std::filesystem::file_size(folder.Path() + "/" + TrackListFileName) +
                          std::filesystem::file_size(folder.Path() + "/" + AnnouncementListFileName));
}
BENCHMARK(BM_SaveStateBothLists)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LoadStateBothLists(benchmark::State& state) {
  Folder folder;
  { SaveState(folder.Path(), BenchSettings(), FullList("Temas"), FullList("Locuciones")); }
  for (auto _ : state) {
    state.PauseTiming();
    {
      ScheduleSettings settings;
      PlayList tracks, announcements;
      state.ResumeTiming();
      LoadState(folder.Path(), settings, tracks, announcements);
      state.PauseTiming();
      if (tracks.RowCount() != MaxListRows || announcements.RowCount() != MaxListRows) {
        state.SkipWithError("the lists did not load whole");
        break;
      }
    }  // the lists are freed with the clock stopped
    state.ResumeTiming();
  }
}
BENCHMARK(BM_LoadStateBothLists)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ClearMarkers(benchmark::State& state) {
  const PlayList marked = FullList("Temas");
  for (auto _ : state) {
    state.PauseTiming();
    {
      PlayList list(marked.Rows());  // the rows, not the listeners
      state.ResumeTiming();
      ClearMarkers(list);
      state.PauseTiming();
      benchmark::DoNotOptimize(list.Row(MaxListRows - 1).Caption.size());
    }
    state.ResumeTiming();
  }
}
BENCHMARK(BM_ClearMarkers)->Unit(benchmark::kMillisecond)->UseRealTime();

// The removal bounds the scheduler's row numbers; a scheduler that never plays
// needs a device that does nothing.
class IdleEngine : public MediaEngine {
 public:
  void SetEventHandler(EventHandler) override {}
  void Start(const EngineStart&) override {}
  void Stop() override {}
  std::int32_t Position() const override { return 0; }
};

class NoStrip : public StripSurface {
 public:
  void FillStrip() override {}
};

void BM_RemoveSelectedRows(benchmark::State& state) {
  const PlayList full = FullList("Temas");
  // 60,000 of the 65,535 rows selected, the 5,535 kept spread over the list.
  constexpr std::size_t Kept = MaxListRows - 60000;
  std::vector<bool> selected(MaxListRows);
  for (std::size_t i = 0; i < MaxListRows; ++i)
    selected[i] = (i + 1) * Kept / MaxListRows == i * Kept / MaxListRows;
  for (auto _ : state) {
    state.PauseTiming();
    {
      PlayList list(full.Rows());
      PlayList announcements;
      IdleEngine engine;
      ScheduleSettings settings;
      NoStrip strip;
      NowPlaying nowPlaying(strip);
      Scheduler scheduler(
          list, announcements, engine, settings, nowPlaying, [](std::uint32_t) { return 0u; }, 600);
      state.ResumeTiming();
      RemoveSelectedRows(list, selected, MaxListRows, scheduler);
      state.PauseTiming();
      if (list.RowCount() != Kept) {
        state.SkipWithError("the removal did not keep the unselected rows");
        break;
      }
    }
    state.ResumeTiming();
  }
}
BENCHMARK(BM_RemoveSelectedRows)->Unit(benchmark::kMillisecond)->UseRealTime();

// One announcement's turn over a full list in which every spot has a
// schedule and none is within it: the programme asks each row's schedule
// before it finds that no spot airs.
void BM_ScheduleTurnOverAFullList(benchmark::State& state) {
  const PlayList announcements = FullList("Locuciones");
  SpotSchedules schedules;
  AnnouncementSchedule ended;
  ended.To = CalendarDate{2027, 7, 4};
  std::vector<SpotSchedules::Entry> entries;
  for (const ListEntry& row : announcements.Rows()) entries.push_back({row.SubItems[0], ended});
  schedules.Assign(std::move(entries), {});
  const LocalTime now{{2027, 7, 5}, 0, 10 * 60, 0};
  for (auto _ : state) {
    std::size_t airing = 0;
    for (const ListEntry& row : announcements.Rows()) airing += schedules.Within(row.SubItems[0], now);
    if (airing != 0) {
      state.SkipWithError("a spot out of its schedule was within it");
      break;
    }
    benchmark::DoNotOptimize(airing);
  }
}
BENCHMARK(BM_ScheduleTurnOverAFullList)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
