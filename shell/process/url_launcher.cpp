#include "shell/process/url_launcher.h"

#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <cstdio>
#include <utility>

#include "common/ui/error_report.h"
#include "shell/boxes/error_box.h"
#include "shell/process/users_environment.h"

namespace {

// The browser the user names ($DEFAULT_BROWSER, $BROWSER), else a usual
// browser, as Qt's QDesktopServices finds it where there is no xdg-open; the
// command and its own arguments, empty when there is none.
QStringList FindBrowser() {
  for (const char* variable : {"DEFAULT_BROWSER", "BROWSER"}) {
    QStringList command = QProcess::splitCommand(qEnvironmentVariable(variable));
    if (command.isEmpty()) continue;
    if (const QString found = QStandardPaths::findExecutable(command.first()); !found.isEmpty()) {
      command.first() = found;
      return command;
    }
  }
  for (const char* browser : {"firefox", "chromium", "google-chrome"})
    if (const QString found = QStandardPaths::findExecutable(QString::fromLatin1(browser)); !found.isEmpty())
      return {found};
  return {};
}

}  // namespace

bool OpenOnDesktop(const QUrl& url, OpenerFailed failed) {
  const QString address = QString::fromLatin1(url.toEncoded());
  if (const QString xdgOpen = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
      !xdgOpen.isEmpty()) {
    StartWatchedOpener(xdgOpen, {address}, UsersEnvironment(), std::move(failed));
    return true;
  }
  QStringList command = FindBrowser();
  if (command.isEmpty()) {
    std::fprintf(stderr, "tandemia: no hay ning\xC3\xBAn programa que abra %s\n",
                 url.toEncoded().constData());
    return false;
  }
  QProcess opener;
  opener.setProgram(command.takeFirst());
  opener.setArguments(command << address);
  opener.setProcessEnvironment(UsersEnvironment());
  return opener.startDetached();
}

std::string OpenFailedText(const QUrl& url) {
  return OpenerFailedText(url,
                          "no hay en el sistema ning\xC3\xBAn programa que lo abra (xdg-open, del paquete "
                          "xdg-utils, y un navegador)");
}

std::string OpenerFailedText(const QUrl& url, const std::string& why) {
  // A local page by its path.
  const std::string what = (url.isLocalFile() ? url.toLocalFile() : url.toDisplayString()).toStdString();
  return "No se ha podido abrir \"" + what + "\": " + why;
}

DesktopUrlLauncher::DesktopUrlLauncher(ErrorReporter& errors, Opener open)
    : errors_(errors),
      open_(open ? std::move(open) : Opener(OpenOnDesktop)) {}

void DesktopUrlLauncher::Open(const QUrl& url) {
  // Told once the click that asked has been handled.
  if (!OpenFile(url)) ReportLater(errors_, OpenFailedText(url));
}

bool DesktopUrlLauncher::OpenFile(const QUrl& url) {
  // Told from the event loop, after the handler that saw the opener end.
  return open_(url, [&errors = errors_, url](const std::string& why) {
    ReportLater(errors, OpenerFailedText(url, why));
  });
}
