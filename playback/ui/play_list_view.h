// The report-style list view of a play list: two columns with width limits,
// grid lines, whole-row extended selection, never editable. Rows have one fixed
// height, so the view places 65,535 rows without measuring each one.
//
// The path column is wider than the part of it that shows: its text is elided
// at its left to the part on screen, so the file name stays in sight however
// the view is scrolled; the whole path is the cell's tooltip. The Delete key
// asks for the removal of the selected rows, as the list's "Quitar" button.
// Enter (also the keypad's) on a selected row is the double-click of the
// keyboard. The Menu key and Shift+F10 open the list's context menu at the
// first selected row, at its top-left corner when none is selected.
// Tab and Ctrl+Tab leave the list for the next control.
#pragma once

#include <QTableView>
#include <cstddef>
#include <vector>

class PlayListModel;

class PlayListView : public QTableView {
  Q_OBJECT

 public:
  explicit PlayListView(QWidget* parent = nullptr);

  void SetListModel(PlayListModel* model);

  // The first selected row counted from the top, or -1 when none is selected.
  int ItemIndex() const;
  // The selection state of each of the list's `rowCount` rows.
  std::vector<bool> SelectedRows(std::size_t rowCount) const;

  // Column widths: "Duración" 60 (60..200), the title 300 (300..600).
  static constexpr int DurationWidth = 60, DurationMin = 60, DurationMax = 200;
  static constexpr int TitleWidth = 300, TitleMin = 300, TitleMax = 600;

  // Whether the context menu being shown was asked for by the keyboard
  // (it then stands for the selected rows, not for a row under the pointer).
  bool MenuFromKeyboard() const { return menuFromKeys_; }

  // Rows are selected whole: going to a row scrolls up or down, never sideways.
  void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;

 signals:
  // The Delete key, whatever is selected.
  void DeletePressed();
  // Enter, or the keypad's Enter, with a row selected.
  void EnterPressed();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  // A sideways scroll changes what each path cell shows: all of it is drawn again.
  void scrollContentsBy(int dx, int dy) override;

 private:
  void KeepColumnInLimits(int section, int oldSize, int newSize);
  // Where the context menu opens from the keyboard, in the viewport's
  // coordinates.
  QPoint MenuPoint() const;
  bool menuFromKeys_ = false;
};
