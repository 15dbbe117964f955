#include "shell/process/background_save.h"

#include <QEventLoop>
#include <QTimer>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <optional>
#include <thread>

#include "library/core/opening_hours_file.h"
#include "library/core/schedule_file.h"
#include "text/core/windows1252.h"

namespace {

class SaveJob : public SaveInFlight {
 public:
  SaveJob(std::string dir, const ScheduleSettings& s, const PlayList& t, const PlayList& a, LoadReport l,
          std::shared_ptr<const SaveInFlight> after)
      : directory_(std::move(dir)),
        settings_(s),
        tracks_(t.Rows()),
        announcements_(a.Rows()),
        loaded_(std::move(l)),
        after_(std::move(after)) {}

  void SetLevels(const LevelSettings& levels) { levels_ = levels; }
  void SetSchedules(const SpotSchedules& schedules) {
    schedules_.emplace().Assign(schedules.Entries(), schedules.KeptLines());
  }
  // Only programacion.csv: the lists and the settings are left as they are.
  void SchedulesOnly() { stateFiles_ = false; }
  void SetHours(const OpeningHours& hours) { hours_ = hours; }
  void SetChain(const ChainSettings& chain) { chain_ = chain; }

  bool Ended() const override { return done_; }
  SaveOutcome Outcome() const override { return outcome_; }

  // Waits for the save before, then saves; on the saving thread.
  void Run() {
    if (const auto* before = dynamic_cast<const SaveJob*>(after_.get())) before->WaitEnded();
    after_.reset();
    try {
      if (stateFiles_) SaveState(directory_, settings_, tracks_, announcements_, loaded_);
      if (levels_) SaveLevelSettings(directory_, *levels_);
      if (schedules_) SaveScheduleFile(directory_, *schedules_);
      if (hours_) SaveOpeningHours(directory_, *hours_);
      if (chain_) SaveChainSettings(directory_, *chain_);
    } catch (const std::exception& e) {
      outcome_.kind = SaveOutcome::Kind::Failed;
      outcome_.text = e.what();
    }
    std::lock_guard lock(mutex_);
    done_ = true;
    ended_.notify_all();
  }

 private:
  void WaitEnded() const {
    std::unique_lock lock(mutex_);
    ended_.wait(lock, [this] { return done_.load(); });
  }

  std::string directory_;
  ScheduleSettings settings_;
  PlayList tracks_;
  PlayList announcements_;
  LoadReport loaded_;
  std::optional<LevelSettings> levels_;
  std::optional<SpotSchedules> schedules_;
  bool stateFiles_ = true;
  std::optional<OpeningHours> hours_;
  std::optional<ChainSettings> chain_;
  std::shared_ptr<const SaveInFlight> after_;
  mutable std::mutex mutex_;
  mutable std::condition_variable ended_;
  std::atomic<bool> done_{false};
  SaveOutcome outcome_;  // written by the saving thread before `done_`
};

}  // namespace

std::string SaveNoAnswerText(const std::string& directory) {
  return "La carpeta \"" + PathToUtf8(directory) +
         "\" no responde: todav\xC3\xAD"
         "a no se han podido guardar las listas ni la configuraci\xC3\xB3n";
}

SaveOutcome SaveInTheBackground(const std::string& directory, const ScheduleSettings& settings,
                                const PlayList& tracks, const PlayList& announcements,
                                const LoadReport& loaded, std::chrono::milliseconds bound,
                                const LevelSettings* levels, std::shared_ptr<const SaveInFlight> after,
                                const SpotSchedules* schedules, const OpeningHours* hours,
                                const ChainSettings* chain) {
  if (after && after->Ended()) after.reset();
  auto job = std::make_shared<SaveJob>(directory, settings, tracks, announcements, loaded, after);
  if (levels) job->SetLevels(*levels);
  if (schedules) job->SetSchedules(*schedules);
  if (hours) job->SetHours(*hours);
  if (chain) job->SetChain(*chain);
  try {
    // Not a BoundedCall: the window waits for it in an event loop within `bound`, and it follows the save in
    // flight.
    std::thread([job] { job->Run(); }).detach();
  } catch (const std::exception&) {
    // No thread to be had: the save is made here, unless the one before is
    // still in flight (this thread never waits on the folder).
    if (after) return {SaveOutcome::Kind::NoAnswer, SaveNoAnswerText(directory), after};
    job->Run();
    return job->Outcome();
  }
  QEventLoop loop;
  QTimer poll;
  poll.setInterval(5);
  QObject::connect(&poll, &QTimer::timeout, &loop, [&loop, job] {
    if (job->Ended()) loop.quit();
  });
  QTimer::singleShot(bound, &loop, &QEventLoop::quit);
  poll.start();
  if (!job->Ended()) loop.exec();
  if (!job->Ended()) return {SaveOutcome::Kind::NoAnswer, SaveNoAnswerText(directory), job};
  return job->Outcome();
}

std::shared_ptr<const SaveInFlight> SaveSchedulesInTheBackground(const std::string& directory,
                                                                 const SpotSchedules& schedules,
                                                                 std::shared_ptr<const SaveInFlight> after) {
  if (after && after->Ended()) after.reset();
  auto job =
      std::make_shared<SaveJob>(directory, ScheduleSettings{}, PlayList{}, PlayList{}, LoadReport{}, after);
  job->SchedulesOnly();
  job->SetSchedules(schedules);
  try {
    // Not a BoundedCall: nothing waits for it; the next save follows it.
    std::thread([job] {
      job->Run();
      // Nobody waits for this one: a failure is said where a session's
      // errors go, and the close's save tries again and says it.
      const SaveOutcome outcome = job->Outcome();
      if (outcome.kind == SaveOutcome::Kind::Failed)
        std::fprintf(stderr, "tandemia: %s\n", outcome.text.c_str());
    }).detach();
  } catch (const std::exception&) {
    // No thread to be had: the close's save writes it.
    return after;
  }
  return job;
}
