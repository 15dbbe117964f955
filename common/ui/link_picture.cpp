/*
 * Has Qt's accessibility report LinkPicture widgets as links, through a factory that answers for
 * that class name alone.
 */
#include "common/ui/link_picture.h"

#include <QAccessible>
#include <QAccessibleWidget>

namespace {

QAccessibleInterface* LinkAccessible(const QString& className, QObject* object) {
  if (className != QLatin1String("LinkPicture") || !object || !object->isWidgetType()) return nullptr;
  return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Link);
}

}  // namespace

LinkPicture::LinkPicture(const QString& name, QWidget* parent) : QLabel(parent) {
  // A static's initialiser runs once, so further pictures do not install the factory again.
  static const bool installed = [] {
    QAccessible::installFactory(LinkAccessible);
    return true;
  }();
  (void)installed;
  setAccessibleName(name);
}
