// The settings window: after how many tracks a break comes (SpinEdit3) and how
// many announcements it plays (SpinEdit4). Its two fields are bound to the
// player's break settings: each writes what it reads into them whenever its
// text changes, so a typed number is read as typed until the focus leaves the
// field. The scheduler and the state files use the settings, not the fields.
#pragma once

#include <QWidget>

#include "playback/core/schedule_settings.h"
#include "shell/spin_edit.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;

class SettingsWindow : public QWidget {
  Q_OBJECT
 public:
  SettingsWindow(ScheduleSettings& settings, QWidget* mainWindow);

  QTabWidget* PageControl1 = nullptr;
  QWidget* TabSheet2 = nullptr;
  QLabel* Label4 = nullptr;
  SpinEdit* SpinEdit3 = nullptr;
  QLabel* Label5 = nullptr;
  QLabel* Label6 = nullptr;
  SpinEdit* SpinEdit4 = nullptr;
  QLabel* Label7 = nullptr;
  QPlainTextEdit* Memo2 = nullptr;
  QPushButton* Button1 = nullptr;

 public slots:
  void Button1Click();
  // The fields take N and M from the settings as the program sets a field,
  // within 1..999, and the settings then hold what the fields read: run
  // after the load has written them.
  void ShowSettings();

 private:
  ScheduleSettings& settings_;
};
