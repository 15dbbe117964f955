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

enum class FirstPlace { Desktop, OverOwner };

// Shows `window` and brings it to the front. The first time, it is placed as
// `place` says first; later shows keep the place it had.
void ShowAndRaise(QWidget* window, FirstPlace place, const QWidget* owner = nullptr);
