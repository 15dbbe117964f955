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

  QLabel* AboutPicture() const { return aboutPicture_; }
  QLabel* Banner() const { return banner_; }
  QTimer* HideTimer() const { return hideTimer_; }

  // y in the picture's coordinates, the top row being 0.
  void OnPictureMoved(int y);
  void OnBannerClicked();
  void OnHideTick();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QLabel* aboutPicture_ = nullptr;
  QLabel* banner_ = nullptr;  // over the picture's top, while the pointer is near it
  QTimer* hideTimer_ = nullptr;
  UrlLauncher& launcher_;
};
