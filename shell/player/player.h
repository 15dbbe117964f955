// The application object: everything one run of the player holds, from
// start-up to exit. The program's entry makes it before the windows and keeps
// it until they are gone; the windows and the scheduler take its parts by
// reference. A test makes as many as it likes, each with its own media engine.
#pragma once

#include <cstdint>
#include <memory>
#include <random>
#include <string>

#include "levelling/core/leveller.h"
#include "library/core/chain_settings.h"
#include "library/core/level_settings_file.h"
#include "library/core/state_files.h"
#include "lists/core/opening_hours.h"
#include "lists/core/play_list.h"
#include "lists/core/schedule_settings.h"
#include "lists/core/spot_schedules.h"
#include "playback/core/media_engine.h"
#include "playback/core/play_log.h"
#include "shell/player/schedule_store.h"
#include "shell/process/run_lifecycle.h"

class Player {
 public:
  explicit Player(std::unique_ptr<MediaEngine> engine);
  // The levelling goes first: it may ask the engine's count of stuck threads.
  ~Player() { Levelling.reset(); }

  MediaEngine& Engine() { return *engine_; }

  // A uniform whole number from 0 to n - 1, from the generator the main window
  // seeds at its creation.
  std::uint32_t Random(std::uint32_t n);

  PlayList Tracks;         // the main window's track list
  PlayList Announcements;  // its announcement list
  // N, M and the random flag, and whether the load found config.ini. The
  // settings window's fields and the main window's check box write them as
  // they change; the load and the saves write and read them; the scheduler
  // reads them.
  ScheduleSettings Settings;
  // From the windows' making to the close: when the one-time load runs, and
  // whether the saves may write.
  RunLifecycle Lifecycle;
  // The current directory when the main window was made, as the file system's
  // bytes; the state files live here. Empty when it could not be read.
  std::string StartDirectory;
  std::mt19937 Generator;
  // The proof-of-play log, in StartDirectory.
  PlayLog Log;
  // What the one-time load found that every save must respect: the rows of a
  // list file beyond what its list takes, and the files that could not be
  // read.
  LoadReport Loaded;
  // Whether tracks and announcements are brought to one loudness, and the
  // announcements' lift: volumen.ini, loaded and saved with the state files,
  // written by the settings window, read at every start.
  LevelSettings Levels;
  // The announcements' schedules by path: the programme reads them, the
  // scheduling window writes them (each change is saved at once), and
  // SchedulesFile reads and writes programacion.csv.
  SpotSchedules Schedules;
  ScheduleStore SchedulesFile{Schedules};
  // The shop's opening hours: horario.ini, read at start-up on a thread of
  // its own (OpeningHoursKeeper), saved with the state files, written by the
  // settings window. Until it has been read, and after a load that could not
  // read it whole, the saves leave the file as it is (HoursFileLeft); a
  // change of the hours on the settings page ends that.
  OpeningHours Hours;
  bool HoursFileLeft = true;
  // The central folder the shop follows and its name in the chain:
  // cadena.ini, loaded and saved with the state files, written by the
  // settings window.
  ChainSettings Chain;
  // What measures the lists' files and gives each start its gain; none (every
  // file plays as it is) unless the program's entry makes it. Made after the
  // lists and gone before them.
  std::unique_ptr<Leveller> Levelling;

 private:
  std::unique_ptr<MediaEngine> engine_;
};
