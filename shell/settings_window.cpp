/*
 * Builds a fixed-size window whose two number fields and the shared ScheduleSettings are kept in
 * step. An edit goes from field to settings through textChanged; ShowSettings goes the other way
 * and then stores what the fields made of the values. Edits take effect as they are made, so there
 * is nothing to confirm or cancel, and closing with the button only hides the window.
 */
#include "shell/settings_window.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>

namespace {

// The size is in pixels, not points, so the text keeps fitting the fixed rectangles below whatever
// the screen's DPI.
QFont WindowFont(bool bold) {
  QFont font;
  font.setFamilies(
      {QStringLiteral("MS Sans Serif"), QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")});
  font.setStyleHint(QFont::SansSerif);
  font.setPixelSize(11);
  font.setBold(bold);
  return font;
}

QLabel* MakeLabel(QWidget* parent, const char* name, const QString& text, const QRect& place) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(QString::fromLatin1(name));
  label->setGeometry(place);
  label->setFont(WindowFont(true));
  return label;
}

SpinEdit* MakeSpinEdit(QWidget* parent, const char* name, const QRect& place) {
  auto* edit = new SpinEdit(parent);
  edit->setObjectName(QString::fromLatin1(name));
  edit->setGeometry(place);
  return edit;
}

}  // namespace

// Keeps a reference to `settings`, which must outlive the window. With Qt::Dialog the window is a
// top-level one of its own, yet it is still deleted with mainWindow.
SettingsWindow::SettingsWindow(ScheduleSettings& settings, QWidget* mainWindow)
    : QWidget(mainWindow, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                              Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint |
                              Qt::MSWindowsFixedSizeDialogHint),
      settings_(settings) {
  setObjectName(QStringLiteral("TForm3"));
  setWindowTitle(QStringLiteral("Configuración"));
  setFixedSize(329, 199);
  setFont(WindowFont(false));
  // Qt leaves this window out when it decides whether the last one has closed, so it neither ends
  // the program nor keeps it running.
  setAttribute(Qt::WA_QuitOnClose, false);
  QPalette pal = palette();
  const QColor buttonFace = pal.color(QPalette::Button);
  pal.setColor(QPalette::Window, buttonFace);
  setPalette(pal);
  setAutoFillBackground(true);

  PageControl1 = new QTabWidget(this);
  PageControl1->setObjectName(QStringLiteral("PageControl1"));
  PageControl1->setGeometry(0, 0, 329, 161);
  // Made without a parent: addTab hands the page to the tab widget, which deletes it.
  TabSheet2 = new QWidget;
  TabSheet2->setObjectName(QStringLiteral("TabSheet2"));
  PageControl1->addTab(TabSheet2, QStringLiteral("Principal"));

  // Places from here on are relative to the page, and no layout adjusts them. Label4 ends at 8 +
  // 188 = 196, 4 pixels before SpinEdit3 at 200, so a longer text or larger font needs new
  // numbers.
  Label4 =
      MakeLabel(TabSheet2, "Label4", QStringLiteral("Hacer un corte publicitario cada "), {8, 16, 188, 13});
  SpinEdit3 = MakeSpinEdit(TabSheet2, "SpinEdit3", {200, 16, 49, 22});
  Label5 = MakeLabel(TabSheet2, "Label5", QStringLiteral("temas."), {256, 16, 38, 13});
  Label6 = MakeLabel(TabSheet2, "Label6", QStringLiteral("Serán reproducidas"), {8, 48, 111, 13});
  SpinEdit4 = MakeSpinEdit(TabSheet2, "SpinEdit4", {128, 48, 49, 22});
  Label7 = MakeLabel(TabSheet2, "Label7", QStringLiteral("locuciones."), {184, 48, 66, 13});

  Memo2 = new QPlainTextEdit(TabSheet2);
  Memo2->setObjectName(QStringLiteral("Memo2"));
  Memo2->setGeometry(0, 80, 321, 49);
  Memo2->setReadOnly(true);
  Memo2->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  Memo2->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  Memo2->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  QPalette memoPal = Memo2->palette();
  // Base is the role a text edit fills its background with; in the button colour the read-only
  // note blends into the window.
  memoPal.setColor(QPalette::Base, buttonFace);
  Memo2->setPalette(memoPal);
  Memo2->setPlainText(
      QStringLiteral("Seleccione en este panel la frecuencia con la que se \n"
                     "reproducirán las locuciones. Elija en primer lugar cada cuantos \n"
                     "temas sonará una locución, seguidamente seleccione cuantas \n"
                     "locuciones sonarán en ese corte publicitario."));

  Button1 = new QPushButton(QStringLiteral("Cerrar"), this);
  Button1->setObjectName(QStringLiteral("Button1"));
  Button1->setGeometry(224, 168, 105, 25);
  Button1->setAutoDefault(false);
  connect(Button1, &QPushButton::clicked, this, &SettingsWindow::Button1Click);

  // Every change of a field's text, typed, stepped or set by the program.
  connect(SpinEdit3, &QLineEdit::textChanged, this,
          [this] { settings_.TracksBetweenBreaks = SpinEdit3->Value(); });
  connect(SpinEdit4, &QLineEdit::textChanged, this,
          [this] { settings_.AnnouncementsPerBreak = SpinEdit4->Value(); });
  // Comes after the connections and gives the fields their first values. The settings announce no
  // changes, so code that writes them later has to call this again.
  ShowSettings();
}

void SettingsWindow::Button1Click() { hide(); }

void SettingsWindow::ShowSettings() {
  // A text that stays as it was sends no change, and the settings may hold a
  // number that the field has just bounded: each is read back at once.
  SpinEdit3->SetValue(settings_.TracksBetweenBreaks);
  // With the range 1..999, a stored 0 shows as 1. If the field already read 1, no textChanged
  // comes and only this line turns the stored 0 into 1.
  settings_.TracksBetweenBreaks = SpinEdit3->Value();
  SpinEdit4->SetValue(settings_.AnnouncementsPerBreak);
  settings_.AnnouncementsPerBreak = SpinEdit4->Value();
}
