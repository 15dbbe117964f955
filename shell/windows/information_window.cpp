/*
 * Builds a fixed-size window of coloured labels, two picture links and a close button, all at
 * fixed pixel places. The helpers in the unnamed namespace make the labels, the pictures and the
 * page addresses. A link can be used by mouse, through eventFilter, or by keyboard, through
 * MakeKeyboardLink, and both ways end in the same two handlers, which pass a page to the launcher.
 * The constructor leaves the window hidden, and the close button only hides it again, so one
 * object serves for repeated showings.
 */
#include "shell/windows/information_window.h"

#include <QFrame>
#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>
#include <QPushButton>
#include <QUrl>
#include <build_settings.h>

#include "common/ui/font_families.h"
#include "common/ui/keyboard_button.h"
#include "common/ui/link_picture.h"
#include "common/ui/pictures.h"
#include "shell/process/url_launcher.h"
#include "shell/windows/reference_text.h"

namespace {

// Fills both the window and its labels: the labels' opaque rectangles blend in only while the two
// colours are the same.
const QColor Background(206, 0, 0);
const QColor Gold(250, 188, 46);
const QColor Sky(185, 255, 255);

// "Arial" falls back to its metric twin, "Tahoma" to a sans of about its
// width (the wide DejaVu Sans would not fit the labels' places).
QFont LabelFont(bool tahoma, int pixels) {
  QFont font;
  if (tahoma)
    font.setFamilies(Installed(
        {QStringLiteral("Tahoma"), QStringLiteral("DejaVu Sans Condensed"), QStringLiteral("DejaVu Sans")}));
  else
    font.setFamilies(Installed({QStringLiteral("Arial"), QStringLiteral("Liberation Sans")}));
  font.setStyleHint(QFont::SansSerif);
  // In pixels, not points, so that the text keeps its proportion to the labels' pixel geometry
  // whatever the screen's resolution.
  font.setPixelSize(pixels);
  font.setBold(true);
  return font;
}

QLabel* MakeLabel(QWidget* parent, const char* name, const QString& text, const QRect& place,
                  const QColor& colour, bool tahoma, int pixels) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(QString::fromLatin1(name));
  label->setGeometry(place);
  label->setFont(LabelFont(tahoma, pixels));
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  QPalette pal = label->palette();
  // The automatic fill paints with the Window role and the text with WindowText, so both must be
  // set on the label's own palette.
  pal.setColor(QPalette::Window, Background);
  pal.setColor(QPalette::WindowText, colour);
  label->setPalette(pal);
  label->setAutoFillBackground(true);  // opaque, on the window's red
  return label;
}

// Both links show the same image; the object name, the spoken text and the place are what tell
// them apart.
QLabel* MakePicture(QWidget* parent, const char* name, const QString& spoken, const QRect& place) {
  auto* picture = new LinkPicture(spoken, parent);
  picture->setObjectName(QString::fromLatin1(name));
  picture->setGeometry(place);
  picture->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  picture->setPixmap(Picture(QStringLiteral(":/pictures/entrar.png")));
  return picture;
}

// Joins the two as plain text and adds no slash, which is why the paths passed in begin with one.
QUrl VendorPage(const char* path) {
  return QUrl(QString::fromUtf8(tandemia::build::VendorSiteAddress) + QString::fromLatin1(path));
}

}  // namespace

InformationWindow::InformationWindow(UrlLauncher& launcher, QWidget* mainWindow)
    : QWidget(mainWindow, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      launcher_(launcher) {
  setObjectName(QStringLiteral("TForm5"));
  const QString phone = QString::fromUtf8(tandemia::build::VendorInfoPhone);
  setWindowTitle(QStringLiteral("Información ") + phone);
  setFixedSize(Width, Height);
  // Qt leaves this window out when it decides whether the last window has closed and the
  // application should quit.
  setAttribute(Qt::WA_QuitOnClose, false);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, Background);
  setPalette(pal);
  setAutoFillBackground(true);

  // Created in this order, so each later control lies above the earlier ones.
  frame_ = new QFrame(this);
  frame_->setObjectName(QStringLiteral("Bevel1"));
  frame_->setGeometry(0, 0, 529, 257);
  frame_->setFrameShape(QFrame::Box);
  frame_->setFrameShadow(QFrame::Sunken);  // a sunken box is drawn etched
  frame_->setAttribute(Qt::WA_TransparentForMouseEvents);

  // Made empty; ShowReference fills it at the end of the constructor.
  referenceLabel_ = MakeLabel(this, "Label1", QString(), {80, 8, 425, 33}, Qt::white, false, 27);
  refLabel_ = MakeLabel(this, "Label4", QStringLiteral("Ref: "), {24, 8, 57, 33}, Gold, false, 27);
  titleLabel_ =
      MakeLabel(this, "Label2", QStringLiteral("Información Tandemia"), {56, 40, 420, 42}, Sky, true, 35);
  // The title ends at row 81 (40 + 42 - 1) and this label starts at row 80. Made later and opaque,
  // it covers the title's last two rows where they overlap, so changing the order of creation
  // changes what is seen.
  phoneLabel_ = MakeLabel(this, "Label3", phone, {56, 80, 238, 45}, Gold, true, 37);
  hoursLabel_ =
      MakeLabel(this, "Label5", QStringLiteral("Ver Horarios"), {184, 120, 193, 33}, Qt::white, false, 27);
  ordersLabel_ = MakeLabel(this, "Label6", QStringLiteral("Pedidos Por Internet"), {24, 160, 353, 32},
                           Qt::white, true, 32);
  hoursPicture_ = MakePicture(this, "Image1", QStringLiteral("Ver horarios"), {376, 112, 130, 40});
  ordersPicture_ = MakePicture(this, "Image2", QStringLiteral("Pedidos por Internet"), {376, 168, 130, 40});
  hoursPicture_->installEventFilter(this);
  ordersPicture_->installEventFilter(this);
  // Links reached by Tab, opened by Enter or Space.
  MakeKeyboardLink(hoursPicture_, [this] { OnHoursClicked(); });
  MakeKeyboardLink(ordersPicture_, [this] { OnOrdersClicked(); });

  closeButton_ = new QPushButton(QStringLiteral("Cerrar"), this);
  closeButton_->setObjectName(QStringLiteral("Button1"));
  closeButton_->setGeometry(424, 224, 83, 25);
  closeButton_->setAutoDefault(false);
  connect(closeButton_, &QPushButton::clicked, this, &InformationWindow::OnCloseClicked);
  MakeKeyboardButton(closeButton_);
  PressOnEscape(this, closeButton_);

  ShowReference();
}

// The label keeps its own copy of the text, so a changed reference appears only when this is
// called again.
void InformationWindow::ShowReference() { referenceLabel_->setText(ReferenceLabelText()); }

bool InformationWindow::eventFilter(QObject* watched, QEvent* event) {
  if ((watched == hoursPicture_ || watched == ordersPicture_) &&
      event->type() == QEvent::MouseButtonRelease) {
    auto* mouse = static_cast<QMouseEvent*>(event);
    // The cast holds because the test above lets through only the two pictures, both of them
    // QLabels.
    auto* picture = static_cast<QLabel*>(watched);
    // The release goes to the picture that was pressed, wherever the pointer is by then. On a
    // picture of 130 by 40 pixels, letting go at (129, 39) opens the page, and at (130, 39) it
    // does not.
    if (mouse->button() == Qt::LeftButton && picture->rect().contains(mouse->position().toPoint())) {
      if (watched == hoursPicture_)
        OnHoursClicked();
      else
        OnOrdersClicked();
      // A handled click stops here; other events, such as a right-button release, go on to the
      // picture as usual.
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

// The window stays shown while the page opens, so the other link can still be used.
void InformationWindow::OnHoursClicked() { launcher_.Open(VendorPage("/horarios.html")); }

void InformationWindow::OnOrdersClicked() { launcher_.Open(VendorPage("/pedidos/index.html")); }

// Hides without deleting: the main window, as parent, still owns this window and deletes it with
// itself.
void InformationWindow::OnCloseClicked() { hide(); }
