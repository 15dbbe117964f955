// What makes a control work from the keyboard as a user expects: Tab reaches
// it, it shows a mark while it has the focus (a dotted line inside its edges,
// drawn over its picture), and Enter presses it as Space does. A click does
// not give a button the focus, and a control that the pointer focused (a
// push button takes the focus when clicked) draws no mark, so the windows look
// as they did when they are used with the mouse.
#pragma once

#include <Qt>
#include <functional>

class QAbstractButton;
class QKeySequence;
class QWidget;

// `button` takes the focus from Tab (a push button keeps taking it from a
// click too, so that a field losing it reads its text first), and gets the
// mark and the Enter key.
void MakeKeyboardButton(QAbstractButton* button);

// A widget that acts on a click (a picture used as a link), reached by Tab
// and marked the same way; Enter and Space call `press`.
void MakeKeyboardLink(QWidget* widget, std::function<void()> press);

// Escape in `window`, or in any of its controls that does not use the key
// itself, presses `closeButton` as a click does: the focus moves to it first,
// so a field that was being typed in reads its text as at a click.
void PressOnEscape(QWidget* window, QAbstractButton* closeButton);

// `keys` press `button` as a click does while it is enabled: in its window
// (WindowShortcut) or in every window of the program (ApplicationShortcut).
void PressOnShortcut(QAbstractButton* button, const QKeySequence& keys,
                     Qt::ShortcutContext context = Qt::WindowShortcut);
