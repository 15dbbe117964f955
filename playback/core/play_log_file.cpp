#include "playback/core/play_log_file.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <system_error>

#include "system/core/file_check.h"
#include "text/core/file_path.h"
#include "text/core/windows1252.h"

namespace {

const char* ListText(PlayEventList list) {
  switch (list) {
    case PlayEventList::Track: return play_log_words::Track;
    case PlayEventList::Announcement: return play_log_words::Announcement;
    case PlayEventList::None: break;
  }
  return "";
}

// The device's text is UTF-8; a stray byte is shown, not lost.
std::string WithText(const char* words, const std::string& text) {
  if (text.empty()) return words;
  return std::string(words) + ": " + PathToUtf8(text);
}

std::string ResultText(const PlayEvent& event) {
  switch (event.result) {
    case PlayEventResult::Played: return play_log_words::Played;
    case PlayEventResult::Silent: return play_log_words::Silent;
    case PlayEventResult::OpenFailed:
      return std::string(play_log_words::OpenFailed) + ": " + PathToUtf8(event.error);
    case PlayEventResult::Finished: return "fin";
    case PlayEventResult::Stopped: return "parado";
    case PlayEventResult::Jumped: return "salto";
    case PlayEventResult::Closed: return "cierre";
    case PlayEventResult::BreakInterrupt: return "pausa para locuciones";
    case PlayEventResult::AiredNow: return "emisión inmediata";
    case PlayEventResult::OutputLost: return WithText(play_log_words::Silent, event.error);
    case PlayEventResult::PlayFailed: return WithText("error al reproducir", event.error);
    case PlayEventResult::Stalled:
      return std::string(play_log_words::Interrupted) + ": " + PathToUtf8(event.error);
    case PlayEventResult::OutOfHours: return "fuera de horario";
  }
  return "";
}

std::string EndText(PlayEnd end) {
  switch (end) {
    case PlayEnd::InFull: return play_log_words::InFull;
    case PlayEnd::Interrupted: return play_log_words::Interrupted;
    case PlayEnd::None: break;
  }
  return "";
}

std::string SystemText(const std::string& path, int error) {
  return PathToUtf8(path) + ": " + std::system_category().message(error);
}

// SIGPIPE held back on this thread for as long as it lives: a log that is a
// named pipe whose reader has gone fails its write with EPIPE instead of
// ending the process, whether or not the program ignores the signal. A SIGPIPE
// the write raised is taken back off; one that was waiting before is left.
class SigpipeHeld {
 public:
  SigpipeHeld() {
    sigemptyset(&pipe_);
    sigaddset(&pipe_, SIGPIPE);
    sigset_t pending;
    waiting_ = sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) == 1;
    held_ = pthread_sigmask(SIG_BLOCK, &pipe_, &before_) == 0;
  }
  ~SigpipeHeld() {
    if (!held_) return;
    const int saved = errno;
    sigset_t pending;
    if (!waiting_ && sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) == 1) {
      const timespec now{};
      while (sigtimedwait(&pipe_, nullptr, &now) < 0 && errno == EINTR) {
      }
    }
    pthread_sigmask(SIG_SETMASK, &before_, nullptr);
    errno = saved;
  }
  SigpipeHeld(const SigpipeHeld&) = delete;
  SigpipeHeld& operator=(const SigpipeHeld&) = delete;

 private:
  sigset_t pipe_{};
  sigset_t before_{};
  bool waiting_ = false;
  bool held_ = false;
};

// One write of all of `bytes`. A write that the system cuts short goes on with
// the rest, which tells why (a full disk, a pipe whose reader went away); when
// that fails, what was written is taken back off the file, so what stays is
// whole lines only.
int WriteWhole(int fd, const std::string& bytes, off_t sizeBefore) {
  const SigpipeHeld held;
  std::size_t done = 0;
  for (;;) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n > 0) done += static_cast<std::size_t>(n);
    if (done == bytes.size()) return 0;
    if (n > 0 || (n < 0 && errno == EINTR)) continue;
    const int error = n < 0 ? errno : ENOSPC;
    // Should the cut fail, the next append still starts on a line of its own.
    if (done > 0) (void)!::ftruncate(fd, sizeBefore);
    return error;
  }
}

}  // namespace

std::string PlayLogFileName(const std::tm& local) {
  char name[40];
  std::snprintf(name, sizeof name, "registro-%04d-%02d.csv", local.tm_year + 1900, local.tm_mon + 1);
  return name;
}

std::string PlayLogLine(const std::tm& local, const PlayEvent& event) {
  char when[40];
  std::snprintf(when, sizeof when, "%02d/%02d/%04d;%02d:%02d:%02d", local.tm_mday, local.tm_mon + 1,
                local.tm_year + 1900, local.tm_hour, local.tm_min, local.tm_sec);
  std::string line = when;
  line += ';';
  line += ListText(event.list);
  line += ';';
  line += CsvField(ShownPath(event.path));
  line += ';';
  line += CsvField(Windows1252ToUtf8(event.title));
  line += ';';
  line += CsvField(Windows1252ToUtf8(event.artist));
  line += ';';
  line += CsvField(ResultText(event));
  line += ';';
  if (event.end != PlayEnd::None) line += std::to_string(event.seconds < 0 ? 0 : event.seconds);
  line += ';';
  line += EndText(event.end);
  line += "\r\n";
  return line;
}

std::string AppendPlayLogLine(const std::string& folder, const std::string& name, const std::string& line,
                              bool mendCutLine) {
  const std::string path = JoinPath(folder, name);
  // 0666 under the umask, as any new file. Read too, for the last byte.
  constexpr int Flags = O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY;
  int fd = ::open(path.c_str(), (mendCutLine ? O_RDWR : O_WRONLY) | Flags, 0666);
  if (fd < 0 && errno == EACCES && mendCutLine) {
    // A file that may be written but not read: appended without the check.
    mendCutLine = false;
    fd = ::open(path.c_str(), O_WRONLY | Flags, 0666);
  }
  if (fd < 0) return SystemText(path, errno);
  struct stat st {};
  int error = ::fstat(fd, &st) == 0 ? 0 : errno;
  if (error == 0) {
    std::string bytes;
    if (st.st_size == 0) {
      bytes = std::string(Utf8ByteOrderMark) + PlayLogHeader;
    } else if (mendCutLine) {
      char last = '\n';
      if (::pread(fd, &last, 1, st.st_size - 1) == 1 && last != '\n') bytes = "\r\n";
    }
    bytes += line;
    error = WriteWhole(fd, bytes, st.st_size);
  }
  if (::close(fd) != 0 && error == 0 && errno != EINTR) error = errno;
  return error == 0 ? std::string() : SystemText(path, error);
}
