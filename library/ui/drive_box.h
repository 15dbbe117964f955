// The browsers' drive box. A screen reader reads it by its name ("Unidad"),
// with the drive chosen as its value and the drives as its list: Qt's own
// reading of a combo box on Linux names it by its current text ("/").
#pragma once

#include <QComboBox>

class DriveBox : public QComboBox {
  Q_OBJECT
 public:
  explicit DriveBox(QWidget* parent = nullptr);
};
