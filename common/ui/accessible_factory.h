// How a screen reader reads a widget class of the program's own: through an
// accessible interface of its own instead of the one Qt gives its base class
// (asked for the most derived class first, a factory for it wins).
#pragma once

#include <QAccessible>
#include <QLatin1String>
#include <QObject>
#include <QString>

// Once per class, from the class's constructor: widgets of class `Widget`
// (exactly, by their class name) are read through a `Face(Widget*)`.
template <class Widget, class Face>
void ReadThrough() {
  static const bool installed = [] {
    QAccessible::installFactory([](const QString& className, QObject* object) -> QAccessibleInterface* {
      if (className != QLatin1String(Widget::staticMetaObject.className()) || !object ||
          !object->isWidgetType())
        return nullptr;
      return new Face(static_cast<Widget*>(object));
    });
    return true;
  }();
  (void)installed;
}
