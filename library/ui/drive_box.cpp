/*
 * Describes the drive box to assistive technology through a reader of its own, DriveBoxAccessible,
 * which the constructor hands to ReadThrough. The reader answers from the box's live state, and
 * the constructor's connection announces each later change of drive.
 */
#include "library/ui/drive_box.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleWidget>

#include "common/ui/accessible_factory.h"

namespace {

class DriveBoxAccessible : public QAccessibleWidget {
 public:
  explicit DriveBoxAccessible(DriveBox* box) : QAccessibleWidget(box, QAccessible::ComboBox) {
    addControllingSignal(QStringLiteral("currentIndexChanged(int)"));
  }

  // Only the value is answered here; the name falls to QAccessibleWidget, which takes the
  // accessible name set on the box.
  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Value) return Box()->currentText();
    return QAccessibleWidget::text(t);
  }
  // The drives' list, as Qt gives it for its own combo boxes.
  int childCount() const override { return 1; }
  QAccessibleInterface* child(int index) const override {
    return index == 0 ? QAccessible::queryAccessibleInterface(Box()->view()) : nullptr;
  }
  int indexOfChild(const QAccessibleInterface* child) const override {
    // The inverse of child(): the popup's view is 0 and whatever else is -1, so the two must
    // change together.
    return child && child->object() == Box()->view() ? 0 : -1;
  }
  QAccessible::State state() const override {
    QAccessible::State s = QAccessibleWidget::state();
    s.expandable = true;
    s.expanded = Box()->view()->isVisible();
    return s;
  }
  QStringList actionNames() const override {
    return QStringList{showMenuAction(), pressAction()} + QAccessibleWidget::actionNames();
  }
  // Both actions open the popup; a name added to actionNames() needs its branch here.
  void doAction(const QString& name) override {
    if (name == showMenuAction() || name == pressAction())
      Box()->showPopup();
    else
      QAccessibleWidget::doAction(name);
  }

 private:
  DriveBox* Box() const { return static_cast<DriveBox*>(widget()); }
};

}  // namespace

DriveBox::DriveBox(QWidget* parent) : QComboBox(parent) {
  ReadThrough<DriveBox, DriveBoxAccessible>();
  // The value told follows the drive chosen.
  connect(this, &QComboBox::currentIndexChanged, this, [this] {
    if (!QAccessible::isActive()) return;
    QAccessibleValueChangeEvent changed(this, currentText());
    QAccessible::updateAccessibility(&changed);
  });
}
