// The now-playing strip of the main window: a 313 x 17 area over the banner in
// which the display tick draws NowPlayingText and moves it sideways.
#pragma once

#include <QFont>
#include <QPointer>
#include <QString>
#include <QWidget>

#include "display/core/now_playing.h"
#include "display/core/strip_surface.h"

class QWindow;

// The strip keeps no picture of its own. A Qt widget cannot draw outside a
// paint event, so DrawFrame and FillStrip describe the frame and repaint at
// once, and paintEvent draws only during such a repaint. Any other paint (the
// window shown, restored or resized, a repaint of what lies beneath) finds no
// frame asked for, draws nothing, and the banner beneath shows through until
// the next tick draws again. Qt restores an uncovered window from its backing
// store without a paint, which would keep the last frame there for good after
// Stop; so the strip watches its window's exposes and repaints itself at each
// (drawing nothing), as a window that keeps no picture of the strip would.
//
// A screen reader reads the strip as a text named "Estás escuchando: " and
// the text it shows, its runs of blanks made one; the name changes when a
// frame draws another text, never at a frame that draws the same one.
class NowPlayingStrip : public QWidget, public StripSurface {
  Q_OBJECT

 public:
  static constexpr int StripWidth = 313;
  static constexpr int StripHeight = 17;
  // The window font's character height (em height) in pixels.
  static constexpr int FontPixelSize = 11;
  // The text's top edge inside the strip.
  static constexpr int TextTop = 1;

  explicit NowPlayingStrip(QWidget* parent = nullptr);

  // One frame of the display tick, to be called after the load gate. While
  // `playing` is clear it draws nothing and changes nothing. Otherwise it
  // fills the strip with StripColor, measures the NowPlayingText of
  // `nowPlaying` in the strip's drawing font, draws it in black at
  // (MarqueeX, 1) cut at the strip's edges, and moves the marquee by one tick.
  void DrawFrame(NowPlaying& nowPlaying, bool playing);

  // Fills the whole strip with StripColor, without text, until the next frame.
  void FillStrip() override;

  // The font the text is drawn in: "Arial Black" where the machine has it,
  // else the heaviest weight of a similar sans face.
  static QFont DrawingFont();
  // StripColor as a Qt colour.
  static QColor StripQColor();

  // Width in pixels of `text` (already decoded from the now-playing text's
  // Windows-1252 bytes) in the font the next frame will measure with.
  int MeasureText(const QString& text) const;

  QSize sizeHint() const override { return {StripWidth, StripHeight}; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  enum class Frame { Fill, Text };
  void Show(Frame frame);

  QPointer<QWindow> watched_;  // the window whose exposes repaint the strip
  bool faceSet_ = false;       // the first frame switches the font to DrawingFont
  bool painting_ = false;      // inside a repaint that DrawFrame or FillStrip asked for
  Frame frame_ = Frame::Fill;
  QString text_;
  int x_ = 0;
};
