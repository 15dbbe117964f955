// Rows whose file is missing or cannot be read: greyed on screen with the
// tooltip "No se encuentra el archivo" (under the whole path over the path), looked at when rows come in and
// when asked again, and nothing else of the row changed.
#include <sys/stat.h>
#include <unistd.h>

#include <QHelpEvent>
#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolTip>
#include <fstream>
#include <gtest/gtest.h>

#include "lists/core/play_list.h"
#include "playback/ui/play_list_model.h"
#include "playback/ui/play_list_view.h"

namespace {

class MissingFileTest : public ::testing::Test {
 protected:
  std::string Make(const char* name) {
    const std::string path = dir.filePath(name).toStdString();
    std::ofstream(path, std::ios::binary) << "RIFF";
    return path;
  }
  static ListEntry Row(const std::string& caption, const std::string& path) {
    ListEntry row;
    row.Caption = caption;
    row.SubItems[0] = path;
    return row;
  }
  QVariant Role(int row, int column, int role) { return model.data(model.index(row, column), role); }
  // Grey text, and the tooltips that say why: alone over the duration, under
  // the whole path over the path.
  bool Greyed(int row) {
    const QString path = Role(row, 1, Qt::DisplayRole).toString();
    for (int column : {0, 1}) {
      const QVariant brush = Role(row, column, Qt::ForegroundRole);
      const QVariant tip = Role(row, column, Qt::ToolTipRole);
      const bool grey = brush.isValid() && brush.value<QBrush>().color() == QColor(128, 128, 128);
      if (column == 0) {
        EXPECT_EQ(grey, tip.isValid()) << "row " << row;
        if (tip.isValid()) {
          EXPECT_EQ(tip.toString(), QStringLiteral("No se encuentra el archivo"));
        }
      } else {
        EXPECT_EQ(tip.toString(), grey ? path + QStringLiteral("\nNo se encuentra el archivo") : path)
            << "row " << row;
      }
      if (!grey) return false;
    }
    return true;
  }

  QTemporaryDir dir;
  PlayList list;
  PlayListModel model{list, QStringLiteral("Título del tema")};
};

TEST_F(MissingFileTest, RowsAreLookedAtWhenTheyComeIn) {
  const std::string here = Make("tono.wav");
  list.Append({Row("03:25", here), Row(" ", dir.filePath("perdido.wav").toStdString()),
               Row("", dir.path().toStdString())});
  ASSERT_TRUE(model.WaitForFileChecks(10000));
  EXPECT_FALSE(Greyed(0));
  EXPECT_TRUE(Greyed(1));
  EXPECT_TRUE(Greyed(2)) << "a folder is not a file to play";

  // Display only: the texts are those of any row.
  EXPECT_EQ(Role(1, 0, Qt::DisplayRole).toString(), " ");
  EXPECT_EQ(Role(1, 1, Qt::DisplayRole).toString(), dir.filePath("perdido.wav"));
  EXPECT_EQ(list.Row(1).Caption, " ");

  // A later addition is looked at as well.
  list.Append(Row("", dir.filePath("otro.wav").toStdString()));
  ASSERT_TRUE(model.WaitForFileChecks(10000));
  EXPECT_TRUE(Greyed(3));
}

TEST_F(MissingFileTest, ARecheckFollowsTheFileAndOneRepaintCoversABatch) {
  const std::string path = Make("tono.wav");
  list.Append({Row("", path), Row("", Make("dos.wav"))});
  ASSERT_TRUE(model.WaitForFileChecks(10000));
  ASSERT_FALSE(Greyed(0));

  QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
  std::remove(path.c_str());
  EXPECT_FALSE(Greyed(0)) << "not looked at again until asked";
  model.RecheckRow(0);  // a start of it has failed
  ASSERT_TRUE(model.WaitForFileChecks(10000));
  EXPECT_TRUE(Greyed(0));
  EXPECT_FALSE(Greyed(1));
  EXPECT_EQ(changed.count(), 1);

  Make("tono.wav");
  model.RecheckRow(0);
  model.RecheckRow(99);  // past the end: nothing
  ASSERT_TRUE(model.WaitForFileChecks(10000));
  EXPECT_FALSE(Greyed(0));
}

TEST_F(MissingFileTest, TheMarkFollowsItsRowThroughARemoval) {
  list.Append(
      {Row("", Make("a.wav")), Row("", dir.filePath("perdido.wav").toStdString()), Row("", Make("b.wav"))});
  ASSERT_TRUE(model.WaitForFileChecks(10000));
  list.RemoveRows({true, false, false});
  EXPECT_TRUE(Greyed(0));
  EXPECT_FALSE(Greyed(1));
}

// A list longer than what is looked at in one go, a removal while its files
// are still being looked at: every row still gets the answer for its own file.
TEST_F(MissingFileTest, EveryRowOfALongListIsLookedAtThroughARemoval) {
  const std::string here = Make("tono.wav");
  std::vector<ListEntry> rows;
  for (int i = 0; i < 5000; ++i)
    rows.push_back(Row("", i % 3 ? here : dir.filePath(QString("perdido%1.wav").arg(i)).toStdString()));
  list.Append(std::move(rows));
  std::vector<bool> removed(list.RowCount(), false);
  for (std::size_t i = 0; i < 200; ++i) removed[i * 7] = true;
  list.RemoveRows(removed);
  ASSERT_TRUE(model.WaitForFileChecks(30000));
  int wrong = 0;
  for (std::size_t r = 0; r < list.RowCount(); ++r)
    if (model.RowFileMissing(r) != (list.Row(r).SubItems[0] != here)) ++wrong;
  EXPECT_EQ(wrong, 0) << "of " << list.RowCount() << " rows";
}

TEST_F(MissingFileTest, AFileWithoutReadPermissionIsGreyed) {
  if (geteuid() == 0) GTEST_SKIP() << "permissions do not bind root";
  const std::string path = Make("tono.wav");
  ASSERT_EQ(chmod(path.c_str(), 0), 0);
  list.Append(Row("", path));
  ASSERT_TRUE(model.WaitForFileChecks(10000));
  EXPECT_TRUE(Greyed(0));
}

// The view as drawn: the missing row's text in grey, the other's in black,
// and the tooltip over the missing one.
TEST_F(MissingFileTest, TheViewDrawsTheRowGreyAndShowsItsTooltip) {
  list.Append({Row("03:25", Make("tono.wav")), Row("03:25", dir.filePath("perdido.wav").toStdString())});
  PlayListView view;
  view.resize(241, 153);
  view.SetListModel(&model);
  view.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
  ASSERT_TRUE(model.WaitForFileChecks(10000));
  QCoreApplication::processEvents();

  const QImage shot = view.viewport()->grab().toImage();
  auto darkest = [&](int row) {
    const QRect cell = view.visualRect(model.index(row, 0)).adjusted(1, 1, -1, -1);
    int least = 255 * 3;
    QColor colour;
    for (int y = cell.top(); y <= cell.bottom(); ++y)
      for (int x = cell.left(); x <= cell.right(); ++x) {
        const QColor c = shot.pixelColor(x, y);
        if (c.red() + c.green() + c.blue() < least) least = c.red() + c.green() + c.blue(), colour = c;
      }
    return colour;
  };
  EXPECT_LT(darkest(0).red(), 60) << "the present row's text is black";
  const QColor grey = darkest(1);
  EXPECT_GE(grey.red(), 100) << "the missing row's text is grey";
  EXPECT_LE(grey.red(), 160);
  EXPECT_EQ(grey.red(), grey.blue());

  auto tooltipOver = [&](int row, int column) {
    QToolTip::hideText();
    QCoreApplication::processEvents();
    const QPoint at = view.visualRect(model.index(row, column)).center();
    QHelpEvent help(QEvent::ToolTip, at, view.viewport()->mapToGlobal(at));
    QCoreApplication::sendEvent(view.viewport(), &help);
    return QToolTip::isVisible() ? QToolTip::text() : QString();
  };
  EXPECT_EQ(tooltipOver(0, 0), QString()) << "a present row says nothing over its duration";
  EXPECT_EQ(tooltipOver(0, 1), dir.filePath("tono.wav"));
  EXPECT_EQ(tooltipOver(1, 0), QStringLiteral("No se encuentra el archivo"));
  EXPECT_EQ(tooltipOver(1, 1), dir.filePath("perdido.wav") + QStringLiteral("\nNo se encuentra el archivo"));
}

}  // namespace
