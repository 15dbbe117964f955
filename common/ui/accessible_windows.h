// A screen reader is told that the program's own windows are windows (a
// frame, or a dialog for those made as dialogs), named by their titles, not
// panels: Qt tells that only of the window classes it knows itself.
#pragma once

// Once, before the first window is read; later calls do nothing.
void ReadOwnWindowsAsWindows();
