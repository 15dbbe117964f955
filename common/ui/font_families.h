#pragma once
// The families the windows name for their texts, first the faces they were
// designed with ("MS Sans Serif", "Arial", "Tahoma", ...), then free faces of
// about their metrics.
//
// The designed faces are seldom installed. Each family a font names that is
// missing makes Qt's first use of that font ask fontconfig for the missing
// family's own fall-backs (a sort of every installed face) before it tries the
// next name, which it then takes. LookUpFamilies, called once off the GUI
// thread after fontconfig's set-up, asks fontconfig which of the families
// below are installed; Installed(families) then gives a font only those, so
// the same face is found without that search. Without the look-up (the tests
// make the windows directly) the list is given as it is.
#include <QStringList>

void LookUpFamilies();
QStringList Installed(const QStringList& families);
