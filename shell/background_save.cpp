/*
 * Saves the lists and settings on a detached thread while the caller waits in a local event loop,
 * which keeps handling events, for at most `bound`. Both sides share one SaveJob, whose `done`
 * flag hands the outcome back. If no thread can be started, the save runs in the caller, without
 * that limit.
 */
#include "shell/background_save.h"

#include <QEventLoop>
#include <QTimer>
#include <atomic>
#include <memory>
#include <optional>
#include <thread>

#include "text/core/windows1252.h"

namespace {

// Holds its own members, not references to the arguments: after a timeout the thread may still be
// saving when the caller has returned.
struct SaveJob {
  std::string directory;
  ScheduleSettings settings;
  PlayList tracks;
  PlayList announcements;
  LoadReport loaded;
  std::optional<LevelSettings> levels;
  std::atomic<bool> done{false};
  SaveOutcome outcome;  // written by the saving thread before `done`

  SaveJob(std::string dir, const ScheduleSettings& s, const PlayList& t, const PlayList& a, LoadReport l)
      : directory(std::move(dir)),
        settings(s),
        tracks(t.Rows()),
        announcements(a.Rows()),
        loaded(std::move(l)) {}

  void Save() const {
    SaveState(directory, settings, tracks, announcements, loaded);
    // Empty when the caller passed null; the level settings are then not written.
    if (levels) SaveLevelSettings(directory, *levels);
  }
};

}  // namespace

std::string SaveNoAnswerText(const std::string& directory) {
  return "La carpeta \"" + PathToUtf8(directory) +
         "\" no responde: no se han podido guardar las listas ni la configuraci\xC3\xB3n";
}

SaveOutcome SaveInTheBackground(const std::string& directory, const ScheduleSettings& settings,
                                const PlayList& tracks, const PlayList& announcements,
                                const LoadReport& loaded, std::chrono::milliseconds bound,
                                const LevelSettings* levels) {
  auto job = std::make_shared<SaveJob>(directory, settings, tracks, announcements, loaded);
  if (levels) job->levels = *levels;
  QEventLoop loop;
  QTimer poll;
  poll.setInterval(5);
  // The thread only sets the flag and is polled for it; it must not touch the loop, which is gone
  // once the wait is over.
  QObject::connect(&poll, &QTimer::timeout, &loop, [&loop, job] {
    if (job->done) loop.quit();
  });
  try {
    std::thread([job] {
      try {
        job->Save();
      } catch (const std::exception& e) {
        job->outcome.kind = SaveOutcome::Kind::Failed;
        job->outcome.text = e.what();
      }
      job->done = true;
    }).detach();
  } catch (const std::exception&) {
    // No thread to be had: the save is made here.
    try {
      job->Save();
      return {};
    } catch (const std::exception& failure) {
      return {SaveOutcome::Kind::Failed, failure.what()};
    }
  }
  QTimer::singleShot(bound, &loop, &QEventLoop::quit);
  poll.start();
  if (!job->done) loop.exec();
  // The outcome is read only once `done` is seen; before that the thread may still be writing it.
  if (!job->done) return {SaveOutcome::Kind::NoAnswer, SaveNoAnswerText(directory)};
  return job->outcome;
}
