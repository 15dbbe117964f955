#include "shell/windows/settings_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>

#include "common/ui/error_report.h"
#include "common/ui/font_families.h"
#include "common/ui/keyboard_button.h"
#include "shell/windows/chain_page.h"
#include "shell/windows/opening_hours_page.h"
#include "shell/windows/page_tabs.h"
#include "text/core/windows1252.h"

namespace {

QFont WindowFont(bool bold) {
  QFont font;
  font.setFamilies(Installed(
      {QStringLiteral("MS Sans Serif"), QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")}));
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

SettingsWindow::SettingsWindow(ScheduleSettings& settings, QWidget* mainWindow, LevelSettings* levels,
                               OpeningHours* hours)
    : QWidget(mainWindow, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                              Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint |
                              Qt::MSWindowsFixedSizeDialogHint),
      settings_(settings),
      levels_(levels ? *levels : ownLevels_) {
  setObjectName(QStringLiteral("TForm3"));
  setWindowTitle(QStringLiteral("Configuración"));
  setFixedSize(329, 199);
  setFont(WindowFont(false));
  setAttribute(Qt::WA_QuitOnClose, false);
  QPalette pal = palette();
  const QColor buttonFace = pal.color(QPalette::Button);
  pal.setColor(QPalette::Window, buttonFace);
  setPalette(pal);
  setAutoFillBackground(true);

  tabs_ = new PageTabs(this);
  tabs_->setObjectName(QStringLiteral("PageControl1"));
  tabs_->setGeometry(0, 0, 329, 161);
  mainPage_ = new QWidget;
  mainPage_->setObjectName(QStringLiteral("TabSheet2"));
  tabs_->addTab(mainPage_, QStringLiteral("Principal"));

  everyLabel_ =
      MakeLabel(mainPage_, "Label4", QStringLiteral("Hacer un corte publicitario cada "), {8, 16, 188, 13});
  tracksField_ = MakeSpinEdit(mainPage_, "SpinEdit3", {200, 16, 49, 22});
  tracksLabel_ = MakeLabel(mainPage_, "Label5", QStringLiteral("temas."), {256, 16, 38, 13});
  playedLabel_ = MakeLabel(mainPage_, "Label6", QStringLiteral("Serán reproducidas"), {8, 48, 111, 13});
  announcementsField_ = MakeSpinEdit(mainPage_, "SpinEdit4", {128, 48, 49, 22});
  announcementsLabel_ = MakeLabel(mainPage_, "Label7", QStringLiteral("locuciones."), {184, 48, 66, 13});

  helpText_ = new QPlainTextEdit(mainPage_);
  helpText_->setObjectName(QStringLiteral("Memo2"));
  helpText_->setGeometry(0, 80, 321, 49);
  helpText_->setReadOnly(true);
  helpText_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  helpText_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  helpText_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  helpText_->setTabChangesFocus(true);
  QPalette memoPal = helpText_->palette();
  memoPal.setColor(QPalette::Base, buttonFace);
  helpText_->setPalette(memoPal);
  helpText_->setPlainText(
      QStringLiteral("Seleccione en este panel la frecuencia con la que se \n"
                     "reproducirán las locuciones. Elija en primer lugar cada cuantos \n"
                     "temas sonará una locución, seguidamente seleccione cuantas \n"
                     "locuciones sonarán en ese corte publicitario."));

  // The levelling, on a page of its own, made before "Cerrar" so that Tab
  // goes from the page's controls to it.
  volumePage_ = new QWidget;
  volumePage_->setObjectName(QStringLiteral("VolumePage"));
  tabs_->addTab(volumePage_, QStringLiteral("Volumen"));
  levelBox_ = new QCheckBox(QStringLiteral("Igualar el volumen de temas y locuciones"), volumePage_);
  levelBox_->setObjectName(QStringLiteral("LevelBox"));
  levelBox_->setGeometry(8, 16, 313, 17);
  liftLabel_ = MakeLabel(volumePage_, "LiftLabel", QStringLiteral("Locuciones por encima de la música:"),
                         {8, 52, 206, 13});
  liftField_ = new QSpinBox(volumePage_);
  liftField_->setObjectName(QStringLiteral("LiftField"));
  liftField_->setGeometry(224, 48, 65, 22);
  liftField_->setRange(LevelSettings::MinLift, LevelSettings::MaxLift);
  liftField_->setSuffix(QStringLiteral(" dB"));
  liftLabel_->setBuddy(liftField_);
  connect(levelBox_, &QCheckBox::toggled, this, [this](bool on) {
    levels_.On = on;
    liftField_->setEnabled(on);
    emit LevellingToggled(on);
  });
  connect(liftField_, &QSpinBox::valueChanged, this, [this](int lift) { levels_.LiftDb = lift; });

  hoursPage_ = new OpeningHoursPage(hours ? *hours : ownHours_);
  hoursPage_->setObjectName(QStringLiteral("HoursPage"));
  tabs_->addTab(hoursPage_, QStringLiteral("Horario"));
  connect(hoursPage_, &OpeningHoursPage::Changed, this, &SettingsWindow::OpeningHoursChanged);
  chainPage_ = new ChainPage;
  tabs_->addTab(chainPage_, QStringLiteral("Cadena"));
  connect(chainPage_, &ChainPage::Entered, this, &SettingsWindow::TakeChainPage);

  closeButton_ = new QPushButton(QStringLiteral("Cerrar"), this);
  closeButton_->setObjectName(QStringLiteral("Button1"));
  closeButton_->setGeometry(224, 168, 105, 25);
  closeButton_->setAutoDefault(false);
  connect(closeButton_, &QPushButton::clicked, this, &SettingsWindow::OnCloseClicked);
  MakeKeyboardButton(closeButton_);
  PressOnEscape(this, closeButton_);
  tracksField_->setAccessibleName(QStringLiteral("Temas entre dos cortes"));
  announcementsField_->setAccessibleName(QStringLiteral("Locuciones en cada corte"));
  helpText_->setAccessibleName(QStringLiteral("Explicación"));

  // Every change of a field's text, typed, stepped or set by the program.
  connect(tracksField_, &QLineEdit::textChanged, this,
          [this] { settings_.TracksBetweenBreaks = tracksField_->Value(); });
  connect(announcementsField_, &QLineEdit::textChanged, this,
          [this] { settings_.AnnouncementsPerBreak = announcementsField_->Value(); });
  ShowSettings();
  // The first show gives N the keyboard; later ones keep where it was.
  tabs_->setCurrentWidget(mainPage_);
  tracksField_->setFocus();

  // Ctrl+Tab (the page control's own) and Ctrl+PageDown show the next page,
  // Ctrl+Shift+Tab and Ctrl+PageUp the previous one, from every control (the
  // spin boxes and the text would take Ctrl+PageDown for themselves), and
  // the keyboard goes to the first control of the page shown, unless it is
  // on the page tabs, where Left and Right turn the pages.
  for (QWidget* control : findChildren<QWidget*>()) control->installEventFilter(this);
  connect(tabs_, &QTabWidget::currentChanged, this, [this] {
    QWidget* focused = QApplication::focusWidget();
    if (focused && focused == tabs_->tabBar()) return;
    if (tabs_->currentWidget() == mainPage_)
      tracksField_->setFocus(Qt::TabFocusReason);
    else if (tabs_->currentWidget() == hoursPage_)
      hoursPage_->FollowBox()->setFocus(Qt::TabFocusReason);
    else if (tabs_->currentWidget() == chainPage_)
      chainPage_->FolderField()->setFocus(Qt::TabFocusReason);
    else
      levelBox_->setFocus(Qt::TabFocusReason);
  });
}

bool SettingsWindow::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::ShortcutOverride && event->type() != QEvent::KeyPress)
    return QWidget::eventFilter(watched, event);
  const auto* key = static_cast<QKeyEvent*>(event);
  if (key->modifiers() != Qt::ControlModifier ||
      (key->key() != Qt::Key_PageDown && key->key() != Qt::Key_PageUp))
    return QWidget::eventFilter(watched, event);
  event->accept();
  if (event->type() == QEvent::KeyPress) {
    const int by = key->key() == Qt::Key_PageDown ? 1 : -1;
    tabs_->setCurrentIndex((tabs_->currentIndex() + by + tabs_->count()) % tabs_->count());
  }
  return true;
}

void SettingsWindow::OnCloseClicked() {
  if (TakeChainPage()) hide();
}

void SettingsWindow::closeEvent(QCloseEvent* event) {
  if (TakeChainPage())
    QWidget::closeEvent(event);
  else
    event->ignore();
}

void SettingsWindow::BindChain(ChainSettings& chain, ErrorReporter& errors) {
  chain_ = &chain;
  errors_ = &errors;
  chainPage_->SetErrors(errors);
  chainPage_->Show(chain);
}

bool SettingsWindow::TakeChainPage() {
  const ChainSettings typed = chainPage_->Typed();
  if (typed == *chain_) return true;
  if (const char* refusal = ChainSettingsRefusal(typed)) {
    tabs_->setCurrentWidget(chainPage_);
    if (errors_) errors_->Report(Windows1252ToUtf8(refusal));
    return false;
  }
  *chain_ = typed;
  emit ChainSettingsChanged();
  return true;
}

void SettingsWindow::ShowOpeningHours() { hoursPage_->ShowHours(); }

void SettingsWindow::ShowSettings() {
  // A text that stays as it was sends no change, and the settings may hold a
  // number that the field has just bounded: each is read back at once.
  tracksField_->SetValue(settings_.TracksBetweenBreaks);
  settings_.TracksBetweenBreaks = tracksField_->Value();
  announcementsField_->SetValue(settings_.AnnouncementsPerBreak);
  settings_.AnnouncementsPerBreak = announcementsField_->Value();
  const LevelSettings levels = levels_;
  levelBox_->setChecked(levels.On);
  liftField_->setEnabled(levels.On);
  liftField_->setValue(levels.LiftDb);
  chainPage_->Show(*chain_);
}
