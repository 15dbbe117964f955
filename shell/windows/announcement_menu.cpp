/*
 * Builds a fresh popup menu for each request and hands the choice to a callback or to the report
 * object. ShowMenu fixes the rows with RowsAt before the menu opens and checks them against the
 * list's row count after it closes. Airing uses only the first of those rows, scheduling takes all
 * that remain.
 */
#include "shell/windows/announcement_menu.h"

#include <QMenu>

#include "playback/ui/play_list_view.h"
#include "shell/windows/emission_report_menu.h"

AnnouncementMenu::AnnouncementMenu(PlayListView* list, EmissionReportMenu& report, Actions actions)
    : QObject(list),
      list_(list),
      report_(report),
      actions_(std::move(actions)) {
  // The signal connected below is emitted only under this policy.
  list_->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(list_, &QWidget::customContextMenuRequested, this, &AnnouncementMenu::ShowMenu);
}

std::vector<int> AnnouncementMenu::RowsAt(const QPoint& at) const {
  const std::vector<bool> selected =
      list_->SelectedRows(static_cast<std::size_t>(list_->model()->rowCount()));
  const QModelIndex under = list_->indexAt(at);
  // From the keyboard, the selected rows, wherever the menu opens.
  const int row = list_->MenuFromKeyboard() ? list_->ItemIndex() : under.isValid() ? under.row() : -1;
  if (row < 0) return {};
  std::vector<int> rows{row};
  // With rows 1, 3 and 4 selected, a menu on row 3 gives {3, 1, 4}, and one on row 2 gives {2}.
  if (row >= static_cast<int>(selected.size()) || !selected[static_cast<std::size_t>(row)]) return rows;
  for (std::size_t i = 0; i < selected.size(); ++i)
    if (selected[i] && static_cast<int>(i) != row) rows.push_back(static_cast<int>(i));
  return rows;
}

void AnnouncementMenu::ShowMenu(const QPoint& at) {
  const std::vector<int> rows = RowsAt(at);
  QMenu menu(list_);
  QAction* airNow = menu.addAction(AirNowText());
  QAction* schedule = menu.addAction(ScheduleText());
  menu.addSeparator();
  QAction* report = menu.addAction(ReportText());
  airNow->setEnabled(!rows.empty());
  schedule->setEnabled(!rows.empty());
  QAction* chosen = menu.exec(list_->viewport()->mapToGlobal(at));
  // The menu's loop ran the timers: a removal may have taken the rows away.
  const int count = list_->model()->rowCount();
  std::vector<int> left;
  for (const int row : rows)
    if (row < count) left.push_back(row);
  // For rows {5, 1} with four rows remaining, left is {1}: airing does nothing, as its own row is
  // gone, while scheduling still gets row 1. A dismissed menu returns null and matches no entry.
  if (chosen == report) {
    report_.AskAndMake();
  } else if (chosen == airNow && !left.empty() && left[0] == rows[0]) {
    if (actions_.airNow) actions_.airNow(left[0]);
  } else if (chosen == schedule && !left.empty()) {
    if (actions_.schedule) actions_.schedule(left);
  }
}
