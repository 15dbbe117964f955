// Opens a page or a web address with the desktop's own handler, never a shell.
#pragma once

#include <QUrl>
#include <functional>
#include <string>

#include "shell/process/watched_opener.h"

class ErrorReporter;

class UrlLauncher {
 public:
  virtual ~UrlLauncher() = default;
  virtual void Open(const QUrl& url) = 0;
  // Opens a file of the program's making; false when no handler took it. The
  // caller says why; an opener that fails later is told as Open tells it.
  virtual bool OpenFile(const QUrl& url) {
    Open(url);
    return true;
  }
};

// What the error box says when `url` could not be handed to any program: the
// address (a local page by its path) and why.
std::string OpenFailedText(const QUrl& url);
// What it says when the opener took `url` and failed: the address and `why`,
// the opener's words (watched_opener.h).
std::string OpenerFailedText(const QUrl& url, const std::string& why);

// Hands `url` to the desktop's opener, found as Qt's QDesktopServices finds
// it (xdg-open, else the user's browser), never through a shell. The opener
// gets the user's own environment, without what the player set for itself
// (users_environment.h). False when no program took it; when there is no
// opener at all, stderr says so too. xdg-open is watched: when it cannot
// start or ends with a failure, `failed` is told why, later; a browser
// started in its place, which may run for as long as the user reads, is not.
bool OpenOnDesktop(const QUrl& url, OpenerFailed failed);

// Hands the address to OpenOnDesktop; when no program took it (no xdg-open,
// no browser), or xdg-open failed, the error box says which address and why.
class DesktopUrlLauncher : public UrlLauncher {
 public:
  using Opener = std::function<bool(const QUrl&, OpenerFailed)>;
  // `open` stands in for OpenOnDesktop in the tests.
  explicit DesktopUrlLauncher(ErrorReporter& errors, Opener open = {});
  void Open(const QUrl& url) override;
  bool OpenFile(const QUrl& url) override;

 private:
  ErrorReporter& errors_;
  Opener open_;
};
