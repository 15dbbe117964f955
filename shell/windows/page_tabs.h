// The settings window's page control, whose tabs a screen reader reads as
// they are: each page tab is selected while its page is shown, and focused
// only while the keyboard is on the tabs (Qt's own reading tells the shown
// page's tab as focused wherever the keyboard is).
#pragma once

#include <QTabBar>
#include <QTabWidget>

class PageTabBar : public QTabBar {
  Q_OBJECT
 public:
  explicit PageTabBar(QWidget* parent = nullptr);
};

class PageTabs : public QTabWidget {
  Q_OBJECT
 public:
  explicit PageTabs(QWidget* parent = nullptr);
};
