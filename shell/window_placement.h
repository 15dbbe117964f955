// First-show placement. Without a window manager nothing centres a window, so
// each window places itself the first time it is shown and keeps its place
// afterwards.
#pragma once

class QWidget;

// left = (desktop width - width) / 2, top = (desktop height - height) / 2, each
// raised to 0 if negative.
void CentreOnDesktop(QWidget* window);

// Centred over `owner`'s frame, each coordinate raised to 0 if negative.
void CentreOver(QWidget* window, const QWidget* owner);

// Shows `window` and brings it to the front. The first time, it is placed by
// `place` first; later shows keep the place it had.
void ShowAndRaise(QWidget* window, void (*place)(QWidget*, const QWidget*), const QWidget* owner);
