// A share that stops answering, for tests: the hang_fs daemon
// (tests/support/hang_fs.cpp) serving a folder on a mount point of its own,
// and the commands that make its files, or all of it, hang.
//
//   std::string why;
//   if (!HangFs::Available(&why)) GTEST_SKIP() << why;
//   HangFs share(folder);
//   ASSERT_TRUE(share.ok()) << share.error();
//   share.BlockRead("a.wav");       // share.Path("a.wav") now hangs on read
//   ... start the reader ...
//   ASSERT_TRUE(share.WaitParked(1, std::chrono::seconds(10)));
//   share.Revive();                 // or Unblock("a.wav"): the read completes
//
// A process blocked on the share cannot be interrupted, not even by SIGKILL,
// until the request is answered; so a thread of the test that reads from it
// must be joined only after Revive(), Unblock() or Stop(). Stop(), which the
// destructor calls, kills the daemon (every waiting request then fails, with
// ECONNABORTED or ENOTCONN) and unmounts lazily, all within a few seconds.
// While the share is dead, whatever looks into the mount point waits, the
// test's own cleanup too: Stop() before removing folders around it.
//
// The daemon's program is named by the environment variable TANDEMIA_HANG_FS
// (the build sets it for the tests that ask for it). The daemon is made to die
// with the thread that made this object, so that it never outlives the test.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class HangFs {
 public:
  explicit HangFs(const std::string& source, const std::string& program = Program()) {
    Start(source, program);
  }
  ~HangFs() { Stop(); }
  HangFs(const HangFs&) = delete;
  HangFs& operator=(const HangFs&) = delete;

  // Whether this machine can run the share; if not, why (for GTEST_SKIP).
  // Tries it once per process, on an empty folder.
  static bool Available(std::string* why) {
    static std::once_flag once;
    static bool available = false;
    static std::string reason;
    std::call_once(once, [] {
      if (Program().empty()) {
        reason =
            "TANDEMIA_HANG_FS is not set: hang_fs was not built (no libfuse3 when the build was configured)";
        return;
      }
      if (access("/dev/fuse", F_OK) != 0) {
        reason = "no /dev/fuse on this machine";
        return;
      }
      char folder[] = "/tmp/tandemia-hang-fs-probe-XXXXXX";
      if (!mkdtemp(folder)) {
        reason = std::string("cannot make a folder in /tmp: ") + std::strerror(errno);
        return;
      }
      {
        HangFs probe(folder);
        available = probe.ok();
        if (!available) reason = "cannot mount a FUSE file system here: " + probe.error();
      }
      rmdir(folder);
    });
    if (why) *why = reason;
    return available;
  }

  static std::string Program() {
    const char* program = std::getenv("TANDEMIA_HANG_FS");
    return program ? program : "";
  }

  bool ok() const { return pid_ > 0; }
  const std::string& error() const { return error_; }
  const std::string& mount_point() const { return mount_point_; }
  std::string Path(const std::string& name) const { return mount_point_ + "/" + name; }

  bool BlockOpen(const std::string& name) { return Command("block-open " + name); }
  bool BlockRead(const std::string& name) { return Command("block-read " + name); }
  bool BlockAfter(const std::string& name, uint64_t bytes) {
    return Command("block-after " + name + " " + std::to_string(bytes));
  }
  // Every read of `name` answered `ms` milliseconds late.
  bool Slow(const std::string& name, int ms) { return Command("slow " + name + " " + std::to_string(ms)); }
  bool Unblock(const std::string& name) { return Command("unblock " + name); }
  bool Die() { return Command("die"); }
  bool Revive() { return Command("revive"); }

  // How many requests wait right now; -1 when the daemon does not answer.
  int ParkedCount() {
    std::string data;
    if (!Command("status", &data)) return -1;
    return std::atoi(data.c_str());
  }
  // "OPERATION NAME" of each waiting request, "; " apart.
  std::string ParkedList() {
    std::string data;
    Command("list", &data);
    return data;
  }

  // Waits until at least `count` requests wait; false when the time is up.
  bool WaitParked(int count, std::chrono::milliseconds timeout) {
    auto end = std::chrono::steady_clock::now() + timeout;
    for (;;) {
      int parked = ParkedCount();
      if (parked >= count) return true;
      if (parked < 0 || std::chrono::steady_clock::now() >= end) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }

  // Sends one control line; `data` gets what follows "ok". On failure,
  // error() says why.
  bool Command(const std::string& line, std::string* data = nullptr) {
    if (!ok()) return false;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, control_.c_str(), control_.size());
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0 || connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
      error_ = "the share's daemon does not answer: " + std::string(std::strerror(errno));
      if (fd >= 0) close(fd);
      return false;
    }
    timeval timeout{10, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    std::string text = line + "\n", answer;
    bool sent = send(fd, text.data(), text.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(text.size());
    char c;
    while (sent && read(fd, &c, 1) == 1 && c != '\n') answer.push_back(c);
    close(fd);
    if (answer.rfind("ok", 0) != 0) {
      error_ = "\"" + line + "\": " + (answer.empty() ? "no answer" : answer);
      return false;
    }
    if (data) *data = answer.size() > 3 ? answer.substr(3) : "";
    return true;
  }

  // Kills the daemon, which fails every waiting request, and unmounts.
  void Stop() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      Reap(pid_, std::chrono::seconds(5));
      pid_ = -1;
    }
    if (mounted_) {
      Unmount();
      mounted_ = false;
    }
    if (!folder_.empty()) {
      rmdir(mount_point_.c_str());
      unlink(control_.c_str());
      unlink(log_.c_str());
      rmdir(folder_.c_str());
      folder_.clear();
    }
  }

 private:
  void Start(const std::string& source, const std::string& program) {
    if (program.empty()) {
      error_ = "TANDEMIA_HANG_FS is not set";
      return;
    }
    char folder[] = "/tmp/tandemia-hang-fs-XXXXXX";
    if (!mkdtemp(folder)) {
      error_ = std::string("cannot make a folder in /tmp: ") + std::strerror(errno);
      return;
    }
    folder_ = folder;
    mount_point_ = folder_ + "/share";
    control_ = folder_ + "/control";
    log_ = folder_ + "/log";
    mkdir(mount_point_.c_str(), 0755);
    int ready[2];
    if (pipe2(ready, O_CLOEXEC) != 0) {
      error_ = std::string("pipe: ") + std::strerror(errno);
      return;
    }
    std::string owner = std::to_string(getpid());
    std::vector<std::string> words = {program, "serve", source, mount_point_, control_, "--owner", owner};
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    pid_t parent = getpid();
    pid_t pid = fork();
    if (pid == 0) {
      prctl(PR_SET_PDEATHSIG, SIGKILL);
      if (getppid() != parent) _exit(1);
      int log = open(log_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      dup2(ready[1], 1);
      if (log >= 0) dup2(log, 2);
      execv(argv[0], argv.data());
      _exit(127);
    }
    close(ready[1]);
    if (pid < 0) {
      error_ = std::string("fork: ") + std::strerror(errno);
      close(ready[0]);
      return;
    }
    pid_ = pid;
    mounted_ = true;  // perhaps; unmounting what is not mounted does no harm
    std::string said = ReadReady(ready[0], std::chrono::seconds(10));
    close(ready[0]);
    if (said != "ready\n") {
      std::ifstream log(log_);
      std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
      while (!text.empty() && text.back() == '\n') text.pop_back();
      error_ = said.empty() && text.empty() ? "the daemon " + program + " did not start" : text;
      Stop();
    }
  }

  static std::string ReadReady(int fd, std::chrono::milliseconds timeout) {
    auto end = std::chrono::steady_clock::now() + timeout;
    std::string said;
    while (said.find('\n') == std::string::npos) {
      auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
      pollfd p{fd, POLLIN, 0};
      if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
      char buffer[64];
      ssize_t n = read(fd, buffer, sizeof buffer);
      if (n <= 0) break;
      said.append(buffer, n);
    }
    return said;
  }

  // Waits for the child's end, for at most `timeout`; false if it lives on.
  static bool Reap(pid_t pid, std::chrono::milliseconds timeout) {
    auto end = std::chrono::steady_clock::now() + timeout;
    for (;;) {
      int status;
      pid_t got = waitpid(pid, &status, WNOHANG);
      if (got == pid || (got < 0 && errno != EINTR)) return true;
      if (std::chrono::steady_clock::now() >= end) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }

  void Unmount() {
    if (geteuid() == 0) {
      umount2(mount_point_.c_str(), MNT_DETACH);
      return;
    }
    pid_t pid = fork();
    if (pid == 0) {
      int null = open("/dev/null", O_WRONLY);
      if (null >= 0) dup2(null, 2);
      execlp("fusermount3", "fusermount3", "-u", "-z", "-q", mount_point_.c_str(),
             static_cast<char*>(nullptr));
      _exit(127);
    }
    if (pid > 0 && !Reap(pid, std::chrono::seconds(5))) kill(pid, SIGKILL);
  }

  std::string folder_, mount_point_, control_, log_;
  std::string error_;
  pid_t pid_ = -1;
  bool mounted_ = false;
};
