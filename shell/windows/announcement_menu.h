// The announcement list's context menu, for the row under the pointer (the
// selected rows when it opens from the keyboard): "Emitir ahora" plays
// that spot at once, "Programar…" opens the scheduling window for the
// selected rows (the row under the pointer alone when it is not one of
// them), "Informe de emisiones…" makes a month's certificate. Away from any
// row, only the certificate is offered.
#pragma once

#include <QObject>
#include <QPoint>
#include <QString>
#include <functional>
#include <vector>

class EmissionReportMenu;
class PlayListView;

class AnnouncementMenu : public QObject {
  Q_OBJECT

 public:
  struct Actions {
    std::function<void(int row)> airNow;
    std::function<void(const std::vector<int>& rows)> schedule;
  };
  AnnouncementMenu(PlayListView* list, EmissionReportMenu& report, Actions actions);

  static QString AirNowText() { return QStringLiteral("&Emitir ahora"); }
  static QString ScheduleText() { return QStringLiteral("&Programar…"); }
  static QString ReportText() { return QStringLiteral("&Informe de emisiones…"); }

  // The rows the menu's entries act on when it opens at `at` (the list's
  // viewport): the row there first, then the other selected rows, if it
  // is one of them; from the keyboard, the selected rows. Empty away from
  // any row.
  std::vector<int> RowsAt(const QPoint& at) const;

 private:
  void ShowMenu(const QPoint& at);

  PlayListView* list_;
  EmissionReportMenu& report_;
  Actions actions_;
};
