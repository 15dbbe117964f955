// Opens a page or a web address with the desktop's own handler, never a shell.
#pragma once

#include <QUrl>

class UrlLauncher {
 public:
  virtual ~UrlLauncher() = default;
  virtual void Open(const QUrl& url) = 0;
  // Opens a file of the program's making; false when no handler took it.
  virtual bool OpenFile(const QUrl& url) {
    Open(url);
    return true;
  }
};

// Hands the address to QDesktopServices.
class DesktopUrlLauncher : public UrlLauncher {
 public:
  void Open(const QUrl& url) override;
  bool OpenFile(const QUrl& url) override;
};
