#include "display/ui/now_playing_strip.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QEvent>
#include <QFontMetrics>
#include <QPainter>
#include <QWindow>

#include "common/ui/font_families.h"
#include "text/core/windows1252.h"

namespace {

QString Decode(const std::string& bytes) { return QString::fromStdString(Windows1252ToUtf8(bytes)); }

const QString Listening = QStringLiteral("Estás escuchando");

// A screen reader reads the strip as a text on the window, not as a panel.
QAccessibleInterface* StripAccessible(const QString& className, QObject* object) {
  if (className != QLatin1String("NowPlayingStrip") || !object || !object->isWidgetType()) return nullptr;
  return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::StaticText);
}

}  // namespace

NowPlayingStrip::NowPlayingStrip(QWidget* parent) : QWidget(parent) {
  setFixedSize(StripWidth, StripHeight);
  // Transparent wherever it does not draw: no background of its own.
  setAutoFillBackground(false);
  setAttribute(Qt::WA_OpaquePaintEvent, false);
  static const bool accessible = [] {
    QAccessible::installFactory(StripAccessible);
    return true;
  }();
  (void)accessible;
  setAccessibleName(Listening);
}

QFont NowPlayingStrip::DrawingFont() {
  QFont f;
  f.setFamilies(Installed({QStringLiteral("Arial Black"), QStringLiteral("Liberation Sans"),
                           QStringLiteral("Arimo"), QStringLiteral("DejaVu Sans")}));
  f.setStyleHint(QFont::SansSerif);
  f.setPixelSize(FontPixelSize);
  // Arial Black is itself the black weight; a stand-in face gets its heaviest.
  f.setWeight(QFont::Black);
  f.setItalic(false);
  return f;
}

QColor NowPlayingStrip::StripQColor() {
  // StripColor is 0x00BBGGRR.
  return QColor(StripColor & 0xFF, (StripColor >> 8) & 0xFF, (StripColor >> 16) & 0xFF);
}

int NowPlayingStrip::MeasureText(const QString& text) const {
  // Until the first frame the strip measures in the window's font, as the
  // font setting only changes its face at that frame.
  return QFontMetrics(faceSet_ ? DrawingFont() : font()).horizontalAdvance(text);
}

void NowPlayingStrip::DrawFrame(NowPlaying& nowPlaying, bool playing) {
  if (!playing) return;
  // Measured anew every tick: the scheduler may have changed the text.
  const QString text = Decode(nowPlaying.NowPlayingText());
  const int width = MeasureText(text);
  faceSet_ = true;
  const auto x = nowPlaying.StripTick(playing, width);
  if (text != text_) {
    // Told to a screen reader once per text, not at every frame.
    const QString spoken = text.simplified();
    setAccessibleName(spoken.isEmpty() ? Listening : Listening + QStringLiteral(": ") + spoken);
  }
  text_ = text;
  x_ = *x;
  Show(Frame::Text);
}

void NowPlayingStrip::FillStrip() { Show(Frame::Fill); }

void NowPlayingStrip::Show(Frame frame) {
  frame_ = frame;
  painting_ = true;
  repaint();
  painting_ = false;
}

void NowPlayingStrip::showEvent(QShowEvent* event) {
  // The window exists once the strip is shown with it; a window made anew
  // (new flags, a new parent) shows the strip again.
  QWindow* handle = window()->windowHandle();
  if (handle != watched_) {
    if (watched_) watched_->removeEventFilter(this);
    watched_ = handle;
    if (handle) handle->installEventFilter(this);
  }
  QWidget::showEvent(event);
}

bool NowPlayingStrip::eventFilter(QObject* watched, QEvent* event) {
  // Before the window handles the expose: the strip is then repainted in the
  // same pass that puts the uncovered part on the screen.
  if (watched == watched_ && event->type() == QEvent::Expose && watched_->isExposed()) update();
  return QWidget::eventFilter(watched, event);
}

void NowPlayingStrip::paintEvent(QPaintEvent*) {
  if (!painting_) return;  // not asked for: what lies beneath shows
  QPainter p(this);
  p.fillRect(rect(), StripQColor());
  if (frame_ != Frame::Text || text_.isEmpty()) return;
  p.setClipRect(rect());
  const QFont font = DrawingFont();
  p.setFont(font);
  p.setPen(Qt::black);
  p.drawText(QPoint(x_, TextTop + QFontMetrics(font).ascent()), text_);
}
