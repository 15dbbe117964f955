// The settings window: after how many tracks a break comes (N) and how many
// announcements it plays (M). Its two fields are bound to the
// player's break settings: each writes what it reads into them whenever its
// text changes, so a typed number is read as typed until the focus leaves the
// field. The scheduler and the state files use the settings, not the fields.
// On a second page, "Volumen", the levelling: a check box that turns it on and
// off and the announcements' lift in dB (0 to 12), bound to the levelling
// settings alike. On a third page, "Horario", the shop's opening hours
// (OpeningHoursPage). A fourth, "Cadena" (shell/windows/chain_page.h), holds the central
// folder and the shop's name, taken when the window closes or at Enter in a
// field: settings that may not be kept are refused in the error box, and the
// window stays open on that page.
#pragma once

#include <QWidget>

#include "library/core/chain_settings.h"
#include "library/core/level_settings_file.h"
#include "lists/core/opening_hours.h"
#include "lists/core/schedule_settings.h"
#include "shell/windows/spin_edit.h"

class OpeningHoursPage;
class ChainPage;
class ErrorReporter;
class QCheckBox;
class QLabel;
class QSpinBox;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;

class SettingsWindow : public QWidget {
  Q_OBJECT
 public:
  // Without `levels` or `hours`, their controls write settings of the
  // window's own.
  SettingsWindow(ScheduleSettings& settings, QWidget* mainWindow, LevelSettings* levels = nullptr,
                 OpeningHours* hours = nullptr);

  QTabWidget* Tabs() const { return tabs_; }
  QWidget* MainPage() const { return mainPage_; }
  QWidget* VolumePage() const { return volumePage_; }
  QLabel* EveryLabel() const { return everyLabel_; }
  SpinEdit* TracksField() const { return tracksField_; }
  QLabel* TracksLabel() const { return tracksLabel_; }
  QLabel* PlayedLabel() const { return playedLabel_; }
  SpinEdit* AnnouncementsField() const { return announcementsField_; }
  QLabel* AnnouncementsLabel() const { return announcementsLabel_; }
  QPlainTextEdit* HelpText() const { return helpText_; }
  QPushButton* CloseButton() const { return closeButton_; }
  QCheckBox* LevelBox() const { return levelBox_; }
  QLabel* LiftLabel() const { return liftLabel_; }
  QSpinBox* LiftField() const { return liftField_; }
  OpeningHoursPage* HoursPage() const { return hoursPage_; }
  ChainPage* ChainTab() const { return chainPage_; }

  // The chain settings the "Cadena" page writes, and where it says why it
  // refuses what was typed; until then settings of the window's own, and no
  // refusal is said.
  void BindChain(ChainSettings& chain, ErrorReporter& errors);
  // Takes what the "Cadena" page holds into the chain settings; false, with
  // the refusal said, when they may not be kept (the settings stay).
  bool TakeChainPage();

 signals:
  // The levelling check box was turned on or off.
  void LevellingToggled(bool on);
  // The user changed the opening hours.
  void OpeningHoursChanged();
  // The chain settings have taken another central folder or shop name.
  void ChainSettingsChanged();

 public slots:
  void OnCloseClicked();
  // The fields take N and M from the settings as the program sets a field,
  // within 1..999, and the settings then hold what the fields read: run
  // after the load has written them.
  void ShowSettings();
  // The "Horario" page takes the opening hours: run after they are read.
  void ShowOpeningHours();

 protected:
  // Ctrl+PageDown and Ctrl+PageUp turn the pages from every control.
  bool eventFilter(QObject* watched, QEvent* event) override;
  // The title bar's close takes the "Cadena" page as "Cerrar" does.
  void closeEvent(QCloseEvent* event) override;

 private:
  QTabWidget* tabs_ = nullptr;
  QWidget* mainPage_ = nullptr;             // "Principal"
  QLabel* everyLabel_ = nullptr;            // "Hacer un corte publicitario cada "
  SpinEdit* tracksField_ = nullptr;         // N
  QLabel* tracksLabel_ = nullptr;           // "temas."
  QLabel* playedLabel_ = nullptr;           // "Serán reproducidas"
  SpinEdit* announcementsField_ = nullptr;  // M
  QLabel* announcementsLabel_ = nullptr;    // "locuciones."
  QPlainTextEdit* helpText_ = nullptr;      // what the fields are for
  QPushButton* closeButton_ = nullptr;      // "Cerrar"
  QWidget* volumePage_ = nullptr;           // "Volumen"
  QCheckBox* levelBox_ = nullptr;           // "Igualar el volumen de temas y locuciones"
  QLabel* liftLabel_ = nullptr;             // "Locuciones por encima de la música:"
  QSpinBox* liftField_ = nullptr;           // the lift, 0 to 12 dB
  OpeningHoursPage* hoursPage_ = nullptr;   // "Horario"
  ChainPage* chainPage_ = nullptr;          // "Cadena"
  ScheduleSettings& settings_;
  LevelSettings ownLevels_;
  LevelSettings& levels_;
  OpeningHours ownHours_;
  ChainSettings ownChain_;
  ChainSettings* chain_ = &ownChain_;
  ErrorReporter* errors_ = nullptr;
};
