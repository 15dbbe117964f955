#include "shell/process/watched_opener.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <QFileInfo>
#include <QObject>
#include <QProcess>
#include <memory>

namespace {

constexpr off_t ErrorOutputBytes = 4096;

// An in-memory file of ErrorOutputBytes that can neither grow nor shrink, or
// -1 when the system has none.
int SealedErrorFile() {
  const int fd = ::memfd_create("tandemia-opener", MFD_CLOEXEC | MFD_ALLOW_SEALING);
  if (fd < 0) return -1;
  if (::ftruncate(fd, ErrorOutputBytes) != 0 || ::fcntl(fd, F_ADD_SEALS, F_SEAL_GROW | F_SEAL_SHRINK) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// What the opener wrote to `fd`: the file's bytes up to the first NUL.
QByteArray WrittenTo(int fd) {
  if (fd < 0) return {};
  QByteArray bytes(ErrorOutputBytes, '\0');
  const ssize_t n = ::pread(fd, bytes.data(), static_cast<std::size_t>(ErrorOutputBytes), 0);
  bytes.truncate(n > 0 ? static_cast<int>(n) : 0);
  const qsizetype end = bytes.indexOf('\0');
  if (end >= 0) bytes.truncate(end);
  return bytes;
}

}  // namespace

std::string OpenerEndedText(const QString& name, int status, bool crashed, const QByteArray& errorOutput) {
  QString words = QString::fromLocal8Bit(errorOutput).trimmed();
  const QString how = crashed ? QStringLiteral("%1 termin\u00f3 de forma anormal").arg(name)
                              : QStringLiteral("%1 termin\u00f3 con el estado %2").arg(name).arg(status);
  if (words.isEmpty()) return how.toStdString();
  return QStringLiteral("%1 (%2)").arg(words, how).toStdString();
}

void StartWatchedOpener(const QString& program, const QStringList& arguments,
                        const QProcessEnvironment& environment, OpenerFailed failed) {
  // Never destroyed while the opener runs (see the header); deleted once it
  // has ended.
  auto* opener = new QProcess;
  const int errorFile = SealedErrorFile();
  const QString name = QFileInfo(program).fileName();
  opener->setProgram(program);
  opener->setArguments(arguments);
  opener->setProcessEnvironment(environment);
  opener->setStandardInputFile(QProcess::nullDevice());
  opener->setStandardOutputFile(QProcess::nullDevice());
  opener->setStandardErrorFile(QProcess::nullDevice());
  if (errorFile >= 0) {
    // In the child, after its standard channels are set: fork-safe calls only.
    opener->setChildProcessModifier([errorFile] { ::dup2(errorFile, STDERR_FILENO); });
  }
  auto told = std::make_shared<bool>(false);
  const auto tell = [failed = std::move(failed), told](const std::string& why) {
    if (*told) return;
    *told = true;
    if (failed) failed(why);
  };
  const auto done = [opener, errorFile] {
    if (errorFile >= 0) ::close(errorFile);
    opener->deleteLater();
  };
  QObject::connect(
      opener, &QProcess::errorOccurred, opener, [opener, name, tell, done](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart) return;  // the end is told by finished()
        tell(QStringLiteral("no se pudo iniciar %1: %2").arg(name, opener->errorString()).toStdString());
        done();
      });
  QObject::connect(opener, &QProcess::finished, opener,
                   [errorFile, name, tell, done](int status, QProcess::ExitStatus exit) {
                     const bool crashed = exit == QProcess::CrashExit;
                     if (crashed || status != 0)
                       tell(OpenerEndedText(name, status, crashed, WrittenTo(errorFile)));
                     done();
                   });
  opener->start();
}
