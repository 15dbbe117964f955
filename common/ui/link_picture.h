// A picture that acts as a link: a screen reader is told it is a link, with
// the name given to it, not a picture. What a click or a key does is its
// window's to say (MakeKeyboardLink, common/ui/keyboard_button.h).
#pragma once

#include <QLabel>

class LinkPicture : public QLabel {
  Q_OBJECT
 public:
  LinkPicture(const QString& name, QWidget* parent);
};
