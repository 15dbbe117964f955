// The main window's controls: places, sizes, texts, looks and which control
// lies on top where they overlap.
#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QTableView>
#include <QToolButton>
#include <build_settings.h>
#include <filesystem>
#include <gtest/gtest.h>

#include "playback/ui/play_list_view.h"
#include "shell/main_window.h"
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

struct Place {
  const char* name;
  QRect rect;
  const char* text;  // caption, or nullptr for a picture or no text
};

// Labels may grow to the right when the stand-in face draws wider; everything
// else keeps its size exactly.
const Place Places[] = {
    {"Bevel1", {0, 0, 500, 450}, nullptr},
    {"Image1", {2, 2, 496, 68}, nullptr},
    {"Label1", {384, 432, 104, 16}, "Tandemia v 2.50"},
    {"SpeedButton1", {472, 0, 23, 22}, "X"},
    {"Label2", {8, 128, 133, 13}, "Listado de temas principales"},
    {"SpeedButton2", {448, 0, 23, 22}, "_"},
    {"Label3", {256, 128, 103, 13}, "Listado de locuciones"},
    {"SpeedButton3", {8, 80, 137, 33}, nullptr},
    {"SpeedButton4", {88, 328, 137, 33}, nullptr},
    {"SpeedButton5", {168, 128, 81, 17}, "Quitar temas"},
    {"SpeedButton6", {280, 328, 137, 33}, nullptr},
    {"SpeedButton7", {352, 80, 137, 33}, nullptr},
    {"PaintBox1", {8, 48, 313, 17}, nullptr},
    {"Label4", {8, 432, 23, 13}, "Ref: "},
    {"Label5", {32, 432, 249, 13}, nullptr},
    {"Label6", {8, 32, 88, 13}, "Estas escuchando"},
    {"Bevel2", {6, 46, 318, 22}, nullptr},
    {"SpeedButton8", {176, 80, 137, 33}, nullptr},
    {"SpeedButton9", {392, 128, 97, 17}, "Quitar locuciones"},
    {"Label7", {16, 368, 249, 16}, "¿Cómo informarse y contratar locuciones?"},
    {"SpeedButton10", {80, 392, 201, 22}, nullptr},
    {"SpeedButton11", {304, 392, 113, 22}, nullptr},
    {"ListView1", {8, 144, 241, 153}, nullptr},
    {"ListView2", {256, 144, 233, 153}, nullptr},
    {"CheckBox1", {8, 304, 145, 17}, "Reproducir aleatóriamente"},
};

TEST_F(MainWindowLayoutTest, EveryControlIsAtItsPlaceWithItsText) {
  for (const Place& p : Places) {
    SCOPED_TRACE(p.name);
    auto* w = form.findChild<QWidget*>(p.name);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->parentWidget(), &form);
    EXPECT_EQ(w->pos(), p.rect.topLeft());
    EXPECT_EQ(w->height(), p.rect.height());
    const bool grows = qobject_cast<QLabel*>(w) || qobject_cast<QCheckBox*>(w);
    if (grows && std::string(p.name) != "Label5")
      EXPECT_GE(w->width(), p.rect.width());
    else
      EXPECT_EQ(w->width(), p.rect.width());
    if (!p.text) continue;
    QString text;
    if (auto* l = qobject_cast<QLabel*>(w)) text = l->text();
    if (auto* b = qobject_cast<QAbstractButton*>(w)) text = b->text();
    EXPECT_EQ(text, QString::fromUtf8(p.text));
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
