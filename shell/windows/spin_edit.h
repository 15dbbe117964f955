// A whole-number field with up and down arrows, bounded to 1..999.
//
// Unlike QSpinBox it keeps what the user types: a typed 0 or 5000 reads as
// typed until the input focus moves to another control of the same window,
// which clamps the text. Stepping (arrows, Up/Down keys) and SetValue keep the
// bounds at once. Typed characters other than the ASCII digits, signs, the
// decimal separator and editing keys, and Enter, are refused with a beep.
#pragma once

#include <QLineEdit>
#include <cstdint>
#include <functional>

class QToolButton;

class SpinEdit : public QLineEdit {
  Q_OBJECT
 public:
  static constexpr std::int32_t MinValue = 1;
  static constexpr std::int32_t MaxValue = 999;

  explicit SpinEdit(QWidget* parent = nullptr);

  // The whole number in the text (an optional sign, then decimal digits,
  // within 32 bits), else MinValue.
  std::int32_t Value() const;
  // Sets the text to `value` clamped to MinValue..MaxValue.
  void SetValue(std::int32_t value);
  // Clamps the current value, then moves it by `delta` within the bounds.
  void StepBy(std::int32_t delta);

  // What a refused key does; QApplication::beep unless a test replaces it.
  void SetBeeper(std::function<void()> beeper) { beeper_ = std::move(beeper); }

  QToolButton* UpButton = nullptr;
  QToolButton* DownButton = nullptr;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void inputMethodEvent(QInputMethodEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void Refuse();

  std::function<void()> beeper_;
};
