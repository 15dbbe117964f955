// The main window's controls: their texts, colours and fonts, made in the
// order of the table of places (shell/windows/main_window_places.h), so that a later
// sibling lies above an earlier one.
#include <QCheckBox>
#include <QFrame>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QShortcut>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <build_settings.h>
#include <iterator>
#include <utility>

#include "common/ui/accessible_windows.h"
#include "common/ui/font_families.h"
#include "common/ui/keyboard_button.h"
#include "common/ui/pictures.h"
#include "display/ui/now_playing_strip.h"
#include "playback/ui/play_list_model.h"
#include "playback/ui/play_list_view.h"
#include "shell/player/player.h"
#include "shell/windows/main_window.h"
#include "shell/windows/main_window_places.h"
#include "shell/windows/schedule_rows.h"
#include "text/core/windows1252.h"

// The pictures are compiled into the static UI library; naming its resource
// here keeps the linker from dropping them.
static void LoadPictures() { Q_INIT_RESOURCE(tandemia); }

namespace {

const QColor WindowColour(211, 44, 44);
const QColor ListColour(230, 231, 226);

// "MS Sans Serif" and its kin are not on Linux: the family is asked for first
// and a metric-close free family follows, so texts keep about the widths the
// layout was drawn for.
QFont SansFont(int pixels, bool bold = false) {
  QFont font;
  font.setFamilies(Installed({"MS Sans Serif", "Liberation Sans", "Arial", "DejaVu Sans"}));
  font.setStyleHint(QFont::SansSerif);
  font.setPixelSize(pixels);
  font.setBold(bold);
  return font;
}

QFont ArialFont(int pixels) {
  QFont font;
  font.setFamilies(Installed({"Arial", "Liberation Sans", "DejaVu Sans"}));
  font.setStyleHint(QFont::SansSerif);
  font.setPixelSize(pixels);
  return font;
}

// The lists' "MS Serif" 8 px: a bitmap face, absent here, and a scalable serif
// drawn that small is unreadable, so a sans face one pixel taller follows.
QFont ListFont() {
  QFont font;
  font.setFamilies(Installed({"MS Serif", "Liberation Sans", "DejaVu Sans"}));
  font.setStyleHint(QFont::SansSerif);
  font.setPixelSize(9);
  return font;
}

QRect Rect(const ControlPlace& place) { return {place.Left, place.Top, place.Width, place.Height}; }

void SetTextColour(QWidget* w, const QColor& colour) {
  QPalette p = w->palette();
  p.setColor(QPalette::WindowText, colour);
  p.setColor(QPalette::ButtonText, colour);
  p.setColor(QPalette::Text, colour);
  w->setPalette(p);
}

// A label keeps its place; it grows to the right when the face that stands in
// for the designed one draws its text wider than the designed width.
QLabel* MakeLabel(QWidget* parent, const ControlPlace& place, const QString& text, const QColor& colour,
                  const QFont& font) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(place.Name);
  label->setFont(font);
  QRect rect = Rect(place);
  rect.setWidth(std::max(rect.width(), label->fontMetrics().horizontalAdvance(text) + 1));
  label->setGeometry(rect);
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  label->setWordWrap(false);
  SetTextColour(label, colour);
  return label;
}

QFrame* MakeBevel(QWidget* parent, const ControlPlace& place) {
  auto* bevel = new QFrame(parent);
  bevel->setObjectName(place.Name);
  bevel->setGeometry(Rect(place));
  bevel->setFrameStyle(QFrame::Box | QFrame::Sunken);  // an etched line
  bevel->setLineWidth(1);
  return bevel;
}

QToolButton* MakeFlatButton(QWidget* parent, const ControlPlace& place) {
  auto* button = new QToolButton(parent);
  button->setObjectName(place.Name);
  button->setGeometry(Rect(place));
  button->setAutoRaise(true);  // flat until the pointer is over it
  MakeKeyboardButton(button);
  return button;
}

QToolButton* MakeCaptionButton(QWidget* parent, const ControlPlace& place, const QString& caption,
                               const QColor& colour) {
  QToolButton* button = MakeFlatButton(parent, place);
  button->setText(caption);
  button->setToolButtonStyle(Qt::ToolButtonTextOnly);
  SetTextColour(button, colour);
  return button;
}

// The "_" of a caption button drawn as the bar a bold bitmap face gives it,
// 9 pixels by 2 in `colour`: a vector face draws its underscore one faint
// pixel thick. The bar lies at the foot of a 9 x 12 picture, which the
// button centres, so that it sits in the lower half as a minimise mark does.
// The button keeps "_" as its text.
void ShowUnderscoreAsBar(QToolButton* button, const QColor& colour) {
  QPixmap mark(9, 12);
  mark.fill(Qt::transparent);
  QPainter(&mark).fillRect(0, 10, 9, 2, colour);
  button->setIcon(QIcon(mark));
  button->setIconSize(mark.size());
  button->setToolButtonStyle(Qt::ToolButtonIconOnly);
}

// A picture button. `twoLooks`: the picture holds the enabled look in its left
// half and the disabled look in its right half. Without the picture the button
// shows `fallback` as its caption.
QToolButton* MakePictureButton(QWidget* parent, const ControlPlace& place, const QString& picture,
                               bool twoLooks, const QString& fallback) {
  QToolButton* button = MakeFlatButton(parent, place);
  const QPixmap pixmap = Picture(picture);
  if (pixmap.isNull()) {
    button->setText(fallback);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    SetTextColour(button, Qt::white);
    return button;
  }
  QIcon icon;
  QSize size = pixmap.size();
  if (twoLooks) {
    size.setWidth(pixmap.width() / 2);
    icon.addPixmap(pixmap.copy(0, 0, size.width(), size.height()), QIcon::Normal);
    icon.addPixmap(pixmap.copy(size.width(), 0, size.width(), size.height()), QIcon::Disabled);
  } else {
    icon.addPixmap(pixmap, QIcon::Normal);
  }
  button->setIcon(icon);
  button->setIconSize(size);
  button->setToolButtonStyle(Qt::ToolButtonIconOnly);
  button->setToolTip(fallback);
  return button;
}

PlayListView* MakeListView(QWidget* parent, const ControlPlace& place, PlayListModel* model) {
  auto* view = new PlayListView(parent);
  view->setObjectName(place.Name);
  view->setGeometry(Rect(place));
  view->setFont(ListFont());
  view->horizontalHeader()->setFont(ListFont());
  QPalette p = view->palette();
  p.setColor(QPalette::Base, ListColour);
  p.setColor(QPalette::Text, Qt::black);
  // Not the window's red: the grid, the scroll bars and the corner are a light
  // grey, so the lists stand out from the window.
  p.setColor(QPalette::Window, QColor(240, 240, 240));
  p.setColor(QPalette::Button, QColor(240, 240, 240));
  p.setColor(QPalette::Mid, QColor(160, 160, 160));
  p.setColor(QPalette::Dark, QColor(160, 160, 160));
  view->setPalette(p);
  view->SetListModel(model);
  return view;
}

}  // namespace

void MainWindow::BuildControls() {
  LoadPictures();
  setObjectName("Form1");
  setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
  setFixedSize(Rect(MainWindowPlace("Form1")).size());
  setWindowTitle(QStringLiteral("Tandemia Reproductor multimedia"));
  setWindowIcon(QIcon(Picture(QStringLiteral(":/pictures/icon.png"))));
  setAutoFillBackground(true);
  QPalette p = palette();
  p.setColor(QPalette::Window, WindowColour);
  p.setColor(QPalette::WindowText, Qt::black);
  setPalette(p);
  setFont(SansFont(11));

  frame_ = MakeBevel(this, MainWindowPlace("Bevel1"));

  banner_ = new QLabel(this);
  banner_->setObjectName("Image1");
  banner_->setGeometry(Rect(MainWindowPlace("Image1")));
  banner_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  banner_->setPixmap(Picture(QStringLiteral(":/pictures/banner.png")));
  banner_->setScaledContents(false);
  banner_->setCursor(Qt::SizeAllCursor);
  banner_->installEventFilter(this);

  versionLabel_ =
      MakeLabel(this, MainWindowPlace("Label1"), QStringLiteral("Tandemia v 2.50"), Qt::white, ArialFont(13));

  closeButton_ = MakeCaptionButton(this, MainWindowPlace("SpeedButton1"), "X", Qt::red);
  closeButton_->setFont(SansFont(13, true));
  closeButton_->setCursor(Qt::PointingHandCursor);

  trackListLabel_ = MakeLabel(this, MainWindowPlace("Label2"), QStringLiteral("Listado de temas principales"),
                              Qt::white, SansFont(11));

  minimiseButton_ = MakeCaptionButton(this, MainWindowPlace("SpeedButton2"), "_", QColor(0, 255, 255));
  minimiseButton_->setFont(SansFont(13, true));
  ShowUnderscoreAsBar(minimiseButton_, QColor(0, 255, 255));

  announcementListLabel_ = MakeLabel(this, MainWindowPlace("Label3"), QStringLiteral("Listado de locuciones"),
                                     Qt::white, SansFont(11));

  addTracksButton_ = MakePictureButton(this, MainWindowPlace("SpeedButton3"), ":/pictures/agregar_temas.png",
                                       false, "Agregar Temas");
  playButton_ = MakePictureButton(this, MainWindowPlace("SpeedButton4"), ":/pictures/reproducir.png", true,
                                  "REPRODUCIR");
  removeTracksButton_ =
      MakeCaptionButton(this, MainWindowPlace("SpeedButton5"), QStringLiteral("Quitar temas"), Qt::white);
  stopButton_ =
      MakePictureButton(this, MainWindowPlace("SpeedButton6"), ":/pictures/parar.png", true, "PARAR");
  stopButton_->setEnabled(false);
  settingsButton_ = MakePictureButton(this, MainWindowPlace("SpeedButton7"), ":/pictures/configuracion.png",
                                      false, QStringLiteral("Configuración"));

  strip_ = new NowPlayingStrip(this);
  strip_->setObjectName("PaintBox1");
  // The strip has the size of its own surface.
  strip_->move(Rect(MainWindowPlace("PaintBox1")).topLeft());

  refLabel_ = MakeLabel(this, MainWindowPlace("Label4"), QStringLiteral("Ref: "), Qt::black, SansFont(11));
  // Fixed size: only what fits 249 pixels of the reference text shows.
  referenceLabel_ = MakeLabel(this, MainWindowPlace("Label5"), QString(), Qt::white, SansFont(11));
  listeningLabel_ =
      MakeLabel(this, MainWindowPlace("Label6"), QStringLiteral("Estas escuchando"), Qt::black, SansFont(11));

  stripFrame_ = MakeBevel(this, MainWindowPlace("Bevel2"));

  addAnnouncementsButton_ = MakePictureButton(this, MainWindowPlace("SpeedButton8"),
                                              ":/pictures/agregar_locucion.png", false, "Agregar Locucion");
  removeAnnouncementsButton_ = MakeCaptionButton(this, MainWindowPlace("SpeedButton9"),
                                                 QStringLiteral("Quitar locuciones"), Qt::white);

  informationLabel_ =
      MakeLabel(this, MainWindowPlace("Label7"), QStringLiteral("¿Cómo informarse y contratar locuciones?"),
                Qt::black, SansFont(13));

  informationButton_ = MakePictureButton(this, MainWindowPlace("SpeedButton10"), ":/pictures/informacion.png",
                                         false, QStringLiteral("Pulse Aquí para mas información"));
  helpButton_ =
      MakePictureButton(this, MainWindowPlace("SpeedButton11"), ":/pictures/ayuda.png", false, "AYUDA");

  trackModel_ = new PlayListModel(player_.Tracks, QStringLiteral("Título del tema"), this);
  trackList_ = MakeListView(this, MainWindowPlace("ListView1"), trackModel_);
  trackList_->viewport()->installEventFilter(this);

  announcementModel_ =
      new PlayListModel(player_.Announcements, QStringLiteral("Título de la locución"), this);
  announcementList_ = MakeListView(this, MainWindowPlace("ListView2"), announcementModel_);
  // The spots out of their schedule now, in italics.
  scheduleRows_ = new ScheduleRows(
      *announcementModel_, player_.Schedules, [] { return std::chrono::system_clock::now(); }, this);

  randomBox_ = new QCheckBox(QStringLiteral("Reproducir aleatóriamente"), this);
  randomBox_->setObjectName("CheckBox1");
  {
    // Only the caption is white: the check mark keeps the box's own colours,
    // or a ticked box would hardly show.
    QPalette p = randomBox_->palette();
    p.setColor(QPalette::WindowText, Qt::white);
    randomBox_->setPalette(p);
  }
  {
    // The box grows to the right when the stand-in face draws its caption wider.
    QRect place = Rect(MainWindowPlace("CheckBox1"));
    place.setWidth(std::max(place.width(), randomBox_->sizeHint().width()));
    randomBox_->setGeometry(place);
  }

  tickTimer_ = new QTimer(this);
  tickTimer_->setObjectName("Timer1");
  tickTimer_->setInterval(1000);
  stripTimer_ = new QTimer(this);
  stripTimer_->setObjectName("Timer2");
  stripTimer_->setInterval(100);

  connect(closeButton_, &QToolButton::clicked, this, &MainWindow::OnCloseClicked);
  connect(minimiseButton_, &QToolButton::clicked, this, &MainWindow::OnMinimiseClicked);
  connect(addTracksButton_, &QToolButton::clicked, this, &MainWindow::OnAddTracksClicked);
  connect(playButton_, &QToolButton::clicked, this, &MainWindow::OnPlayClicked);
  connect(removeTracksButton_, &QToolButton::clicked, this, &MainWindow::OnRemoveTracksClicked);
  connect(stopButton_, &QToolButton::clicked, this, &MainWindow::OnStopClicked);
  connect(settingsButton_, &QToolButton::clicked, this, &MainWindow::OnSettingsClicked);
  connect(addAnnouncementsButton_, &QToolButton::clicked, this, &MainWindow::OnAddAnnouncementsClicked);
  connect(removeAnnouncementsButton_, &QToolButton::clicked, this, &MainWindow::OnRemoveAnnouncementsClicked);
  connect(informationButton_, &QToolButton::clicked, this, &MainWindow::OnInformationClicked);
  connect(helpButton_, &QToolButton::clicked, this, &MainWindow::OnHelpClicked);
  // Delete in a list asks and removes as the list's "Quitar" button.
  connect(trackList_, &PlayListView::DeletePressed, this, &MainWindow::OnRemoveTracksClicked);
  // Enter on a track is the double-click's jump; on an announcement, as a
  // double-click there, it does nothing.
  connect(trackList_, &PlayListView::EnterPressed, this, &MainWindow::OnTrackDoubleClicked);
  connect(announcementList_, &PlayListView::DeletePressed, this, &MainWindow::OnRemoveAnnouncementsClicked);
  connect(tickTimer_, &QTimer::timeout, this, &MainWindow::OnTick);
  connect(stripTimer_, &QTimer::timeout, this, &MainWindow::OnStripTick);
  SetUpKeyboard();
}

void MainWindow::SetUpKeyboard() {
  ReadOwnWindowsAsWindows();
  // What a screen reader says of each control; the pictures' words are in
  // their pictures alone.
  const std::pair<QWidget*, QString> names[] = {
      {closeButton_, QStringLiteral("Cerrar")},
      {minimiseButton_, QStringLiteral("Minimizar")},
      {addTracksButton_, QStringLiteral("Agregar temas")},
      {playButton_, QStringLiteral("Reproducir")},
      {removeTracksButton_, QStringLiteral("Quitar temas")},
      {stopButton_, QStringLiteral("Parar")},
      {settingsButton_, QStringLiteral("Configuración")},
      {addAnnouncementsButton_, QStringLiteral("Agregar locución")},
      {removeAnnouncementsButton_, QStringLiteral("Quitar locuciones")},
      {informationButton_, QStringLiteral("Más información")},
      {helpButton_, QStringLiteral("Ayuda")},
      {trackList_, QStringLiteral("Lista de temas principales")},
      {announcementList_, QStringLiteral("Lista de locuciones")},
      {randomBox_, QStringLiteral("Reproducir aleatoriamente")},
      {banner_, QStringLiteral("Tandemia")},
  };
  for (const auto& [control, name] : names) control->setAccessibleName(name);
  closeButton_->setAccessibleDescription(QStringLiteral("Guarda las listas y cierra el reproductor"));
  minimiseButton_->setAccessibleDescription(QStringLiteral("Minimiza todas las ventanas del reproductor"));

  // Tab goes row by row from the top, left to right within a row.
  QWidget* const order[] = {minimiseButton_,
                            closeButton_,
                            addTracksButton_,
                            addAnnouncementsButton_,
                            settingsButton_,
                            removeTracksButton_,
                            removeAnnouncementsButton_,
                            trackList_,
                            announcementList_,
                            randomBox_,
                            playButton_,
                            stopButton_,
                            informationButton_,
                            helpButton_};
  for (std::size_t i = 1; i < std::size(order); ++i) setTabOrder(order[i - 1], order[i]);
  // The focus starts in the track list, as it did before Tab reached the buttons.
  trackList_->setFocus(Qt::OtherFocusReason);

  // The conventional keys; none of them is one that the lists use.
  PressOnShortcut(helpButton_, QKeySequence(Qt::Key_F1), Qt::ApplicationShortcut);
  PressOnShortcut(closeButton_, QKeySequence(Qt::ControlModifier | Qt::Key_Q));
  PressOnShortcut(settingsButton_, QKeySequence(Qt::ControlModifier | Qt::Key_Comma));
  PressOnShortcut(playButton_, QKeySequence(Qt::Key_MediaPlay));
  PressOnShortcut(stopButton_, QKeySequence(Qt::Key_MediaStop));
  auto* playOrStop = new QShortcut(QKeySequence(Qt::Key_MediaTogglePlayPause), this);
  connect(playOrStop, &QShortcut::activated, this, [this] {
    if (playButton_->isEnabled())
      playButton_->click();
    else if (stopButton_->isEnabled())
      stopButton_->click();
  });
}
