// Opens a page or a web address with the desktop's own handler, never a shell.
#pragma once

#include <QObject>
#include <QUrl>
#include <functional>
#include <string>

class ErrorReporter;

class UrlLauncher {
 public:
  virtual ~UrlLauncher() = default;
  virtual void Open(const QUrl& url) = 0;
};

// What the error box says when `url` could not be opened: the address (a
// local page by its path) and `why`; without `why`, that no program took it.
std::string OpenFailedText(const QUrl& url, const std::string& why = {});

// Hands the address to the desktop's opener, xdg-open, and watches it without
// waiting: when it ends in failure (no browser, no handler for the page), the
// error box names the address with the opener's own words. Without xdg-open
// the address goes to QDesktopServices, and when no program takes it there
// either the box says so.
class DesktopUrlLauncher : public QObject, public UrlLauncher {
 public:
  using Opener = std::function<bool(const QUrl&)>;
  // `fallback` stands in for QDesktopServices::openUrl in the tests.
  explicit DesktopUrlLauncher(ErrorReporter& errors, Opener fallback = {});
  void Open(const QUrl& url) override;

 private:
  void OpenWithFallback(const QUrl& url);

  ErrorReporter& errors_;
  Opener fallback_;
};
