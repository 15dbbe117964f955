#include "shell/windows/spin_edit.h"

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QAccessibleWidget>
#include <QApplication>
#include <QFocusEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QToolButton>
#include <algorithm>
#include <limits>

#include "common/ui/accessible_factory.h"

namespace {

constexpr int ArrowWidth = 15;

std::int32_t Clamp(std::int64_t value) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, SpinEdit::MinValue, SpinEdit::MaxValue));
}

// The ASCII digits, the signs and the decimal separator (the Spanish "," and
// also ".") may be typed; they need not make a number yet. Digits of other
// scripts are refused: the value reads only ASCII digits.
bool MayBeTyped(QChar c) {
  const char16_t u = c.unicode();
  return (u >= u'0' && u <= u'9') || u == u'+' || u == u'-' || u == u',' || u == u'.';
}

bool AllMayBeTyped(const QString& text) { return std::all_of(text.begin(), text.end(), MayBeTyped); }

// A screen reader reads the field as a spin button with its value (the
// number it reads, 1..999 as it steps), its name and its two arrows, not as
// a plain text; a value set through it is set as the program sets one.
class SpinEditAccessible : public QAccessibleWidget, public QAccessibleValueInterface {
 public:
  explicit SpinEditAccessible(SpinEdit* edit) : QAccessibleWidget(edit, QAccessible::SpinBox) {}

  void* interface_cast(QAccessible::InterfaceType type) override {
    if (type == QAccessible::ValueInterface) return static_cast<QAccessibleValueInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
  }
  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Value) return Edit()->text();
    return QAccessibleWidget::text(t);
  }
  QAccessible::State state() const override {
    QAccessible::State st = QAccessibleWidget::state();
    st.editable = true;
    return st;
  }
  QVariant currentValue() const override { return Edit()->Value(); }
  void setCurrentValue(const QVariant& value) override { Edit()->SetValue(value.toInt()); }
  QVariant maximumValue() const override { return SpinEdit::MaxValue; }
  QVariant minimumValue() const override { return SpinEdit::MinValue; }
  QVariant minimumStepSize() const override { return 1; }

 private:
  SpinEdit* Edit() const { return static_cast<SpinEdit*>(widget()); }
};

}  // namespace

SpinEdit::SpinEdit(QWidget* parent) : QLineEdit(parent), beeper_([] { QApplication::beep(); }) {
  ReadThrough<SpinEdit, SpinEditAccessible>();
  setText(QStringLiteral("1"));
  setTextMargins(0, 0, ArrowWidth, 0);

  UpButton = new QToolButton(this);
  UpButton->setArrowType(Qt::UpArrow);
  DownButton = new QToolButton(this);
  DownButton->setArrowType(Qt::DownArrow);
  // The keyboard steps with the arrow keys; a screen reader names the arrows.
  UpButton->setAccessibleName(QStringLiteral("Aumentar"));
  DownButton->setAccessibleName(QStringLiteral("Disminuir"));
  for (QToolButton* button : {UpButton, DownButton}) {
    // The arrows never take the focus, so stepping does not clamp a typed
    // value of the other field or end the typing in this one.
    button->setFocusPolicy(Qt::NoFocus);
    button->setAutoRepeat(true);
    button->setCursor(Qt::ArrowCursor);
  }
  connect(UpButton, &QToolButton::clicked, this, [this] { StepBy(1); });
  // A screen reader hears the value change, typed or stepped.
  connect(this, &QLineEdit::textChanged, this, [this] {
    if (!QAccessible::isActive()) return;
    QAccessibleValueChangeEvent changed(this, Value());
    QAccessible::updateAccessibility(&changed);
  });
  connect(DownButton, &QToolButton::clicked, this, [this] { StepBy(-1); });
}

std::int32_t SpinEdit::Value() const {
  const QString t = text();
  int i = 0;
  bool negative = false;
  if (i < t.size() && (t[i] == QLatin1Char('+') || t[i] == QLatin1Char('-'))) {
    negative = t[i] == QLatin1Char('-');
    ++i;
  }
  if (i == t.size()) return MinValue;
  std::int64_t magnitude = 0;
  for (; i < t.size(); ++i) {
    const char16_t c = t[i].unicode();
    if (c < u'0' || c > u'9') return MinValue;
    magnitude = magnitude * 10 + (c - u'0');
    if (magnitude > std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1) return MinValue;
  }
  const std::int64_t value = negative ? -magnitude : magnitude;
  if (value > std::numeric_limits<std::int32_t>::max()) return MinValue;
  return static_cast<std::int32_t>(value);
}

void SpinEdit::SetValue(std::int32_t value) { setText(QString::number(Clamp(value))); }

void SpinEdit::StepBy(std::int32_t delta) {
  // The value as read (a typed 0 reads as 0) is stepped, then bounded.
  SetValue(Clamp(std::int64_t{Value()} + delta));
}

void SpinEdit::Refuse() {
  if (beeper_) beeper_();
}

void SpinEdit::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Up:
      StepBy(1);
      event->accept();
      return;
    case Qt::Key_Down:
      StepBy(-1);
      event->accept();
      return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      Refuse();
      event->accept();
      return;
    default: break;
  }
  // Printable text is checked; control characters (Backspace, Delete),
  // shortcuts held with Ctrl (select all, the clipboard) and keys without text
  // (arrows, Home, End) edit as usual.
  const QString typed = event->text();
  const bool shortcut = event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier);
  const bool printable =
      !typed.isEmpty() && std::all_of(typed.begin(), typed.end(), [](QChar c) { return c.isPrint(); });
  if (printable && !shortcut && !AllMayBeTyped(typed)) {
    Refuse();
    event->accept();
    return;
  }
  QLineEdit::keyPressEvent(event);
}

void SpinEdit::inputMethodEvent(QInputMethodEvent* event) {
  // A composed text is checked like a typed one when it is committed.
  if (!AllMayBeTyped(event->commitString())) {
    Refuse();
    event->accept();
    return;
  }
  QLineEdit::inputMethodEvent(event);
}

void SpinEdit::focusOutEvent(QFocusEvent* event) {
  // The focus widget has already changed when this arrives. Only a move to
  // another control of this window imposes the bounds: switching to another
  // window, or hiding this one by its close box, leaves the typed text alone.
  QWidget* next = QApplication::focusWidget();
  if (next && next != this && next->window() == window()) SetValue(Value());
  QLineEdit::focusOutEvent(event);
}

void SpinEdit::resizeEvent(QResizeEvent* event) {
  QLineEdit::resizeEvent(event);
  const int half = height() / 2;
  UpButton->setGeometry(width() - ArrowWidth, 0, ArrowWidth, half);
  DownButton->setGeometry(width() - ArrowWidth, half, ArrowWidth, height() - half);
}
