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
  // Its size: the widest of the program's windows.
  static constexpr int Width = 529;
  static constexpr int Height = 257;

  InformationWindow(UrlLauncher& launcher, QWidget* mainWindow);

  QFrame* Frame() const { return frame_; }
  QLabel* ReferenceLabel() const { return referenceLabel_; }
  QLabel* RefLabel() const { return refLabel_; }
  QLabel* TitleLabel() const { return titleLabel_; }
  QLabel* PhoneLabel() const { return phoneLabel_; }
  QLabel* HoursLabel() const { return hoursLabel_; }
  QLabel* OrdersLabel() const { return ordersLabel_; }
  QLabel* HoursPicture() const { return hoursPicture_; }
  QLabel* OrdersPicture() const { return ordersPicture_; }
  QPushButton* CloseButton() const { return closeButton_; }

  void OnHoursClicked();
  void OnOrdersClicked();

 public slots:
  void OnCloseClicked();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void ShowReference();

  QFrame* frame_ = nullptr;
  QLabel* referenceLabel_ = nullptr;  // the reference text of this copy
  QLabel* refLabel_ = nullptr;        // "Ref: "
  QLabel* titleLabel_ = nullptr;      // "Información Tandemia"
  QLabel* phoneLabel_ = nullptr;      // the vendor's telephone number
  QLabel* hoursLabel_ = nullptr;      // "Ver Horarios"
  QLabel* ordersLabel_ = nullptr;     // "Pedidos Por Internet"
  QLabel* hoursPicture_ = nullptr;    // opens the opening-hours page
  QLabel* ordersPicture_ = nullptr;   // opens the ordering page
  QPushButton* closeButton_ = nullptr;

  UrlLauncher& launcher_;
};
