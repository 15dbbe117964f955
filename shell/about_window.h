// The about window: shown at the end of its creation, above the others, and
// hidden by its timer seven seconds later. A banner with the maker's address
// appears while the pointer is near the top; a click on it opens the address.
#pragma once

#include <QWidget>

class QLabel;
class QTimer;
class UrlLauncher;

class AboutWindow : public QWidget {
  Q_OBJECT
 public:
  AboutWindow(UrlLauncher& launcher, QWidget* mainWindow);

  QLabel* Image1 = nullptr;
  QLabel* Image2 = nullptr;
  QTimer* Timer1 = nullptr;

  // Y in Image1's coordinates, the top row being 0.
  void Image1MouseMove(int y);
  void Image2Click();
  void Timer1Timer();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  UrlLauncher& launcher_;
};
