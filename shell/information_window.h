// The information window: the reference of this copy, the vendor's telephone
// number and two pictures that open the vendor's opening-hours and ordering
// pages. It is made hidden and shown by the main window.
#pragma once

#include <QWidget>

class QFrame;
class QLabel;
class QPushButton;
class UrlLauncher;

class InformationWindow : public QWidget {
  Q_OBJECT
 public:
  InformationWindow(UrlLauncher& launcher, QWidget* mainWindow);

  QFrame* Bevel1 = nullptr;
  QLabel* Label1 = nullptr;
  QLabel* Label4 = nullptr;
  QLabel* Label2 = nullptr;
  QLabel* Label3 = nullptr;
  QLabel* Label5 = nullptr;
  QLabel* Label6 = nullptr;
  QLabel* Image1 = nullptr;
  QLabel* Image2 = nullptr;
  QPushButton* Button1 = nullptr;

  void Image1Click();
  void Image2Click();

 public slots:
  void Button1Click();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void FormCreate();

  UrlLauncher& launcher_;
};
