#include "shell/url_launcher.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <memory>
#include <utility>

#include "common/ui/error_report.h"
#include "shell/error_box.h"

namespace {

// How much of the opener's own words a box shows.
constexpr qint64 MaxWords = 600;

// The last line the opener wrote, its own words for what went wrong.
std::string LastLine(QFile& file) {
  file.seek(0);
  const QByteArray all = file.read(64 * 1024);
  const QList<QByteArray> lines = all.trimmed().split('\n');
  return lines.isEmpty() ? std::string() : lines.last().trimmed().left(MaxWords).toStdString();
}

}  // namespace

std::string OpenFailedText(const QUrl& url, const std::string& why) {
  // A local page by its path.
  const std::string what = (url.isLocalFile() ? url.toLocalFile() : url.toDisplayString()).toStdString();
  return "No se ha podido abrir \"" + what + "\": " +
         (why.empty() ? "no hay en el sistema ning\xC3\xBAn programa que lo abra (xdg-open, del paquete "
                        "xdg-utils, y un navegador)"
                      : why);
}

DesktopUrlLauncher::DesktopUrlLauncher(ErrorReporter& errors, Opener fallback)
    : errors_(errors),
      fallback_(fallback ? std::move(fallback)
                         : Opener([](const QUrl& url) { return QDesktopServices::openUrl(url); })) {}

void DesktopUrlLauncher::Open(const QUrl& url) {
  const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
  if (opener.isEmpty()) {
    OpenWithFallback(url);
    return;
  }
  // Its words go to a file, not a pipe: the browser it starts inherits them
  // and may outlive the player.
  auto words = std::make_shared<QTemporaryFile>(QDir::tempPath() + QStringLiteral("/tandemia-abrir-XXXXXX"));
  if (!words->open()) {
    OpenWithFallback(url);
    return;
  }
  auto* process = new QProcess(this);
  process->setProgram(opener);
  process->setArguments({QString::fromUtf8(url.toEncoded())});
  process->setStandardInputFile(QProcess::nullDevice());
  process->setStandardOutputFile(QProcess::nullDevice());
  process->setStandardErrorFile(words->fileName());
  connect(process, &QProcess::errorOccurred, this, [this, process, url](QProcess::ProcessError error) {
    if (error != QProcess::FailedToStart) return;
    process->deleteLater();
    OpenWithFallback(url);
  });
  connect(process, &QProcess::finished, this,
          [this, process, url, words](int code, QProcess::ExitStatus status) {
            process->deleteLater();
            if (status == QProcess::NormalExit && code == 0) return;
            std::string why = LastLine(*words);
            if (why.empty())
              why = status == QProcess::NormalExit ? "xdg-open ha terminado con el c\xC3\xB3"
                                                     "digo " +
                                                         std::to_string(code)
                                                   : std::string("xdg-open ha terminado de forma anormal");
            ReportLater(errors_, OpenFailedText(url, why));
          });
  process->start();
}

void DesktopUrlLauncher::OpenWithFallback(const QUrl& url) {
  // Told once the click that asked has been handled.
  if (!fallback_(url)) ReportLater(errors_, OpenFailedText(url));
}
