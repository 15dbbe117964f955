#include "common/ui/accessible_windows.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QWidget>

namespace {

// Qt's own factory has already had each class of the chain when this one is
// asked: a class of Qt's own (QMessageBox, ...) never reaches it.
QAccessibleInterface* OwnWindow(const QString& className, QObject* object) {
  if (!object || !object->isWidgetType() || className.startsWith(QLatin1Char('Q'))) return nullptr;
  auto* widget = static_cast<QWidget*>(object);
  if (!widget->isWindow() || object->metaObject()->className() != className) return nullptr;
  return new QAccessibleWidget(
      widget, widget->windowType() == Qt::Dialog ? QAccessible::Dialog : QAccessible::Window);
}

}  // namespace

void ReadOwnWindowsAsWindows() {
  static const bool installed = [] {
    QAccessible::installFactory(OwnWindow);
    return true;
  }();
  (void)installed;
}
