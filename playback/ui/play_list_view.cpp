#include "playback/ui/play_list_view.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <algorithm>

#include "playback/ui/play_list_model.h"

namespace {

// Draws a path cell within the part of it that lies inside the viewport, with
// its text elided at the left, so the end of the path (the file name) is what
// shows in a column wider than the view.
class PathDelegate : public QStyledItemDelegate {
 public:
  PathDelegate(QAbstractItemView* view) : QStyledItemDelegate(view), view_(view) {}

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QStyleOptionViewItem shown = option;
    const int left = std::max(shown.rect.left(), 0);
    const int right = std::min(shown.rect.right(), view_->viewport()->width() - 1);
    if (right > left) {
      shown.rect.setLeft(left);
      shown.rect.setRight(right);
    }
    shown.textElideMode = Qt::ElideLeft;
    QStyledItemDelegate::paint(painter, shown, index);
  }

 private:
  QAbstractItemView* view_;
};

}  // namespace

PlayListView::PlayListView(QWidget* parent) : QTableView(parent) {
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setShowGrid(true);
  setWordWrap(false);
  setCornerButtonEnabled(false);
  setFrameShape(QFrame::Box);
  setFrameShadow(QFrame::Plain);
  setLineWidth(1);
  setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
  setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
  setTextElideMode(Qt::ElideNone);
  // Tab goes on to the next control; the arrows move within the list.
  setTabKeyNavigation(false);

  QHeaderView* rows = verticalHeader();
  rows->hide();
  rows->setSectionResizeMode(QHeaderView::Fixed);
  rows->setMinimumSectionSize(1);

  QHeaderView* columns = horizontalHeader();
  columns->setHighlightSections(false);
  columns->setStretchLastSection(false);
  columns->setSectionsMovable(false);
  columns->setMinimumSectionSize(DurationMin);
  columns->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  connect(columns, &QHeaderView::sectionResized, this, &PlayListView::KeepColumnInLimits);
  setItemDelegateForColumn(1, new PathDelegate(this));
}

void PlayListView::SetListModel(PlayListModel* model) {
  setModel(model);
  // One fixed height for every row, from the font the view draws with.
  verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 3);
  horizontalHeader()->resizeSection(0, DurationWidth);
  horizontalHeader()->resizeSection(1, TitleWidth);
}

void PlayListView::KeepColumnInLimits(int section, int /*oldSize*/, int newSize) {
  const int lo = section == 0 ? DurationMin : TitleMin;
  const int hi = section == 0 ? DurationMax : TitleMax;
  const int kept = std::clamp(newSize, lo, hi);
  if (kept != newSize) horizontalHeader()->resizeSection(section, kept);
}

int PlayListView::ItemIndex() const {
  if (!selectionModel()) return -1;
  int first = -1;
  for (const QItemSelectionRange& range : selectionModel()->selection()) {
    if (first < 0 || range.top() < first) first = range.top();
  }
  return first;
}

std::vector<bool> PlayListView::SelectedRows(std::size_t rowCount) const {
  std::vector<bool> selected(rowCount, false);
  if (!selectionModel()) return selected;
  // Ranges, not one index per selected cell: a selection of every row of a
  // long list is a handful of ranges.
  for (const QItemSelectionRange& range : selectionModel()->selection()) {
    for (int r = std::max(0, range.top()); r <= range.bottom(); ++r) {
      if (static_cast<std::size_t>(r) < rowCount) selected[static_cast<std::size_t>(r)] = true;
    }
  }
  return selected;
}

void PlayListView::scrollTo(const QModelIndex& index, ScrollHint hint) {
  const int across = horizontalScrollBar()->value();
  QTableView::scrollTo(index, hint);
  horizontalScrollBar()->setValue(across);
}

void PlayListView::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Delete && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
    event->accept();
    emit DeletePressed();
    return;
  }
  // Ctrl+Tab leaves the list as Tab does, and Ctrl+Shift+Tab as Shift+Tab.
  const Qt::KeyboardModifiers held = event->modifiers() & ~Qt::KeypadModifier;
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && held == Qt::NoModifier) {
    event->accept();
    if (ItemIndex() >= 0) emit EnterPressed();
    return;
  }
  // Shift+F10 is the Menu key of a keyboard without one.
  if ((event->key() == Qt::Key_Menu && held == Qt::NoModifier) ||
      (event->key() == Qt::Key_F10 && held == Qt::ShiftModifier)) {
    event->accept();
    if (contextMenuPolicy() == Qt::CustomContextMenu) {
      // The menu runs within the signal: its handler sees where it came from.
      menuFromKeys_ = true;
      emit customContextMenuRequested(MenuPoint());
      menuFromKeys_ = false;
    }
    return;
  }
  if ((event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab) && (held & Qt::ControlModifier)) {
    event->accept();
    focusNextPrevChild(event->key() == Qt::Key_Tab && !(held & Qt::ShiftModifier));
    return;
  }
  QTableView::keyPressEvent(event);
}

QPoint PlayListView::MenuPoint() const {
  const int row = ItemIndex();
  if (row < 0 || !model()) return {0, 0};
  const QRect cell = visualRect(model()->index(row, 0));
  // A row scrolled out of sight: the menu opens at the list's top-left.
  if (!viewport()->rect().intersects(cell)) return {0, 0};
  return {std::max(cell.left(), 0) + cell.height() / 2, cell.bottom()};
}

void PlayListView::scrollContentsBy(int dx, int dy) {
  QTableView::scrollContentsBy(dx, dy);
  if (dx != 0) viewport()->update();
}
