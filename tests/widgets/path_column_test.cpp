// The path column of a list view: a path longer than the part of the column on
// screen is drawn elided at its left, so its file name shows however the view
// is scrolled; the whole path is its tooltip, and the row's text is unchanged.
#include <QFontInfo>
#include <QHeaderView>
#include <QHelpEvent>
#include <QImage>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolTip>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

#include "lists/core/play_list.h"
#include "playback/ui/play_list_model.h"
#include "playback/ui/play_list_view.h"

namespace {

class PathColumnTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Long paths of the same length, in a font of one advance: rows 0 and 1
    // differ only at their start, rows 0 and 2 only in the file name; row 3 is
    // short. The files are there, so no row is greyed.
    const std::string top = dir.path().toStdString();
    const std::string a = "/a" + std::string(70, 'x'), b = "/b" + std::string(70, 'x');
    for (const std::string& path : {a + "/cancion-final.wav", b + "/cancion-final.wav",
                                    a + "/cancion-nueva.wav", std::string("/m/x.wav")}) {
      std::filesystem::create_directories(std::filesystem::path(top + path).parent_path());
      std::ofstream(top + path) << "RIFF";
      ListEntry row;
      row.SubItems[0] = top + path;
      list.Append(row);
    }
    QFont mono(QStringLiteral("DejaVu Sans Mono"));
    mono.setPixelSize(11);
    view.setFont(mono);
    if (!QFontInfo(view.font()).fixedPitch()) GTEST_SKIP() << "no font of one advance here";
    view.resize(241, 153);  // as the track list: the column is wider than the view
    view.SetListModel(&model);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    model.WaitForFileChecks(10000);
  }

  // What the row's path cell shows on screen.
  QImage ShownCell(const QImage& shot, int row) {
    const QRect cell = view.visualRect(model.index(row, 1)).intersected(view.viewport()->rect());
    return shot.copy(cell.adjusted(1, 1, -1, -1));
  }
  static int DarkPixels(const QImage& image) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) n += qGray(image.pixel(x, y)) < 160;
    return n;
  }
  void ExpectNameShown(const char* where) {
    SCOPED_TRACE(where);
    QCoreApplication::processEvents();
    const QImage shot = view.viewport()->grab().toImage();
    const QImage cell = ShownCell(shot, 0);
    EXPECT_GT(DarkPixels(cell), 20) << "the cell shows text";
    EXPECT_EQ(cell, ShownCell(shot, 1)) << "the start of the path shows, not the file name";
    EXPECT_NE(cell, ShownCell(shot, 2)) << "the file name is out of sight";
  }

  QTemporaryDir dir;
  PlayList list;
  PlayListModel model{list, QStringLiteral("Título del tema")};
  PlayListView view;
};

TEST_F(PathColumnTest, ALongPathShowsItsFileNameHoweverTheViewIsScrolled) {
  ASSERT_GT(view.horizontalHeader()->sectionSize(1), view.viewport()->width() - 60);
  ExpectNameShown("at the left");
  view.horizontalScrollBar()->setValue(40);
  ExpectNameShown("scrolled sideways");
  view.horizontalScrollBar()->setValue(view.horizontalScrollBar()->maximum());
  ExpectNameShown("scrolled to the end");

  // A path that fits is drawn whole: its cell is not the long ones'.
  const QImage shot = view.viewport()->grab().toImage();
  EXPECT_NE(ShownCell(shot, 3), ShownCell(shot, 0));
}

TEST_F(PathColumnTest, TheRowTextIsTheWholePathAndSoIsTheTooltip) {
  const QString whole = QString::fromStdString(list.Row(0).SubItems[0]);
  EXPECT_EQ(model.data(model.index(0, 1)).toString(), whole);
  EXPECT_EQ(model.data(model.index(0, 1), Qt::ToolTipRole).toString(), whole);
  EXPECT_FALSE(model.data(model.index(0, 0), Qt::ToolTipRole).isValid());

  const QPoint at = view.visualRect(model.index(0, 1)).center();
  QHelpEvent help(QEvent::ToolTip, at, view.viewport()->mapToGlobal(at));
  QCoreApplication::sendEvent(view.viewport(), &help);
  EXPECT_TRUE(QToolTip::isVisible());
  EXPECT_EQ(QToolTip::text(), whole);
  QToolTip::hideText();
}

}  // namespace
