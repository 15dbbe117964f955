// The main window's controls: places, sizes, texts, looks and which control
// lies on top where they overlap.
#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QTableView>
#include <QToolButton>
#include <algorithm>
#include <build_settings.h>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <string>

#include "playback/ui/play_list_view.h"
#include "shell/windows/main_window.h"
#include "shell/windows/main_window_places.h"
#include "text/core/windows1252.h"
#include "widgets/main_window_support.h"

namespace {

class MainWindowLayoutTest : public ::testing::Test {
 protected:
  FakePlayer fake;
  RecordingErrors errors;
  RecordingLauncher launcher;
  MainWindow form{fake.player, errors, launcher};
};

// The captions of the controls that show one.
const std::map<std::string, const char*> Captions = {
    {"Label1", "Tandemia v 2.50"},
    {"SpeedButton1", "X"},
    {"Label2", "Listado de temas principales"},
    {"SpeedButton2", "_"},
    {"Label3", "Listado de locuciones"},
    {"SpeedButton5", "Quitar temas"},
    {"Label4", "Ref: "},
    {"Label6", "Estas escuchando"},
    {"SpeedButton9", "Quitar locuciones"},
    {"Label7", "¿Cómo informarse y contratar locuciones?"},
    {"CheckBox1", "Reproducir aleatóriamente"},
};

// Labels and the check box may grow to the right when the stand-in face draws
// wider, except the reference text, which shows what fits; everything else
// keeps its size exactly. The controls lie in the table's order, so that a
// later one is drawn above an earlier one.
TEST_F(MainWindowLayoutTest, EveryControlIsAtItsPlaceWithItsText) {
  const QObjectList& children = form.children();
  int lastIndex = -1;
  for (const ControlPlace& p : MainWindowPlaces) {
    SCOPED_TRACE(p.Name);
    const QRect rect(p.Left, p.Top, p.Width, p.Height);
    if (std::string(p.Name) == "Form1") {
      EXPECT_EQ(form.geometry().size(), rect.size());
      continue;
    }
    auto* w = form.findChild<QWidget*>(p.Name);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->parentWidget(), &form);
    EXPECT_EQ(w->pos(), rect.topLeft());
    EXPECT_EQ(w->height(), rect.height());
    const bool grows = qobject_cast<QLabel*>(w) || qobject_cast<QCheckBox*>(w);
    if (grows && std::string(p.Name) != "Label5")
      EXPECT_GE(w->width(), rect.width());
    else
      EXPECT_EQ(w->width(), rect.width());
    const int index = static_cast<int>(children.indexOf(w));
    EXPECT_GT(index, lastIndex) << "made before the control above it in the table";
    lastIndex = index;
    const auto caption = Captions.find(p.Name);
    if (caption == Captions.end()) continue;
    QString text;
    if (auto* l = qobject_cast<QLabel*>(w)) text = l->text();
    if (auto* b = qobject_cast<QAbstractButton*>(w)) text = b->text();
    EXPECT_EQ(text, QString::fromUtf8(caption->second));
  }
}

TEST_F(MainWindowLayoutTest, TheWindowIsABorderlessFixedRedPanel) {
  EXPECT_EQ(form.size(), QSize(500, 450));
  EXPECT_EQ(form.minimumSize(), QSize(500, 450));
  EXPECT_EQ(form.maximumSize(), QSize(500, 450));
  EXPECT_TRUE(form.windowFlags() & Qt::FramelessWindowHint);
  EXPECT_EQ(form.windowTitle(), "Tandemia Reproductor multimedia");
  EXPECT_EQ(form.palette().color(QPalette::Window), QColor(211, 44, 44));
  EXPECT_TRUE(form.autoFillBackground());
  EXPECT_FALSE(form.windowIcon().isNull());
}

// "_" and "X" are read at a glance: each caption is drawn in its colour as a
// mark of at least two pixel rows, "_" a bar across the lower half of its
// button as a minimise mark is, not a faint line of one row.
TEST_F(MainWindowLayoutTest, TheCaptionButtonsShowAMarkThatIsSeen) {
  form.show();
  const struct {
    const char* name;
    QColor colour;
    int minRows, minWidth;  // rows of the mark, and its widest row
    bool lowerHalf;
  } buttons[] = {
      {"SpeedButton2", QColor(0, 255, 255), 2, 8, true},
      {"SpeedButton1", QColor(Qt::red), 6, 6, false},
  };
  for (const auto& b : buttons) {
    SCOPED_TRACE(b.name);
    auto* button = form.findChild<QToolButton*>(b.name);
    ASSERT_NE(button, nullptr);
    const QImage image = button->grab().toImage();
    int rows = 0, widest = 0, top = image.height();
    for (int y = 0; y < image.height(); ++y) {
      int run = 0;
      for (int x = 0; x < image.width(); ++x) {
        const QColor c = image.pixelColor(x, y);
        const bool strong = std::abs(c.red() - b.colour.red()) < 60 &&
                            std::abs(c.green() - b.colour.green()) < 60 &&
                            std::abs(c.blue() - b.colour.blue()) < 60;
        if (strong) ++run;
      }
      if (run == 0) continue;
      ++rows;
      widest = std::max(widest, run);
      top = std::min(top, y);
    }
    EXPECT_GE(rows, b.minRows);
    EXPECT_GE(widest, b.minWidth);
    if (b.lowerHalf) {
      EXPECT_GE(top, image.height() / 2);
    }
  }
}

TEST_F(MainWindowLayoutTest, PlayStartsEnabledAndStopDisabled) {
  EXPECT_TRUE(form.PlayButton()->isEnabled());
  EXPECT_FALSE(form.StopButton()->isEnabled());
  // The two looks of each come from the two halves of its picture.
  for (QToolButton* b : {form.PlayButton(), form.StopButton()}) {
    const QImage normal = b->icon().pixmap(QSize(135, 35), QIcon::Normal).toImage();
    const QImage disabled = b->icon().pixmap(QSize(135, 35), QIcon::Disabled).toImage();
    ASSERT_EQ(normal.size(), QSize(135, 35)) << b->objectName().toStdString();
    EXPECT_NE(normal, disabled) << b->objectName().toStdString();
  }
}

TEST_F(MainWindowLayoutTest, CreationPreparesTheStartUpValues) {
  EXPECT_EQ(fake.player.Lifecycle.Now(), RunLifecycle::Stage::Starting);
  EXPECT_EQ(form.ReferenceLabel()->text().toStdString(), Windows1252ToUtf8(tandemia::build::ReferenceText));
  EXPECT_EQ(fake.player.StartDirectory, std::filesystem::current_path().string());
  EXPECT_TRUE(form.TickTimer()->isActive());
  EXPECT_TRUE(form.StripTimer()->isActive());
  EXPECT_EQ(form.TickTimer()->interval(), 1000);
  EXPECT_EQ(form.StripTimer()->interval(), 100);
}

TEST_F(MainWindowLayoutTest, ListViewsAreGridReportsOfWholeRowsNeverEdited) {
  for (auto* view : {form.TrackList(), form.AnnouncementList()}) {
    SCOPED_TRACE(view->objectName().toStdString());
    EXPECT_TRUE(view->showGrid());
    EXPECT_EQ(view->selectionMode(), QAbstractItemView::ExtendedSelection);
    EXPECT_EQ(view->selectionBehavior(), QAbstractItemView::SelectRows);
    EXPECT_EQ(view->editTriggers(), QAbstractItemView::NoEditTriggers);
    EXPECT_EQ(view->palette().color(QPalette::Base), QColor(230, 231, 226));
  }
  EXPECT_EQ(form.TrackList()->model()->headerData(1, Qt::Horizontal).toString(), "Título del tema");
  EXPECT_EQ(form.AnnouncementList()->model()->headerData(1, Qt::Horizontal).toString(),
            "Título de la locución");
}

// Which control takes the mouse at a point: the later control lies on top, and
// the frame around everything takes what nothing else covers.
TEST_F(MainWindowLayoutTest, TheTopmostControlTakesEachPoint) {
  // clang-format off
  const struct {
    QPoint at;
    const char* owner;
  } cases[] = {
      {{400, 60}, "Image1"},        // banner, nothing on it
      {{20, 36}, "Label6"},         // the caption drawn over the banner
      {{100, 56}, "Bevel2"},        // the strip's frame, over the strip and the banner
      {{480, 5}, "SpeedButton1"},   // "X" over the banner
      {{100, 200}, "ListView1"},    // a list view (its viewport)
      {{300, 200}, "ListView2"},
      {{250, 320}, "Bevel1"},       // bare window
  };
  // clang-format on
  for (const auto& c : cases) {
    QWidget* w = form.childAt(c.at);
    while (w && w->parentWidget() != &form) w = w->parentWidget();
    ASSERT_NE(w, nullptr) << c.owner;
    EXPECT_EQ(w->objectName().toStdString(), c.owner) << "at " << c.at.x() << "," << c.at.y();
  }
}

}  // namespace
