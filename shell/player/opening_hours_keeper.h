// Follows the shop's opening hours for the main window: reads horario.ini at
// start-up on a thread of its own (the GUI thread never waits on the start
// folder), then checks at every minute of the wall clock, and whenever the
// hours change, whether the shop has closed or opened (OpeningHoursWatch),
// and stops or starts the programme as it asks. Its timer is a single shot
// to the next minute: never more than one wake a minute, and none while the
// hours are not followed.
#pragma once

#include <QObject>
#include <chrono>
#include <functional>

#include "library/core/opening_hours_file.h"
#include "playback/core/opening_hours_watch.h"

class Player;
class QTimer;

class OpeningHoursKeeper : public QObject {
  Q_OBJECT
 public:
  // What the programme offers the hours.
  struct Programme {
    std::function<bool()> playing;  // whether it plays
    std::function<void()> play;     // REPRODUCIR by itself, as an unattended start presses it
    std::function<void()> stop;     // stops as PARAR does, the end line saying "fuera de horario"
  };
  OpeningHoursKeeper(Player& player, Programme programme, QObject* parent);

  // Reads horario.ini into the player's Hours; once read, the saves write it
  // (unless it could not be read whole: that is said once on stderr, and the
  // file is left as it is until the hours are changed) and the hours are
  // followed.
  void Load();
  // The unattended start's press, made once the hours are known, or after
  // LoadBound at most (a start folder that does not answer plays as without
  // hours): at once when the shop is open or the hours are not followed,
  // else at the next opening. PARAR meanwhile takes its place.
  void PressWhenKnown();
  static constexpr std::chrono::milliseconds LoadBound{3000};
  // The hours were changed on the settings page: the saves write them from
  // now on, and they are checked at once.
  void HoursChanged();
  // PARAR was pressed: nothing starts by itself at the next opening.
  void StoppedByUser();
  // Whether horario.ini has been read.
  bool Known() const { return known_; }
  QTimer* CheckTimer() const { return timer_; }

 signals:
  // The hours have been read into the player's Hours.
  void HoursLoaded();

 private:
  void Apply(const OpeningHoursRead& read);
  void CheckNow();
  void PressOwedAtStart();

  Player& player_;
  Programme programme_;
  OpeningHoursWatch watch_;
  QTimer* timer_ = nullptr;
  bool known_ = false;
  bool pressPending_ = false;  // the unattended start's press waits for the hours
};
