#pragma once
// Start-up work that needs no window system, done beside the application
// object's set-up (which takes several milliseconds of its own).
//
// StartWarmUp, called at the top of main before the application object, runs
// two threads: one decodes the windows' pictures (common/ui/pictures.h), the
// other reads the font configuration that the first text measured would
// otherwise read, and which of the families the windows name are installed
// (common/ui/font_families.h). FinishWarmUp waits for both and is called before the first
// window is made.

void StartWarmUp();
void FinishWarmUp();
