#include "shell/running_copy.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMessageBox>
#include <QPushButton>
#include <QThread>
#include <cstdio>
#include <utility>

#include "shell/kept_above.h"
#include "text/core/windows1252.h"
#include <sys/stat.h>

namespace {

constexpr char Request[] = "mostrar\n";
constexpr char Answer[] = "hecho\n";
// A request is one short line; anything longer is not one.
constexpr qint64 MaxRequest = 64;

}  // namespace

bool AskRunningCopyToShow(const std::string& socketPath, int waitMilliseconds) {
  if (socketPath.empty()) return false;
  const QString name = QFile::decodeName(QByteArray::fromStdString(socketPath));
  QDeadlineTimer deadline(waitMilliseconds);
  QLocalSocket socket;
  // The running copy may still be starting, its socket not yet made.
  for (;;) {
    socket.connectToServer(name);
    if (socket.waitForConnected(static_cast<int>(std::min<qint64>(deadline.remainingTime(), 500)))) break;
    socket.abort();
    if (deadline.hasExpired()) return false;
    QThread::msleep(100);
  }
  socket.write(Request);
  if (!socket.waitForBytesWritten(static_cast<int>(deadline.remainingTime()))) return false;
  QByteArray answer;
  while (!answer.contains('\n') && !deadline.hasExpired()) {
    if (!socket.waitForReadyRead(static_cast<int>(deadline.remainingTime()))) break;
    answer += socket.read(MaxRequest);
  }
  return answer == Answer;
}

std::string SilentCopyQuestion(const std::string& folder, bool ended) {
  std::string text = "Tandemia ya est\xC3\xA1 abierto en la carpeta \"" + PathToUtf8(folder) +
                     "\", pero esa copia no responde";
  if (ended)
    text += ": se ha cerrado, pero sigue esperando a un archivo que no responde y ya no puede guardar nada.";
  else
    text += " en 3 segundos.";
  text +=
      "\n\n\xC2\xBF"
      "Desea reproducir de todos modos?";
  if (!ended) text += " Esta copia no guardar\xC3\xA1 las listas ni la configuraci\xC3\xB3n.";
  return text;
}

bool AskToPlayBesideSilentCopy(const std::string& folder, bool ended) {
  // Also where a session's errors go, for whoever looks at why a start did
  // not play.
  std::fprintf(stderr, "tandemia: %s\n", SilentCopyQuestion(folder, ended).c_str());
  QMessageBox box(QMessageBox::Warning, QStringLiteral("Tandemia"),
                  QString::fromStdString(SilentCopyQuestion(folder, ended)), QMessageBox::NoButton);
  box.setTextFormat(Qt::PlainText);
  box.setWindowFlag(Qt::WindowStaysOnTopHint);
  QPushButton* yes = box.addButton(QStringLiteral("S\u00ed"), QMessageBox::YesRole);
  QPushButton* no = box.addButton(QStringLiteral("No"), QMessageBox::NoRole);
  box.setDefaultButton(no);
  box.setEscapeButton(no);
  const KeptAbove kept(&box);
  box.exec();
  return box.clickedButton() == yes;
}

RunningCopyListener::RunningCopyListener(const std::string& socketPath, std::function<void()> show)
    : show_(std::move(show)) {
  if (socketPath.empty()) return;
  // The lock is held: a socket there was left by a copy that ended, and is
  // replaced. Anything else is not the player's to delete: it is left as it
  // is, and a second start in this folder cannot reach this copy.
  struct stat there {};
  if (::lstat(socketPath.c_str(), &there) == 0 && !S_ISSOCK(there.st_mode)) {
    std::fprintf(
        stderr,
        "tandemia: %s no es un socket: se deja como est\xC3\xA1 y una segunda copia en esta carpeta no "
        "podr\xC3\xA1 pedir a esta que muestre su ventana\n",
        socketPath.c_str());
    return;
  }
  const QString name = QFile::decodeName(QByteArray::fromStdString(socketPath));
  server_ = new QLocalServer(this);
  // Only this user may connect, whatever the umask.
  server_->setSocketOptions(QLocalServer::UserAccessOption);
  QLocalServer::removeServer(name);
  if (!server_->listen(name)) {
    delete server_;
    server_ = nullptr;
    return;
  }
  connect(server_, &QLocalServer::newConnection, this, &RunningCopyListener::OnNewConnection);
}

RunningCopyListener::~RunningCopyListener() {
  // The socket goes with the copy that made it.
  if (server_) server_->close();
}

bool RunningCopyListener::Listening() const { return server_ && server_->isListening(); }

void RunningCopyListener::OnNewConnection() {
  while (QLocalSocket* socket = server_->nextPendingConnection()) {
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
      const QByteArray line = socket->peek(MaxRequest);
      if (!line.contains('\n')) {
        if (line.size() >= MaxRequest) socket->abort();
        return;
      }
      socket->readAll();
      if (line == Request) {
        show_();
        socket->write(Answer);
      }
      socket->disconnectFromServer();
    });
  }
}
