// The reference text of this copy as the reference labels of the main window
// and of the information window show it. ReferenceText is a build-time
// setting held as Windows-1252 bytes, like every text of the program; both
// windows decode it here, so they always show the same letters.
#pragma once

#include <QString>
#include <string>

// `bytes` (Windows-1252) as shown.
QString ReferenceLabelText(const std::string& bytes);
// ReferenceText of this build as shown.
QString ReferenceLabelText();
