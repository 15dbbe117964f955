#include "shell/startup/running_copy.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QMessageBox>
#include <QPushButton>
#include <QSocketNotifier>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>
#include <utility>

#include "shell/boxes/kept_above.h"
#include "text/core/windows1252.h"

namespace {

constexpr char Request[] = "mostrar\n";
constexpr char Answer[] = "hecho\n";
// A request is one short line; anything longer is not one.
constexpr std::size_t MaxRequest = 64;

// False when the path does not fit a socket's address.
bool AddressOf(const std::string& path, sockaddr_un& address) {
  address = sockaddr_un{};
  address.sun_family = AF_UNIX;
  if (path.empty() || path.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, path.data(), path.size());
  return true;
}

class Deadline {
 public:
  explicit Deadline(int milliseconds)
      : end_(std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds)) {}
  int Left() const {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(end_ - std::chrono::steady_clock::now())
            .count();
    return static_cast<int>(std::max<long long>(0, left));
  }

 private:
  std::chrono::steady_clock::time_point end_;
};

// Waits for `events` on `fd` until the deadline; false when it passed first.
bool WaitFor(int fd, short events, const Deadline& deadline) {
  for (;;) {
    pollfd one{fd, events, 0};
    const int ready = ::poll(&one, 1, deadline.Left());
    if (ready > 0) return true;
    if (ready == 0 || errno != EINTR) return false;
  }
}

}  // namespace

// One connection of a second start: its request read as it comes, never
// waited for.
class RunningCopyListener::Caller {
 public:
  Caller(int fd, RunningCopyListener& listener) : fd_(fd), notifier_(fd, QSocketNotifier::Read) {
    QObject::connect(&notifier_, &QSocketNotifier::activated, &listener,
                     [this, &listener] { listener.OnReadable(this); });
  }
  ~Caller() { ::close(fd_); }
  Caller(const Caller&) = delete;
  Caller& operator=(const Caller&) = delete;

  // Reads what has come; true once the request is whole or the caller is
  // done (an end, an error, a line too long).
  bool Read(bool& asked) {
    char buffer[MaxRequest];
    for (;;) {
      const ssize_t got = ::recv(fd_, buffer, MaxRequest - line_.size(), MSG_DONTWAIT);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return false;
      if (got <= 0) return true;
      line_.append(buffer, static_cast<std::size_t>(got));
      if (line_.find('\n') != std::string::npos) {
        asked = line_ == Request;
        return true;
      }
      if (line_.size() >= MaxRequest) return true;
    }
  }
  void SayShown() const { (void)!::send(fd_, Answer, sizeof Answer - 1, MSG_DONTWAIT | MSG_NOSIGNAL); }
  void Stop() { notifier_.setEnabled(false); }

 private:
  int fd_;
  QSocketNotifier notifier_;
  std::string line_;
};

bool AskRunningCopyToShow(const std::string& socketPath, int waitMilliseconds) {
  sockaddr_un address;
  if (!AddressOf(socketPath, address)) return false;
  const Deadline deadline(waitMilliseconds);
  int fd = -1;
  // The running copy may still be starting, its socket not yet made. A copy
  // that does not accept fills its queue: a connect then fails at once too.
  for (;;) {
    fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return false;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) break;
    ::close(fd);
    if (deadline.Left() == 0) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(std::min(100, deadline.Left())));
  }
  bool shown = false;
  if (WaitFor(fd, POLLOUT, deadline) &&
      ::send(fd, Request, sizeof Request - 1, MSG_NOSIGNAL) == static_cast<ssize_t>(sizeof Request - 1)) {
    std::string answer;
    char buffer[MaxRequest];
    while (answer.find('\n') == std::string::npos && answer.size() < MaxRequest &&
           WaitFor(fd, POLLIN, deadline)) {
      const ssize_t got = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
      if (got < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
      if (got <= 0) break;
      answer.append(buffer, static_cast<std::size_t>(got));
    }
    shown = answer == Answer;
  }
  ::close(fd);
  return shown;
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
  sockaddr_un address;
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
  // Made under a name of its own, closed to everybody else whatever the
  // umask, and then put in the place of the one left there.
  const std::string making = socketPath + ".n";
  sockaddr_un makingAddress;
  if (!AddressOf(socketPath, address) || !AddressOf(making, makingAddress)) return;
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return;
  // One left by a copy killed while it made its socket.
  if (struct stat left{}; ::lstat(making.c_str(), &left) == 0 && S_ISSOCK(left.st_mode))
    ::unlink(making.c_str());
  struct stat made {};
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&makingAddress), sizeof makingAddress) != 0) {
    ::close(fd);
    return;
  }
  if (::chmod(making.c_str(), S_IRUSR | S_IWUSR) != 0 || ::listen(fd, 16) != 0 ||
      ::lstat(making.c_str(), &made) != 0 || ::rename(making.c_str(), socketPath.c_str()) != 0) {
    ::unlink(making.c_str());
    ::close(fd);
    return;
  }
  fd_ = fd;
  path_ = socketPath;
  made_ = made.st_ino;
  notifier_ = new QSocketNotifier(fd_, QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, &RunningCopyListener::OnNewConnection);
}

RunningCopyListener::~RunningCopyListener() {
  callers_.clear();
  if (fd_ < 0) return;
  delete notifier_;
  ::close(fd_);
  // The socket goes with the copy that made it, unless another has taken
  // its place.
  struct stat there {};
  if (::lstat(path_.c_str(), &there) == 0 && S_ISSOCK(there.st_mode) && there.st_ino == made_)
    ::unlink(path_.c_str());
}

bool RunningCopyListener::Listening() const { return fd_ >= 0; }

void RunningCopyListener::OnNewConnection() {
  for (;;) {
    const int caller = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (caller < 0) {
      if (errno == EINTR || errno == ECONNABORTED) continue;
      return;
    }
    callers_.push_back(std::make_unique<Caller>(caller, *this));
  }
}

void RunningCopyListener::OnReadable(Caller* caller) {
  const auto at = std::find_if(callers_.begin(), callers_.end(),
                               [caller](const std::unique_ptr<Caller>& c) { return c.get() == caller; });
  if (at == callers_.end()) return;
  bool asked = false;
  if (!caller->Read(asked)) return;
  if (asked) {
    show_();
    caller->SayShown();
  }
  // Closed once this notification has returned, not inside it.
  caller->Stop();
  std::shared_ptr<Caller> done(std::move(*at));
  callers_.erase(at);
  QMetaObject::invokeMethod(
      this, [done] {}, Qt::QueuedConnection);
}
