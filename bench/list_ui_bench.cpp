// Full lists as the user sees them: both state files loaded into the list
// views of the main window, and "Cargar temas" on a folder of 65,535 files.
// Each measure ends when every view concerned has painted its new rows.
// Run under QT_QPA_PLATFORM=offscreen.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <stdlib.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QHBoxLayout>
#include <QListView>
#include <QTest>
#include <QWidget>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "common/ui/error_report.h"
#include "library/core/state_files.h"
#include "library/ui/library_browser.h"
#include "lists/core/play_list.h"
#include "playback/ui/play_list_model.h"
#include "playback/ui/play_list_view.h"
#include "tests/support/process_figures.h"

namespace {

// Times the state loader and the browser's add action together with the widgets that show their
// result, up to the paint events of the views. Each iteration builds new lists, models and windows
// with the clock paused, notes the paint counts and resumes the clock for the work itself.
// ProcessUntilPainted then runs the event loop by hand, since main never calls exec. Row counts
// are checked with the clock paused again, so an iteration that falls short is reported as an
// error.
class CountingErrors : public ErrorReporter {
 public:
  void Report(const std::string& text) override {
    ++count;
    last = text;
  }
  int count = 0;
  std::string last;
};

// Counts the paint events of a widget.
class PaintCounter : public QObject {
 public:
  explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
  int paints = 0;

 protected:
  // Counts the event before the widget handles it; returning false passes it on, so the widget
  // still paints.
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++paints;
    return false;
  }
};

// Processes events until every counter has seen a paint after `before`
// (bounded: 10 s). Returns false on time-out.
bool ProcessUntilPainted(const std::vector<PaintCounter*>& counters, const std::vector<int>& before) {
  QElapsedTimer timer;
  timer.start();
  for (;;) {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    bool all = true;
    // Each counter is compared with its own earlier count, so both vectors need the same order and
    // length. One paint is enough, whatever rows it drew.
    for (std::size_t i = 0; i < counters.size(); ++i) all = all && counters[i]->paints > before[i];
    if (all) return true;
    if (timer.elapsed() > 10000) return false;
  }
}

// Owns a new temporary directory and deletes it with its contents on destruction, so a copy would
// remove it under the original.
class Folder {
 public:
  Folder() {
    std::string pattern = std::filesystem::temp_directory_path().string() + "/tandemia-bench-XXXXXX";
    // mkdtemp overwrites the six X's in place, so the pattern must be a writable string.
    if (!mkdtemp(pattern.data())) std::abort();
    path_ = pattern;
  }
  ~Folder() { std::filesystem::remove_all(path_); }
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

// Row 1234 gives "Artista 234/Pista 01234", as 1234 % 500 is 234. The accented letters are single
// bytes, not UTF-8.
std::string RealisticPath(std::size_t i, const char* kind) {
  char buffer[128];
  std::snprintf(buffer, sizeof buffer, "/home/tienda/M\xFAsica/%s/Artista %03zu/Pista %05zu - Canci\xF3n.mp3",
                kind, i % 500, i);
  return buffer;
}

// Each row takes two CRLF lines, caption then path. Rows 0, 7, 14 and so on get "03:25", the
// others one space. The stream closes on return, so the file is complete before it is loaded.
void WriteList(const std::string& path, const char* kind) {
  std::ofstream out(path, std::ios::binary);
  for (std::size_t i = 0; i < MaxListRows; ++i)
    out << (i % 7 == 0 ? "03:25" : " ") << "\r\n" << RealisticPath(i, kind) << "\r\n";
}

// The two list views of the main window, side by side, shown and exposed.
struct TwoLists {
  // The lists come first because the models are built on them; members are destroyed in reverse
  // order, so the lists outlive models and window.
  PlayList tracks, announcements;
  QWidget window;
  PlayListModel trackModel{tracks, QStringLiteral("T\u00edtulo del tema")};
  PlayListModel announcementModel{announcements, QStringLiteral("T\u00edtulo de la locuci\u00f3n")};
  PlayListView* trackView = new PlayListView;
  PlayListView* announcementView = new PlayListView;
  std::unique_ptr<PaintCounter> trackPaints, announcementPaints;

  TwoLists() {
    auto* layout = new QHBoxLayout(&window);
    // The layout gives the view to the window, which then deletes it.
    layout->addWidget(trackView);
    layout->addWidget(announcementView);
    trackView->SetListModel(&trackModel);
    announcementView->SetListModel(&announcementModel);
    window.resize(800, 300);
    window.show();
    QTest::qWaitForWindowExposed(&window, 5000);
    // An item view draws its rows on the viewport, so the filter goes there and not on the view.
    trackPaints = std::make_unique<PaintCounter>(trackView->viewport());
    announcementPaints = std::make_unique<PaintCounter>(announcementView->viewport());
    QCoreApplication::processEvents();
  }
};

void BM_LoadStateAndShowBothLists(benchmark::State& state) {
  Folder folder;
  {
    std::ofstream(folder.Path() + "/" + ConfigFileName, std::ios::binary) << "1\r\n1\r\n1\r\n1\r\n1\r\n0\r\n";
    WriteList(folder.Path() + "/" + TrackListFileName, "Temas");
    WriteList(folder.Path() + "/" + AnnouncementListFileName, "Locuciones");
  }
  for (auto _ : state) {
    state.PauseTiming();
    {
      auto lists = std::make_unique<TwoLists>();
      ScheduleSettings settings;
      std::vector<PaintCounter*> counters{lists->trackPaints.get(), lists->announcementPaints.get()};
      std::vector<int> before{counters[0]->paints, counters[1]->paints};
      state.ResumeTiming();
      LoadState(folder.Path(), settings, lists->tracks, lists->announcements);
      const bool painted = ProcessUntilPainted(counters, before);
      state.PauseTiming();
      // A repaint alone does not prove a full load, so the row counts are checked too.
      if (!painted || lists->trackModel.rowCount() != static_cast<int>(MaxListRows) ||
          lists->announcementModel.rowCount() != static_cast<int>(MaxListRows)) {
        state.SkipWithError("the lists were not loaded and shown");
        break;
      }
    }
    state.ResumeTiming();
  }
}
BENCHMARK(BM_LoadStateAndShowBothLists)->Unit(benchmark::kMillisecond)->UseRealTime();

// The browser moves to a folder of 65,535 music files, all of them are
// selected, "Cargar temas" appends them, and the track list shows them.
void BM_CargarTemasFullFolder(benchmark::State& state) {
  Folder folder;
  for (std::size_t i = 0; i < MaxListRows; ++i) {
    char name[96];
    std::snprintf(name, sizeof name, "/Artista %03zu - Pista %05zu - Canci\xC3\xB3n.mp3", i % 500, i);
    // Creates an empty file. The five-digit number keeps the names distinct within the one folder.
    std::ofstream(folder.Path() + name);
  }
  Folder elsewhere;  // where the browser starts: a small folder
  std::filesystem::current_path(elsewhere.Path());
  for (auto _ : state) {
    state.PauseTiming();
    {
      auto lists = std::make_unique<TwoLists>();
      CountingErrors errors;
      // Declared after the lists it appends to, so it is destroyed before them.
      LibraryBrowser browser(BrowserKind::Tracks, lists->tracks, errors);
      browser.show();
      QTest::qWaitForWindowExposed(&browser, 5000);
      PaintCounter filePaints(browser.FileList()->viewport());
      QCoreApplication::processEvents();
      std::vector<PaintCounter*> counters{&filePaints, lists->trackPaints.get()};
      std::vector<int> before{filePaints.paints, lists->trackPaints->paints};
      state.ResumeTiming();
      browser.ChangeDirectory(QString::fromStdString(folder.Path()));
      // The listing comes from the browser's reader as a posted event.
      QElapsedTimer waited;
      waited.start();
      // Sleeps until an event arrives instead of spinning while the reader works.
      while (browser.Waiting() && waited.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
      const bool moved = browser.FileList()->model()->rowCount() == static_cast<int>(MaxListRows);
      browser.FileList()->selectAll();
      browser.OnAddClicked();
      const bool painted = ProcessUntilPainted(counters, before);
      state.PauseTiming();
      if (!moved || !painted || errors.count != 0 || lists->tracks.RowCount() != MaxListRows) {
        state.SkipWithError(("the files were not appended and shown: " + errors.last).c_str());
        break;
      }
    }
    state.ResumeTiming();
  }
}
// Wall-clock time includes the waits for the reader, which the main thread's CPU time would miss.
BENCHMARK(BM_CargarTemasFullFolder)->Unit(benchmark::kMillisecond)->UseRealTime();

// "memory": the resident memory that full lists cost. Prints VmRSS with the
// two views shown and empty, after both state files are loaded and painted,
// and once the files of every row have been looked at (none of the paths is
// there, so every row is shown grey), with the cost of a row; and after
// malloc_trim, what of it the rows still use.
int MemoryRun() {
  Folder folder;
  std::ofstream(folder.Path() + "/" + ConfigFileName, std::ios::binary) << "1\r\n1\r\n1\r\n1\r\n1\r\n0\r\n";
  WriteList(folder.Path() + "/" + TrackListFileName, "Temas");
  WriteList(folder.Path() + "/" + AnnouncementListFileName, "Locuciones");
  TwoLists lists;
  QCoreApplication::processEvents();
  const long empty = ResidentKb();
  ScheduleSettings settings;
  std::vector<PaintCounter*> counters{lists.trackPaints.get(), lists.announcementPaints.get()};
  std::vector<int> before{counters[0]->paints, counters[1]->paints};
  LoadState(folder.Path(), settings, lists.tracks, lists.announcements);
  if (!ProcessUntilPainted(counters, before)) return 1;
  const long shown = ResidentKb();
  lists.trackModel.WaitForFileChecks(60000);
  lists.announcementModel.WaitForFileChecks(60000);
  for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
  const long checked = ResidentKb();
  // What of it is still in use, and what the C library only keeps.
  malloc_trim(0);
  const long trimmed = ResidentKb();
  const bool grey = lists.trackModel.RowFileMissing(MaxListRows - 1) &&
                    lists.announcementModel.RowFileMissing(MaxListRows - 1);
  const double rows = 2.0 * MaxListRows;
  std::printf(
      "empty %ld kB\nloaded and shown %ld kB (+%.0f B a row)\nfiles looked at %ld kB (+%.0f B a row)%s\n"
      "after malloc_trim %ld kB (+%.0f B a row)\n",
      empty, shown, (shown - empty) * 1024.0 / rows, checked, (checked - empty) * 1024.0 / rows,
      grey ? "" : " NOT ALL GREY", trimmed, (trimmed - empty) * 1024.0 / rows);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
  QApplication app(argc, argv);
  if (argc == 2 && std::string(argv[1]) == "memory") return MemoryRun();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
