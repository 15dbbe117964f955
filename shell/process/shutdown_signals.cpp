#include "shell/process/shutdown_signals.h"

#include <QSocketNotifier>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// One pair for the process: a signal handler cannot find an object.
int pipeEnds[2] = {-1, -1};

void OnSignal(int) {
  const int saved = errno;
  const char byte = 1;
  [[maybe_unused]] ssize_t n = ::write(pipeEnds[1], &byte, 1);
  errno = saved;
}

// Ctrl+C and Ctrl+\ in the terminal the player was started from save like the
// end of the session. Installed even over the ignoring that a shell gives a
// program it starts in the background: a kill -INT saves too.
const int HandledSignals[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT};

}  // namespace

ShutdownSignals::ShutdownSignals(QObject* parent) : QObject(parent) {
  if (pipeEnds[0] < 0) {
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pipeEnds) != 0) return;
    // A burst of signals must never block the handler.
    ::fcntl(pipeEnds[1], F_SETFL, ::fcntl(pipeEnds[1], F_GETFL) | O_NONBLOCK);
    ::fcntl(pipeEnds[0], F_SETFL, ::fcntl(pipeEnds[0], F_GETFL) | O_NONBLOCK);
  }
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int s : HandledSignals) ::sigaction(s, &action, nullptr);

  notifier_ = new QSocketNotifier(pipeEnds[0], QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, &ShutdownSignals::Drain);
}

ShutdownSignals::~ShutdownSignals() {
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  for (int s : HandledSignals) ::sigaction(s, &action, nullptr);
}

void ShutdownSignals::Drain() {
  char buffer[64];
  bool any = false;
  while (::read(pipeEnds[0], buffer, sizeof buffer) > 0) any = true;
  if (any) emit Requested();
}
