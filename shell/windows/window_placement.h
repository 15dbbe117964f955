// First-show placement. Without a window manager nothing centres a window, so
// each window places itself the first time it is shown and keeps its place
// afterwards, wholly on the screen's available area (less the panels) where
// it fits there.
//
// A window larger than the screen cannot be moved so (the main window has no
// frame to drag it by): where the scaled windows would not fit, the program
// starts again at once with the largest scale at which they do.
#pragma once

#include <QSize>
#include <string>

class QScreen;
class QWidget;

// The QT_SCALE_FACTOR with which windows of `needed` logical pixels fit on a
// screen whose available area is `available` logical pixels at the scale
// `deviceRatio` (the screen's device pixel ratio, QT_SCALE_FACTOR `qtScale`
// included); 0 when they fit already. Never below the windows' own size
// (ratio 1), and rounded down to hundredths.
double ScaleFactorThatFits(QSize available, QSize needed, double deviceRatio, double qtScale);

// The scale the windows need on `screen` (ScaleFactorThatFits for the
// largest window of the program and the QT_SCALE_FACTOR in the environment),
// and what is said on stderr about it; 0 and "" when they fit.
struct ScaleChoice {
  double qtScale = 0;
  std::string told;
};
ScaleChoice ScaleToFit(const QScreen* screen);

// `value` with two decimals and a point, whatever the locale ("1.70").
std::string Hundredths(double value);

// left = (desktop width - width) / 2, top = (desktop height - height) / 2, each
// raised to 0 if negative.
void CentreOnDesktop(QWidget* window);

// Centred over `owner`'s frame, each coordinate raised to 0 if negative.
void CentreOver(QWidget* window, const QWidget* owner);

// OverOwnerWithFrame centres the window again once a window manager has put
// its frame around it (known only after the first show), so that the frame
// too lies centred: for a window whose frame must not reach what lies below
// it on the owner (the settings window leaves REPRODUCIR free).
enum class FirstPlace { Desktop, OverOwner, OverOwnerWithFrame };

// Shows `window` and brings it to the front. The first time, it is placed as
// `place` says first; later shows keep the place it had.
void ShowAndRaise(QWidget* window, FirstPlace place, const QWidget* owner = nullptr);
