// The settings window: after how many tracks a break comes (SpinEdit3) and how
// many announcements it plays (SpinEdit4). It only holds the two numbers; the
// scheduler and the state files read and set them.
#pragma once

#include <QWidget>
#include <cstdint>

#include "shell/spin_edit.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;

class TForm3 : public QWidget {
  Q_OBJECT
 public:
  TForm3(std::uint8_t& FormsReady, QWidget* mainWindow);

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

 private:
  void FormCreate(std::uint8_t& FormsReady);
};
