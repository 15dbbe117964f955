// The information window: places, texts and colours, the two link pictures,
// and its place kept from one showing to the next.
#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <build_settings.h>
#include <gtest/gtest.h>
#include <vector>

#include "shell/process/url_launcher.h"
#include "shell/windows/information_window.h"
#include "shell/windows/window_placement.h"
#include "text/core/windows1252.h"

namespace {

// Keeps the addresses the window asks to open instead of starting a browser, so a test can tell
// which link was pressed and that nothing else was. The tests build an InformationWindow on it,
// read its controls, and press them through ClickAt at window coordinates, as a pointer would.
class RecordingLauncher : public UrlLauncher {
 public:
  void Open(const QUrl& url) override { urls.push_back(url); }
  std::vector<QUrl> urls;
};

// Presses whatever child lies at the point, so a control that is misplaced or covered is noticed.
// The ASSERT leaves only this helper; the calling test goes on.
void ClickAt(QWidget& window, QPoint point) {
  QWidget* target = window.childAt(point);
  ASSERT_NE(target, nullptr);
  // mouseClick takes a point in the target's own coordinates, not the window's.
  const QPoint local = target->mapFrom(&window, point);
  QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, local);
}

// Expected both as the window's background and as the labels' own, so that the labels blend into
// it.
const QColor Red(206, 0, 0);

TEST(InfoWindowTest, HiddenAtCreationWithItsTitleSizeAndColour) {
  RecordingLauncher launcher;
  InformationWindow form(launcher, nullptr);
  EXPECT_FALSE(form.isVisible());
  EXPECT_EQ(form.windowTitle(),
            QString::fromUtf8("Información ") + QString::fromUtf8(tandemia::build::VendorInfoPhone));
  EXPECT_EQ(form.size(), QSize(529, 257));
  EXPECT_TRUE(form.windowFlags() & Qt::FramelessWindowHint);
  EXPECT_TRUE(form.windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_EQ(form.palette().color(QPalette::Window), Red);
  EXPECT_EQ(form.Frame()->geometry(), QRect(0, 0, 529, 257));
  EXPECT_EQ(form.HoursPicture()->geometry(), QRect(376, 112, 130, 40));
  EXPECT_EQ(form.OrdersPicture()->geometry(), QRect(376, 168, 130, 40));
  EXPECT_EQ(form.CloseButton()->geometry(), QRect(424, 224, 83, 25));
  EXPECT_EQ(form.CloseButton()->text(), "Cerrar");
}

TEST(InfoWindowTest, LabelsTextsPlacesColoursAndFonts) {
  RecordingLauncher launcher;
  InformationWindow form(launcher, nullptr);
  const QColor white(255, 255, 255), gold(250, 188, 46), sky(185, 255, 255);
  struct Case {
    QLabel* label;
    QString text;
    QRect place;
    QColor colour;
    const char* family;
    int pixels;
  };
  // clang-format off
  const Case cases[] = {
      {form.ReferenceLabel(), QString::fromStdString(Windows1252ToUtf8(tandemia::build::ReferenceText)), {80, 8, 425, 33}, white, "Arial", 27},
      {form.RefLabel(), "Ref: ", {24, 8, 57, 33}, gold, "Arial", 27},
      {form.TitleLabel(), QString::fromUtf8("Información Tandemia"), {56, 40, 420, 42}, sky, "Tahoma", 35},
      {form.PhoneLabel(), QString::fromUtf8(tandemia::build::VendorInfoPhone), {56, 80, 238, 45}, gold, "Tahoma", 37},
      {form.HoursLabel(), "Ver Horarios", {184, 120, 193, 33}, white, "Arial", 27},
      {form.OrdersLabel(), "Pedidos Por Internet", {24, 160, 353, 32}, white, "Tahoma", 32},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label->objectName().toStdString());
    EXPECT_EQ(c.label->text(), c.text);
    // The labels have fixed places, and some designed rectangles touch or overlap, so a change to
    // one can reach its neighbours.
    EXPECT_EQ(c.label->geometry(), c.place);
    EXPECT_EQ(c.label->palette().color(QPalette::WindowText), c.colour);
    // Without this flag a label does not paint its palette's Window colour, and the check after it
    // would say nothing about what is seen.
    EXPECT_TRUE(c.label->autoFillBackground());
    EXPECT_EQ(c.label->palette().color(QPalette::Window), Red);
    // value(0) gives an empty string for an empty list, so a label with no family fails the
    // comparison instead of reading out of range.
    EXPECT_EQ(c.label->font().families().value(0), c.family);
    EXPECT_GE(c.label->font().families().size(), 2) << "a fallback family is named";
    EXPECT_EQ(c.label->font().pixelSize(), c.pixels);
    EXPECT_TRUE(c.label->font().bold());
  }
}

TEST(InfoWindowTest, EachLinkPictureOpensItsOwnPageAndTheWindowStaysOpen) {
  RecordingLauncher launcher;
  InformationWindow form(launcher, nullptr);
  form.show();
  const QString site = QString::fromUtf8(tandemia::build::VendorSiteAddress);
  // The hours picture covers x 376 to 505 and y 112 to 151, and the orders picture the same x and
  // y 168 to 207; both points fall inside, near opposite corners.
  ClickAt(form, {380, 130});  // the opening-hours picture, beside "Ver Horarios"
  ClickAt(form, {500, 200});  // the ordering picture, beside "Pedidos Por Internet"
  ASSERT_EQ(launcher.urls.size(), 2u);
  EXPECT_EQ(launcher.urls[0], QUrl(site + "/horarios.html"));
  EXPECT_EQ(launcher.urls[1], QUrl(site + "/pedidos/index.html"));
  EXPECT_TRUE(form.isVisible());

  // The labels beside them open nothing.
  ClickAt(form, {200, 130});
  // (200, 130) lies on the hours label, which starts at (184, 120) and is 193 by 33; the count
  // must stay at the two from the pictures.
  EXPECT_EQ(launcher.urls.size(), 2u);
}

TEST(InfoWindowTest, CerrarHidesAndTheNextShowKeepsThePlace) {
  RecordingLauncher launcher;
  InformationWindow form(launcher, nullptr);
  ShowAndRaise(&form, FirstPlace::Desktop);
  // Moved after the first showing, as a user would drag it, so the second ShowAndRaise must leave
  // the place alone although it is given FirstPlace::Desktop again.
  form.move(33, 44);
  // Inside "Cerrar", which starts at (424, 224) and is 83 by 25.
  ClickAt(form, {460, 236});
  EXPECT_FALSE(form.isVisible());
  ShowAndRaise(&form, FirstPlace::Desktop);
  EXPECT_TRUE(form.isVisible());
  EXPECT_EQ(form.pos(), QPoint(33, 44));
  EXPECT_TRUE(launcher.urls.empty());
}

}  // namespace
