// The break settings and the random flag as the program holds them: N and M in
// the settings window's two spin edits, the random flag in the main window's
// check box. They are read at the moment the scheduler asks, so a change made
// while playing takes effect at the next start.
#pragma once

#include <QPointer>

#include "playback/core/schedule_settings.h"

class QCheckBox;
class SpinEdit;

class AppSettings : public EditableSettings {
 public:
  // The settings window is made after the main window: until its spin edits
  // are attached, N and M read as 1, the fields' first value, and setting them
  // does nothing.
  void AttachSpinEdits(SpinEdit* tracksBetweenBreaks, SpinEdit* announcementsPerBreak);
  void AttachRandomBox(QCheckBox* randomOrder);

  std::int32_t TracksBetweenBreaks() const override;
  std::int32_t AnnouncementsPerBreak() const override;
  bool RandomOrder() const override;

  // Clamp to 1..999, as the spin edits do when the program sets them.
  void SetTracksBetweenBreaks(std::int32_t value) override;
  void SetAnnouncementsPerBreak(std::int32_t value) override;
  void SetRandomOrder(bool on) override;

 private:
  QPointer<SpinEdit> tracks_;
  QPointer<SpinEdit> announcements_;
  QPointer<QCheckBox> random_;
};
