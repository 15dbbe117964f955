// The list views' model over the core's play lists: one signal per batch, the
// two columns decoded each in its own way, and lists at their largest size.
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <algorithm>
#include <gtest/gtest.h>

#include "lists/core/play_list.h"
#include "playback/ui/play_list_model.h"
#include "playback/ui/play_list_view.h"

namespace {

// Checks a Qt item model that mirrors a play list, and the table view over it. The tests change
// the list and then read the result back through the model's signals and cells, or through the
// view's selection and scroll bars. Each list entry built here carries its own index in its path,
// so a path read from a cell tells which original row landed there, even after a removal. The list
// is declared before the model that refers to it, and so outlives it.
std::vector<ListEntry> Rows(std::size_t n, const std::string& caption = "") {
  std::vector<ListEntry> rows(n);
  for (std::size_t i = 0; i < n; ++i) {
    rows[i].Caption = caption;
    rows[i].SubItems[0] = "/m/" + std::to_string(i) + ".mp3";
  }
  return rows;
}

// Records from the moment it is built, so it has to be made after the model and before the first
// change to be counted. Rows already in the list by then leave no trace in it.
struct ModelSpies {
  explicit ModelSpies(PlayListModel& m)
      : aboutToInsert(&m, &QAbstractItemModel::rowsAboutToBeInserted),
        inserted(&m, &QAbstractItemModel::rowsInserted),
        changed(&m, &QAbstractItemModel::dataChanged),
        reset(&m, &QAbstractItemModel::modelReset) {}
  QSignalSpy aboutToInsert, inserted, changed, reset;
};

TEST(PlayListModelTest, EachBatchIsOneSignalCoveringItsRows) {
  PlayList list;
  PlayListModel model(list, "Título del tema");
  ModelSpies spies(model);

  list.Append(Rows(3));
  list.Append(Rows(2));
  ASSERT_EQ(spies.aboutToInsert.count(), 2);
  ASSERT_EQ(spies.inserted.count(), 2);
  // The arguments of rowsInserted are parent, first and last, with last included: three rows into
  // an empty list give 0 to 2, and the next two give 3 to 4.
  EXPECT_EQ(spies.inserted[0][1].toInt(), 0);
  EXPECT_EQ(spies.inserted[0][2].toInt(), 2);
  EXPECT_EQ(spies.inserted[1][1].toInt(), 3);
  EXPECT_EQ(spies.inserted[1][2].toInt(), 4);
  EXPECT_EQ(model.rowCount(), 5);

  list.SetCaption(1, "03:25");
  list.SetCaption(4, " ");
  list.ClearCaptions();
  // Two single captions and one clearing make three signals. The clearing is the third, and has to
  // span rows 0 to 4 of the caption column alone.
  ASSERT_EQ(spies.changed.count(), 3);
  const auto clearTop = spies.changed[2][0].value<QModelIndex>();
  const auto clearBottom = spies.changed[2][1].value<QModelIndex>();
  EXPECT_EQ(clearTop.row(), 0);
  EXPECT_EQ(clearBottom.row(), 4);
  EXPECT_EQ(clearTop.column(), 0);
  EXPECT_EQ(clearBottom.column(), 0);
  EXPECT_EQ(model.data(model.index(1, 0)).toString(), "");

  // The mask has four flags for five rows, and a row past its end is kept. Rows 1 and 3 go, so 0,
  // 2 and 4 stay and the new row 1 holds "/m/2.mp3".
  list.RemoveRows({false, true, false, true});
  EXPECT_EQ(spies.reset.count(), 1);
  EXPECT_EQ(model.rowCount(), 3);
  EXPECT_EQ(model.data(model.index(1, 1)).toString(), "/m/2.mp3");
  EXPECT_EQ(spies.inserted.count(), 2) << "a removal must not look like an insertion";
}

TEST(PlayListModelTest, CaptionsAreWindows1252AndPathsAreTheFileSystemsBytes) {
  PlayList list;
  PlayListModel model(list, "Título de la locución");
  ListEntry row;
  row.Caption = "Sonando locuci\xF3n";                    // Windows-1252 ó
  row.SubItems[0] = "/m\xC3\xBAsica/canci\xC3\xB3n.mp3";  // UTF-8 file name
  list.Append(row);

  EXPECT_EQ(model.data(model.index(0, 0)).toString(), QStringLiteral("Sonando locución"));
  EXPECT_EQ(model.data(model.index(0, 1)).toString(), QStringLiteral("/música/canción.mp3"));
  // Bytes that are not UTF-8 (a list from an older system) read as Windows-1252,
  // in the cell and in its tooltip.
  row.SubItems[0] = "/m\xFAsica/\xE9t\xE9.mp3";
  list.Append(row);
  EXPECT_EQ(model.data(model.index(1, 1)).toString(), QStringLiteral("/música/été.mp3"));
  // Only the beginning is compared, so the tooltip may carry more text after the path.
  EXPECT_TRUE(model.data(model.index(1, 1), Qt::ToolTipRole)
                  .toString()
                  .startsWith(QStringLiteral("/música/été.mp3")));
  EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("Duración"));
  EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("Título de la locución"));
  EXPECT_FALSE(model.flags(model.index(0, 1)) & Qt::ItemIsEditable);
  EXPECT_TRUE(model.flags(model.index(0, 1)) & Qt::ItemIsSelectable);
}

// A damaged list file can hold a row of megabytes; laying it out at every
// repaint would hold the window still. The view gets its head and its tail.
TEST(PlayListModelTest, AHugeRowIsShownCutInTheMiddle) {
  PlayList list;
  PlayListModel model(list, "Título del tema");
  ListEntry row;
  // The first byte is a literal of its own because a hex escape takes every hex digit after it:
  // written straight before a "c", it would swallow that letter.
  row.Caption = "\xBF" + std::string(4 * 1024 * 1024, 'c') + "fin\xF3";
  row.SubItems[0] = "/m\xC3\xBAsica/" + std::string(10 * 1024 * 1024, 'a') + "/canci\xC3\xB3n.mp3";
  list.Append(row);
  const QString caption = model.data(model.index(0, 0)).toString();
  const QString path = model.data(model.index(0, 1)).toString();
  // The size counts UTF-16 units, and the bound covers the whole shown text, both ends and the
  // mark of the cut.
  for (const QString& shown : {caption, path}) EXPECT_LE(shown.size(), 1000);
  EXPECT_TRUE(caption.startsWith(QStringLiteral("¿ccc")));
  EXPECT_TRUE(caption.endsWith(QStringLiteral("cccfinó")));
  // The path has a two-byte UTF-8 letter near each end, so a cut text that fell back to
  // Windows-1252 would fail here or at the tail.
  EXPECT_TRUE(path.startsWith(QStringLiteral("/música/aaa")));
  EXPECT_TRUE(path.endsWith(QStringLiteral("aaa/canción.mp3")));
  EXPECT_TRUE(path.contains(QStringLiteral("…")));
}

TEST(PlayListModelTest, AFullListIsOneInsertionAndRefusesMoreRows) {
  PlayList list;
  PlayListModel model(list, "Título del tema");
  ModelSpies spies(model);

  // Append returns how many rows it took: of 65545 offered it keeps the first 65535, and the next
  // call takes none. That refused call must not signal, so the insertion count stays at 1.
  EXPECT_EQ(list.Append(Rows(MaxListRows + 10)), MaxListRows);
  EXPECT_EQ(list.Append(Rows(1)), 0u);
  EXPECT_EQ(spies.inserted.count(), 1);
  EXPECT_EQ(model.rowCount(), 65535);
  EXPECT_EQ(model.data(model.index(65534, 1)).toString(), "/m/65534.mp3");
  // Row 65535 is one past the last, so index() gives an invalid index and the data is empty.
  EXPECT_FALSE(model.data(model.index(65535, 1)).isValid());
}

TEST(PlayListViewTest, ShowsTheLastOfAFullListAndSelectsItsRowsAsRanges) {
  PlayList list;
  // The rows go in before the model exists, so it must show what the list already holds, not just
  // later insertions.
  list.Append(Rows(MaxListRows));
  PlayListModel model(list, "Título del tema");
  PlayListView view;
  view.resize(241, 153);
  view.SetListModel(&model);
  view.show();

  view.scrollToBottom();
  const QModelIndex bottom = view.indexAt(QPoint(5, view.viewport()->height() - 2));
  // The bound leaves some slack below the last row, 65534, so the test does not hang on exact row
  // heights. A point under no row would give -1 and fail as well.
  EXPECT_GE(bottom.row(), 65520);

  view.selectAll();
  const std::vector<bool> all = view.SelectedRows(list.RowCount());
  EXPECT_EQ(std::count(all.begin(), all.end(), true), 65535);
  EXPECT_EQ(view.ItemIndex(), 0);
}

TEST(PlayListViewTest, ItemIndexIsTheTopmostSelectedRowWhateverTheClickOrder) {
  PlayList list;
  list.Append(Rows(10));
  PlayListModel model(list, "Título del tema");
  PlayListView view;
  view.SetListModel(&model);
  EXPECT_EQ(view.ItemIndex(), -1);

  auto* sel = view.selectionModel();
  const auto rows = QItemSelectionModel::Select | QItemSelectionModel::Rows;
  // The selection is built out of order, as 7, then 5 to 6, then 2. Neither the first row picked
  // nor the current one, 7 in both cases, may be taken for the topmost, which is 2.
  sel->select(model.index(7, 0), rows);
  sel->select(QItemSelection(model.index(5, 0), model.index(6, 0)), rows);
  sel->select(model.index(2, 0), rows);
  sel->setCurrentIndex(model.index(7, 0), QItemSelectionModel::NoUpdate);  // focus is not selection

  EXPECT_EQ(view.ItemIndex(), 2);
  const std::vector<bool> expected{false, false, true, false, false, true, true, true, false, false};
  EXPECT_EQ(view.SelectedRows(list.RowCount()), expected);
}

TEST(PlayListViewTest, ClickingARowsPathScrollsOnlyUpOrDown) {
  PlayList list;
  list.Append(Rows(50));
  PlayListModel model(list, "Título del tema");
  PlayListView view;
  view.resize(241, 153);
  view.SetListModel(&model);
  view.show();
  // The click and the cell's rectangle depend on the final layout, so the window has to be on
  // screen first.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));

  // The path column is wider than the view: a click on it must not hide the
  // duration column by scrolling sideways.
  const QRect pathCell = view.visualRect(model.index(2, 1));
  // With the duration column at its initial width of 60, x = 200 falls in the path column, which
  // runs on to 360 in a view 241 wide.
  QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, QPoint(200, pathCell.center().y()));
  EXPECT_EQ(view.ItemIndex(), 2);
  EXPECT_EQ(view.horizontalScrollBar()->value(), 0);

  // Going to a row below the view still scrolls down to it.
  view.scrollTo(model.index(40, 1));
  EXPECT_EQ(view.horizontalScrollBar()->value(), 0);
  EXPECT_GT(view.verticalScrollBar()->value(), 0);
}

TEST(PlayListViewTest, ColumnsKeepTheirWidthLimits) {
  PlayList list;
  PlayListModel model(list, "Título del tema");
  PlayListView view;
  view.SetListModel(&model);
  QHeaderView* header = view.horizontalHeader();
  EXPECT_EQ(header->sectionSize(0), 60);
  EXPECT_EQ(header->sectionSize(1), 300);

  // Each column has a lowest and a highest width: 60 to 200 for the first, 300 to 600 for the
  // second. A request inside the range is kept, as 150 is, and one outside goes to the nearer
  // limit, as 500 becomes 200.
  const struct {
    int section, asked, kept;
  } cases[] = {{0, 20, 60}, {0, 150, 150}, {0, 500, 200}, {1, 100, 300}, {1, 450, 450}, {1, 900, 600}};
  for (const auto& c : cases) {
    header->resizeSection(c.section, c.asked);
    EXPECT_EQ(header->sectionSize(c.section), c.kept) << "section " << c.section << " asked " << c.asked;
  }
}

}  // namespace
