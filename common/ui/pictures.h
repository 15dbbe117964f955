#pragma once
// Start-up work that needs no window system, done beside the application
// object's set-up (which takes several milliseconds of its own).
//
// StartWarmUp, called at the top of main before the application object, runs
// two threads: one decodes the windows' PNG pictures, the other reads the
// font configuration that the first text measured would otherwise read.
// Picture hands a picture out as a pixmap, waiting for the decoding the first
// time; FinishWarmUp waits for both threads and is called before the first
// window is made. Without StartWarmUp (the tests make the windows directly)
// Picture loads the file itself.
#include <QPixmap>
#include <QString>

void StartWarmUp();
void FinishWarmUp();
QPixmap Picture(const QString& path);
