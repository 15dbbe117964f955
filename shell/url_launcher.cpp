/*
 * Passes addresses to one opener, the desktop's by default, and either reports a refusal in words
 * or returns it to the caller.
 */
#include "shell/url_launcher.h"

#include <QDesktopServices>
#include <utility>

#include "common/ui/error_report.h"
#include "shell/error_box.h"

// For a web address, toDisplayString drops any password, so the text does not show it.
std::string OpenFailedText(const QUrl& url) {
  // A local page by its path.
  const std::string what = (url.isLocalFile() ? url.toLocalFile() : url.toDisplayString()).toStdString();
  return "No se ha podido abrir \"" + what +
         "\": no hay en el sistema ning\xC3\xBAn programa que lo abra (xdg-open, del paquete xdg-utils, y un "
         "navegador)";
}

// An empty `open` becomes QDesktopServices::openUrl, so open_ is callable unchecked; `errors` is
// held by reference and must outlive this object.
DesktopUrlLauncher::DesktopUrlLauncher(ErrorReporter& errors, Opener open)
    : errors_(errors),
      open_(open ? std::move(open) : Opener([](const QUrl& url) { return QDesktopServices::openUrl(url); })) {
}

void DesktopUrlLauncher::Open(const QUrl& url) {
  // Told once the click that asked has been handled.
  if (!open_(url)) ReportLater(errors_, OpenFailedText(url));
}

// Reports nothing itself: on false the caller has to tell the user.
bool DesktopUrlLauncher::OpenFile(const QUrl& url) { return open_(url); }
