// Where an error that escapes a handler or a tick is shown to the user.
#pragma once

#include <string>

class ErrorReporter {
 public:
  virtual ~ErrorReporter() = default;
  // Shows the error box titled "Tandemia" with the error icon and `text`
  // (UTF-8), a full stop added when its last character sorts after ".". While a
  // box is open, a second one is not stacked on it.
  virtual void Report(const std::string& text) = 0;
};
