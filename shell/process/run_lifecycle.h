// Where one run of the player is in its life, from the windows' making to the
// close. It only moves forward, and it decides two things: when the one-time
// load of the state files runs, and whether a save may write them (never
// before that load, whose files the lists and settings would replace).
#pragma once

#include <cstdint>

class RunLifecycle {
 public:
  enum class Stage : std::uint8_t {
    // The windows are being made: nothing is loaded, and nothing is saved.
    Starting,
    // The main window, the track browser and the settings window exist: the
    // one-time load runs at the strip's next tick.
    LoadDue,
    // The load has run (or failed): the saves write, and the timers may
    // sleep while stopped.
    Running,
    // A close was accepted, or a shutdown came, after the load: the window
    // goes without another question; a save still writes.
    Closing,
    // A close or a shutdown came before the load: nothing is loaded or saved
    // any more.
    ClosingUnloaded,
  };

  Stage Now() const { return stage_; }

  // The windows the load needs have been made.
  void WindowsMade() {
    if (stage_ == Stage::Starting) stage_ = Stage::LoadDue;
  }
  // True once, at the first call once the load is due: the caller runs it.
  bool TakeLoad() {
    if (stage_ != Stage::LoadDue) return false;
    stage_ = Stage::Running;
    return true;
  }
  void BeginClosing() {
    if (stage_ == Stage::Running)
      stage_ = Stage::Closing;
    else if (stage_ != Stage::Closing)
      stage_ = Stage::ClosingUnloaded;
  }

  // The load has run: the saves may write the state files.
  bool Loaded() const { return stage_ == Stage::Running || stage_ == Stage::Closing; }
  bool Closing() const { return stage_ == Stage::Closing || stage_ == Stage::ClosingUnloaded; }

 private:
  Stage stage_ = Stage::Starting;
};
