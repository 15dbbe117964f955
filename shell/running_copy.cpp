#include "shell/running_copy.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>
#include <cstdio>
#include <utility>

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
