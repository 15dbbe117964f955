#pragma once
// The pictures compiled into the program (the buttons, the banners, the
// icon), handed out as pixmaps to every window.
//
// StartDecodingPictures, called by the start-up before the application object
// is made, decodes them on a thread of its own; Picture hands a picture out,
// waiting for that decoding the first time, and FinishDecodingPictures waits
// for it. Without StartDecodingPictures (the tests make the windows directly)
// Picture loads the file itself.
#include <QPixmap>
#include <QString>

void StartDecodingPictures();
void FinishDecodingPictures();
QPixmap Picture(const QString& path);
