#include "shell/windows/reference_text.h"

#include <build_settings.h>

#include "text/core/windows1252.h"

QString ReferenceLabelText(const std::string& bytes) {
  return QString::fromStdString(Windows1252ToUtf8(bytes));
}

QString ReferenceLabelText() { return ReferenceLabelText(tandemia::build::ReferenceText); }
