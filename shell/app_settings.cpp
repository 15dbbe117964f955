/*
 * Reads and writes each setting straight through its widget and keeps no copy, so a value set
 * while its widget is absent is lost.
 */
#include "shell/app_settings.h"

#include <QCheckBox>

#include "shell/spin_edit.h"

void AppSettings::AttachSpinEdits(SpinEdit* tracksBetweenBreaks, SpinEdit* announcementsPerBreak) {
  tracks_ = tracksBetweenBreaks;
  announcements_ = announcementsPerBreak;
}

void AppSettings::AttachRandomBox(QCheckBox* randomOrder) { random_ = randomOrder; }

std::int32_t AppSettings::TracksBetweenBreaks() const {
  // A QPointer turns null when its widget is destroyed, so this fallback also serves once the
  // settings window is gone.
  return tracks_ ? tracks_->Value() : SpinEdit::MinValue;
}

std::int32_t AppSettings::AnnouncementsPerBreak() const {
  return announcements_ ? announcements_->Value() : SpinEdit::MinValue;
}

bool AppSettings::RandomOrder() const { return random_ && random_->isChecked(); }

void AppSettings::SetTracksBetweenBreaks(std::int32_t value) {
  if (tracks_) tracks_->SetValue(value);
}

void AppSettings::SetAnnouncementsPerBreak(std::int32_t value) {
  if (announcements_) announcements_->SetValue(value);
}

void AppSettings::SetRandomOrder(bool on) {
  if (random_) random_->setChecked(on);
}
