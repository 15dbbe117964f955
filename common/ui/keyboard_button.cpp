#include "common/ui/keyboard_button.h"

#include <QAbstractButton>
#include <QEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <utility>

namespace {

bool IsEnter(const QKeyEvent* key) {
  return (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
         (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

// Draws the mark after the widget's own paint, answers Enter (and, for a
// widget that is not a button, Space) with `press`, and remembers how the
// focus came.
class KeyboardMark : public QObject {
 public:
  KeyboardMark(QWidget* widget, std::function<void()> press, bool space)
      : QObject(widget),
        widget_(widget),
        press_(std::move(press)),
        space_(space) {
    widget->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched != widget_) return false;
    switch (event->type()) {
      case QEvent::FocusIn:
        byPointer_ = static_cast<QFocusEvent*>(event)->reason() == Qt::MouseFocusReason;
        break;
      case QEvent::KeyPress: {
        auto* key = static_cast<QKeyEvent*>(event);
        const bool space = space_ && key->key() == Qt::Key_Space && key->modifiers() == Qt::NoModifier;
        if ((IsEnter(key) || space) && !key->isAutoRepeat() && widget_->isEnabled()) {
          press_();
          return true;
        }
        break;
      }
      case QEvent::Paint:
        if (widget_->hasFocus() && !byPointer_) {
          // The widget paints itself first; the mark goes over its picture.
          static_cast<QObject*>(widget_)->event(event);
          Draw();
          return true;
        }
        break;
      default: break;
    }
    return false;
  }

 private:
  void Draw() {
    QPainter painter(widget_);
    const QRect mark = widget_->rect().adjusted(2, 2, -3, -3);
    // Black under white dots: seen on the red window, the lists' grey and
    // the pictures alike.
    painter.setPen(QPen(Qt::black, 1, Qt::SolidLine));
    painter.drawRect(mark);
    painter.setPen(QPen(Qt::white, 1, Qt::DotLine));
    painter.drawRect(mark);
  }

  QWidget* widget_;
  std::function<void()> press_;
  bool space_;
  bool byPointer_ = false;
};

class EscapePress : public QObject {
 public:
  EscapePress(QWidget* window, QAbstractButton* closeButton) : QObject(window), closeButton_(closeButton) {
    window->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() != QEvent::KeyPress) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() != Qt::Key_Escape || key->modifiers() != Qt::NoModifier || !closeButton_) return false;
    if (!closeButton_->isEnabled()) return false;
    closeButton_->setFocus(Qt::OtherFocusReason);
    closeButton_->click();
    return true;
  }

 private:
  QPointer<QAbstractButton> closeButton_;
};

}  // namespace

void MakeKeyboardButton(QAbstractButton* button) {
  // A push button keeps its click focus; the flat and picture buttons take
  // the focus from the keyboard alone.
  if (!qobject_cast<QPushButton*>(button)) button->setFocusPolicy(Qt::TabFocus);
  QPointer<QAbstractButton> pressed(button);
  new KeyboardMark(
      button,
      [pressed] {
        if (pressed) pressed->click();
      },
      false);
}

void MakeKeyboardLink(QWidget* widget, std::function<void()> press) {
  widget->setFocusPolicy(Qt::TabFocus);
  new KeyboardMark(widget, std::move(press), true);
}

void PressOnEscape(QWidget* window, QAbstractButton* closeButton) { new EscapePress(window, closeButton); }

void PressOnShortcut(QAbstractButton* button, const QKeySequence& keys, Qt::ShortcutContext context) {
  auto* shortcut = new QShortcut(keys, button);
  shortcut->setContext(context);
  QObject::connect(shortcut, &QShortcut::activated, button, [button] {
    if (button->isEnabled()) button->click();
  });
}
