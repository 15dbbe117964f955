// hang_fs: a read-only FUSE file system over a real folder in which chosen
// files, or the whole share, stop answering, as a network share does when its
// server goes away. For tests.
//
//   hang_fs serve SOURCE_DIR MOUNTPOINT CONTROL_SOCKET [--owner PID]
//   hang_fs ctl CONTROL_SOCKET COMMAND [ARGUMENT...]
//
// serve mounts SOURCE_DIR on MOUNTPOINT, listens for commands on the UNIX
// socket CONTROL_SOCKET (a path outside the mount), prints "ready" on its
// standard output once both are in place, and serves until it gets SIGTERM,
// SIGINT or SIGHUP, until the mount goes away, or until process PID (--owner)
// has ended; then it unmounts lazily and exits, which fails every request
// still waiting. Killed (SIGKILL), it leaves the mount behind ("Transport
// endpoint is not connected") but fails every waiting request all the same;
// `fusermount3 -u -z MOUNTPOINT` (or `umount -l`) then removes it. serve exits
// 77 when this machine lets it mount no FUSE file system (no /dev/fuse, no
// right to mount), with the reason on its standard error.
//
// ctl sends one command and prints the answer's data; it exits 0 when the
// command was done, 1 otherwise. The protocol is one line per connection,
// "COMMAND [ARGUMENT]\n", answered by "ok [DATA]\n" or "error REASON\n". A NAME
// is the path of a file inside the share ("a.wav", "music/b.mp3") and may hold
// spaces. The commands:
//
//   block-open NAME         every open of NAME waits
//   block-read NAME         every read of NAME waits (so its first one does)
//   block-flush NAME        every close of NAME waits, dead or alive (the
//                           flush a share whose files are written asks its
//                           server for at every close: NFS, CIFS, FUSE)
//   block-after NAME BYTES  the next BYTES bytes read from NAME (any reader,
//                           any offset) are served, later reads wait; a read
//                           that crosses the limit returns the bytes before it
//   slow NAME MS            every read of NAME is answered MS milliseconds
//                           after it came (reads of several readers wait side
//                           by side); a slow read due while the share is dead
//                           waits like the others
//   unblock NAME            drops NAME's rules; what waited for them goes on,
//                           unless the share is dead
//   die                     every operation waits: lookup, getattr, readdir,
//                           open, read, readlink, statfs; close does not
//                           unless block-flush holds it (as
//                           on NFS or CIFS, closing a file that was only read
//                           asks the server nothing), so that a process that
//                           holds a file of the share can still end
//   revive                  the share answers again: drops every rule and
//                           answers every waiting request
//   status                  DATA is how many requests wait right now (slow
//                           reads not yet due are not counted)
//   list                    DATA is "OPERATION NAME" of each one, "; " apart
//
// A request that waits is one the daemon has taken from the kernel and not
// answered, exactly what a dead share's client does: the reading process sits
// in uninterruptible sleep, O_NONBLOCK changes nothing, and not even SIGKILL
// frees it until the request is answered or the connection ends. Every file is
// opened with direct I/O and nothing is cached (attributes, names), so each
// read and each lookup reaches the daemon and the limits count the bytes the
// reader really gets. Requests are parked, not held by threads, so any number
// can wait while the rest of the share keeps answering.
//
// One thing waits in the kernel rather than here, and status does not count
// it: the first lookup of a name the kernel has not met yet, in a folder where
// another such lookup waits (libfuse 3.14 does not ask the kernel for parallel
// lookups). A name already met is checked again without that lock.
#define FUSE_USE_VERSION 312

#include <fuse_lowlevel.h>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

namespace {

constexpr int kUnavailable = 77;

enum class Op { kLookup, kGetattr, kReadlink, kOpendir, kReaddir, kOpen, kRead, kStatfs, kFlush };

const char* OpName(Op op) {
  switch (op) {
    case Op::kLookup: return "lookup";
    case Op::kGetattr: return "getattr";
    case Op::kReadlink: return "readlink";
    case Op::kOpendir: return "opendir";
    case Op::kReaddir: return "readdir";
    case Op::kOpen: return "open";
    case Op::kRead: return "read";
    case Op::kStatfs: return "statfs";
    case Op::kFlush: return "flush";
  }
  return "?";
}

struct Rules {
  bool open = false;
  bool read = false;
  bool flush = false;
  bool limited = false;
  uint64_t allowance = 0;  // bytes still served while limited
  int slow_ms = 0;         // every read answered this late
};

// A request taken from the kernel and not answered yet. `answer` gets how many
// bytes a read may return (the size asked for, or less under a limit).
struct Parked {
  Op op;
  std::string path;
  size_t size;
  std::function<void(size_t)> answer;
};

struct Dir {
  std::vector<std::pair<std::string, mode_t>> entries;
};

std::string Child(const std::string& parent, const char* name) {
  return parent.empty() ? std::string(name) : parent + "/" + name;
}

std::string Parent(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// The share: the real folder, the inode numbers handed to the kernel, the
// rules and the parked requests.
class Share {
 public:
  explicit Share(int root) : root_(root) { paths_.push_back(""); }

  int root() const { return root_; }

  fuse_ino_t InodeOf(const std::string& path) {
    std::lock_guard<std::mutex> lock(inode_mutex_);
    auto [it, added] = inodes_.try_emplace(path, paths_.size() + 1);
    if (added) paths_.push_back(path);
    return it->second;
  }

  bool PathOf(fuse_ino_t ino, std::string* path) {
    std::lock_guard<std::mutex> lock(inode_mutex_);
    if (ino < 1 || ino > paths_.size()) return false;
    *path = paths_[ino - 1];
    return true;
  }

  // Answers now, or parks the request while a rule or the dead share holds it.
  void Admit(Op op, const std::string& path, size_t size, std::function<void(size_t)> answer) {
    size_t allowed;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (BlockedLocked(op, path)) {
        parked_.push_back({op, path, size, std::move(answer)});
        return;
      }
      auto it = rules_.find(path);
      if (op == Op::kRead && it != rules_.end() && it->second.slow_ms > 0) {
        auto due = std::chrono::steady_clock::now() + std::chrono::milliseconds(it->second.slow_ms);
        delayed_.emplace(due, Parked{op, path, size, std::move(answer)});
        delayed_changed_.notify_one();
        return;
      }
      allowed = TakeLocked(op, path, size);
    }
    answer(allowed);
  }

  // Gives back what a read was allowed but did not get (the end of the file).
  void Refund(const std::string& path, size_t bytes) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = rules_.find(path);
    if (it != rules_.end() && it->second.limited) it->second.allowance += bytes;
  }

  // Runs one control command; returns the answer line without its newline.
  std::string Command(const std::string& line) {
    size_t space = line.find(' ');
    std::string verb = line.substr(0, space);
    std::string rest = space == std::string::npos ? std::string() : line.substr(space + 1);
    std::unique_lock<std::mutex> lock(mutex_);
    if (verb == "status") return "ok " + std::to_string(parked_.size());
    if (verb == "list") {
      std::string out = "ok";
      for (const Parked& p : parked_)
        out += (out.size() > 2 ? "; " : " ") + std::string(OpName(p.op)) + " " + p.path;
      return out;
    }
    if (verb == "die") {
      dead_ = true;
      return "ok";
    }
    if (verb == "revive") {
      dead_ = false;
      rules_.clear();
    } else if (verb == "block-open" || verb == "block-read" || verb == "block-flush" || verb == "unblock") {
      std::string name = Name(rest);
      if (name.empty()) return "error " + verb + " needs a NAME";
      if (verb == "block-open") rules_[name].open = true;
      if (verb == "block-read") rules_[name].read = true;
      if (verb == "block-flush") rules_[name].flush = true;
      if (verb == "unblock") rules_.erase(name);
    } else if (verb == "block-after") {
      size_t last = rest.rfind(' ');
      std::string name = last == std::string::npos ? std::string() : Name(rest.substr(0, last));
      char* end = nullptr;
      std::string bytes = last == std::string::npos ? std::string() : rest.substr(last + 1);
      unsigned long long count = std::strtoull(bytes.c_str(), &end, 10);
      if (name.empty() || bytes.empty() || *end != '\0' || bytes[0] == '-')
        return "error block-after needs a NAME and a count of BYTES";
      Rules& rules = rules_[name];
      rules.limited = true;
      rules.allowance = count;
    } else if (verb == "slow") {
      size_t last = rest.rfind(' ');
      std::string name = last == std::string::npos ? std::string() : Name(rest.substr(0, last));
      char* end = nullptr;
      std::string ms = last == std::string::npos ? std::string() : rest.substr(last + 1);
      long count = std::strtol(ms.c_str(), &end, 10);
      if (name.empty() || ms.empty() || *end != '\0' || count <= 0 || count > 3600000)
        return "error slow needs a NAME and a delay of MS milliseconds";
      rules_[name].slow_ms = static_cast<int>(count);
      if (!answering_late_) {
        answering_late_ = true;
        std::thread([this] { AnswerLate(); }).detach();  // lives as long as the daemon
      }
    } else {
      return "error unknown command \"" + verb + "\"";
    }
    // The rules changed: answer, in the order they came, the requests they
    // no longer hold.
    std::vector<std::pair<Parked, size_t>> go;
    for (auto it = parked_.begin(); it != parked_.end();) {
      if (BlockedLocked(it->op, it->path)) {
        ++it;
        continue;
      }
      size_t allowed = TakeLocked(it->op, it->path, it->size);
      go.emplace_back(std::move(*it), allowed);
      it = parked_.erase(it);
    }
    lock.unlock();
    for (auto& [request, allowed] : go) request.answer(allowed);
    return "ok";
  }

 private:
  static std::string Name(std::string name) {
    while (name.rfind("./", 0) == 0) name.erase(0, 2);
    while (!name.empty() && name[0] == '/') name.erase(0, 1);
    while (!name.empty() && name.back() == '/') name.pop_back();
    return name;
  }

  // Answers each slow read when it is due, or parks it if the share has died
  // meanwhile.
  void AnswerLate() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      if (delayed_.empty()) {
        delayed_changed_.wait(lock);
        continue;
      }
      auto first = delayed_.begin();
      if (std::chrono::steady_clock::now() < first->first) {
        delayed_changed_.wait_until(lock, first->first);
        continue;
      }
      Parked request = std::move(first->second);
      delayed_.erase(first);
      if (BlockedLocked(request.op, request.path)) {
        parked_.push_back(std::move(request));
        continue;
      }
      size_t allowed = TakeLocked(request.op, request.path, request.size);
      lock.unlock();
      request.answer(allowed);
      lock.lock();
    }
  }

  bool BlockedLocked(Op op, const std::string& path) const {
    if (dead_ && op != Op::kFlush) return true;
    auto it = rules_.find(path);
    if (it == rules_.end()) return false;
    const Rules& r = it->second;
    return (op == Op::kOpen && r.open) || (op == Op::kFlush && r.flush) ||
           (op == Op::kRead && (r.read || (r.limited && r.allowance == 0)));
  }

  size_t TakeLocked(Op op, const std::string& path, size_t size) {
    if (op != Op::kRead) return size;
    auto it = rules_.find(path);
    if (it == rules_.end() || !it->second.limited) return size;
    size_t allowed = size < it->second.allowance ? size : static_cast<size_t>(it->second.allowance);
    it->second.allowance -= allowed;
    return allowed;
  }

  const int root_;
  std::mutex inode_mutex_;
  std::vector<std::string> paths_;  // inode number - 1 -> path in the share
  std::unordered_map<std::string, fuse_ino_t> inodes_;
  std::mutex mutex_;
  bool dead_ = false;
  std::map<std::string, Rules> rules_;
  std::list<Parked> parked_;
  // Slow reads by the time they are due.
  std::multimap<std::chrono::steady_clock::time_point, Parked> delayed_;
  std::condition_variable delayed_changed_;
  bool answering_late_ = false;
};

Share* share = nullptr;

const char* Real(const std::string& path) { return path.empty() ? "." : path.c_str(); }

bool Stat(const std::string& path, struct stat* st) {
  if (fstatat(share->root(), Real(path), st, AT_SYMLINK_NOFOLLOW) != 0) return false;
  st->st_ino = share->InodeOf(path);
  return true;
}

// Looks the inode up; answers EIO when the kernel names one it never got.
bool Known(fuse_req_t req, fuse_ino_t ino, std::string* path) {
  if (share->PathOf(ino, path)) return true;
  fuse_reply_err(req, EIO);
  return false;
}

void Lookup(fuse_req_t req, fuse_ino_t parent, const char* name) {
  std::string dir;
  if (!Known(req, parent, &dir)) return;
  std::string path = Child(dir, name);
  share->Admit(Op::kLookup, path, 0, [req, path](size_t) {
    fuse_entry_param entry{};
    if (!Stat(path, &entry.attr)) {
      fuse_reply_err(req, errno);
      return;
    }
    entry.ino = entry.attr.st_ino;
    fuse_reply_entry(req, &entry);  // both timeouts 0: nothing is cached
  });
}

void Forget(fuse_req_t req, fuse_ino_t, uint64_t) { fuse_reply_none(req); }

void Getattr(fuse_req_t req, fuse_ino_t ino, fuse_file_info*) {
  std::string path;
  if (!Known(req, ino, &path)) return;
  share->Admit(Op::kGetattr, path, 0, [req, path](size_t) {
    struct stat st;
    if (Stat(path, &st))
      fuse_reply_attr(req, &st, 0.0);
    else
      fuse_reply_err(req, errno);
  });
}

void Readlink(fuse_req_t req, fuse_ino_t ino) {
  std::string path;
  if (!Known(req, ino, &path)) return;
  share->Admit(Op::kReadlink, path, 0, [req, path](size_t) {
    char target[PATH_MAX + 1];
    ssize_t n = readlinkat(share->root(), Real(path), target, PATH_MAX);
    if (n < 0) {
      fuse_reply_err(req, errno);
      return;
    }
    target[n] = '\0';
    fuse_reply_readlink(req, target);
  });
}

void Opendir(fuse_req_t req, fuse_ino_t ino, fuse_file_info* fi) {
  std::string path;
  if (!Known(req, ino, &path)) return;
  fuse_file_info info = *fi;
  share->Admit(Op::kOpendir, path, 0, [req, path, info](size_t) mutable {
    int fd = openat(share->root(), Real(path), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* d = fd < 0 ? nullptr : fdopendir(fd);
    if (!d) {
      int error = errno;
      if (fd >= 0) close(fd);
      fuse_reply_err(req, error);
      return;
    }
    auto dir = std::make_unique<Dir>();
    while (dirent* e = readdir(d)) dir->entries.emplace_back(e->d_name, DTTOIF(e->d_type));
    closedir(d);
    info.fh = reinterpret_cast<uint64_t>(dir.get());
    if (fuse_reply_open(req, &info) == 0) dir.release();
  });
}

void Readdir(fuse_req_t req, fuse_ino_t ino, size_t size, off_t offset, fuse_file_info* fi) {
  std::string path;
  if (!Known(req, ino, &path)) return;
  Dir* dir = reinterpret_cast<Dir*>(fi->fh);
  share->Admit(Op::kReaddir, path, 0, [req, path, size, offset, dir](size_t) {
    std::vector<char> buffer(size);
    size_t used = 0;
    for (size_t i = offset; i < dir->entries.size(); ++i) {
      const auto& [name, mode] = dir->entries[i];
      struct stat st {};
      st.st_mode = mode;
      st.st_ino = share->InodeOf(name == "."    ? path
                                 : name == ".." ? Parent(path)
                                                : Child(path, name.c_str()));
      size_t need = fuse_add_direntry(req, buffer.data() + used, size - used, name.c_str(), &st, i + 1);
      if (need > size - used) break;
      used += need;
    }
    fuse_reply_buf(req, buffer.data(), used);
  });
}

void Releasedir(fuse_req_t req, fuse_ino_t, fuse_file_info* fi) {
  delete reinterpret_cast<Dir*>(fi->fh);
  fuse_reply_err(req, 0);
}

void Open(fuse_req_t req, fuse_ino_t ino, fuse_file_info* fi) {
  std::string path;
  if (!Known(req, ino, &path)) return;
  if ((fi->flags & O_ACCMODE) != O_RDONLY) {
    fuse_reply_err(req, EROFS);
    return;
  }
  fuse_file_info info = *fi;
  share->Admit(Op::kOpen, path, 0, [req, path, info](size_t) mutable {
    int fd = openat(share->root(), Real(path), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
      fuse_reply_err(req, errno);
      return;
    }
    info.fh = fd;
    info.direct_io = 1;  // each read of the reader reaches us, none from a cache
    info.keep_cache = 0;
    if (fuse_reply_open(req, &info) != 0) close(fd);
  });
}

void Read(fuse_req_t req, fuse_ino_t ino, size_t size, off_t offset, fuse_file_info* fi) {
  std::string path;
  if (!Known(req, ino, &path)) return;
  int fd = static_cast<int>(fi->fh);
  share->Admit(Op::kRead, path, size, [req, path, fd, offset](size_t allowed) {
    std::vector<char> buffer(allowed);
    ssize_t n = allowed == 0 ? 0 : pread(fd, buffer.data(), allowed, offset);
    if (n < 0) {
      int error = errno;
      share->Refund(path, allowed);
      fuse_reply_err(req, error);
      return;
    }
    if (static_cast<size_t>(n) < allowed) share->Refund(path, allowed - n);
    fuse_reply_buf(req, buffer.data(), n);
  });
}

void Flush(fuse_req_t req, fuse_ino_t ino, fuse_file_info*) {
  std::string path;
  if (!Known(req, ino, &path)) return;
  share->Admit(Op::kFlush, path, 0, [req](size_t) { fuse_reply_err(req, 0); });
}

void Release(fuse_req_t req, fuse_ino_t, fuse_file_info* fi) {
  close(static_cast<int>(fi->fh));
  fuse_reply_err(req, 0);
}

void Statfs(fuse_req_t req, fuse_ino_t) {
  share->Admit(Op::kStatfs, "", 0, [req](size_t) {
    struct statvfs st;
    if (fstatvfs(share->root(), &st) == 0)
      fuse_reply_statfs(req, &st);
    else
      fuse_reply_err(req, errno);
  });
}

// Reads one line from a control client, without waiting long for a bad one.
bool ReadLine(int fd, std::string* line) {
  char c;
  line->clear();
  while (line->size() < 4096) {
    ssize_t n = read(fd, &c, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return !line->empty();
    if (c == '\n') return true;
    line->push_back(c);
  }
  return false;
}

void WriteAll(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    done += n;
  }
}

bool Gone(pid_t owner) {
  std::ifstream stat("/proc/" + std::to_string(owner) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  size_t close_paren = text.rfind(')');
  if (close_paren == std::string::npos || close_paren + 2 >= text.size()) return true;
  char state = text[close_paren + 2];
  return state == 'Z' || state == 'X';  // a zombie's threads may still wait on us
}

// Answers control commands until a signal, the owner's end or the end of the
// file system's loop asks to stop; returns then.
void Control(int listener, int signals, int stop_pipe, pid_t owner) {
  for (;;) {
    pollfd fds[3] = {{listener, POLLIN, 0}, {signals, POLLIN, 0}, {stop_pipe, POLLIN, 0}};
    int n = poll(fds, 3, 250);
    if (n < 0 && errno != EINTR) return;
    if (fds[1].revents || fds[2].revents) return;
    if (owner > 0 && Gone(owner)) return;
    if (n <= 0 || !(fds[0].revents & POLLIN)) continue;
    int client = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) continue;
    timeval timeout{2, 0};
    setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    setsockopt(client, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
    std::string line;
    if (ReadLine(client, &line)) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      WriteAll(client, share->Command(line) + "\n");
    }
    close(client);
  }
}

int Listen(const std::string& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof address.sun_path) {
    std::fprintf(stderr, "hang_fs: the control socket's path is too long: %s\n", path.c_str());
    return -1;
  }
  std::memcpy(address.sun_path, path.c_str(), path.size());
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  unlink(path.c_str());
  if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(fd, 16) != 0) {
    std::fprintf(stderr, "hang_fs: cannot listen on %s: %s\n", path.c_str(), std::strerror(errno));
    if (fd >= 0) close(fd);
    return -1;
  }
  return fd;
}

int Serve(const std::string& source, const std::string& mountpoint, const std::string& control, pid_t owner) {
  int root = open(source.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (root < 0) {
    std::fprintf(stderr, "hang_fs: cannot open the folder %s: %s\n", source.c_str(), std::strerror(errno));
    return 1;
  }
  struct stat st;
  if (stat(mountpoint.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    std::fprintf(stderr, "hang_fs: the mount point %s is not a folder\n", mountpoint.c_str());
    return 1;
  }
  if (geteuid() == 0) {
    int fuse = open("/dev/fuse", O_RDWR | O_CLOEXEC);
    if (fuse < 0) {
      std::fprintf(stderr, "hang_fs: cannot open /dev/fuse: %s\n", std::strerror(errno));
      return kUnavailable;
    }
    close(fuse);
  }
  // The signals that end the daemon are taken by the control thread alone;
  // every thread made from here on inherits this mask.
  sigset_t ending;
  sigemptyset(&ending);
  sigaddset(&ending, SIGTERM);
  sigaddset(&ending, SIGINT);
  sigaddset(&ending, SIGHUP);
  pthread_sigmask(SIG_BLOCK, &ending, nullptr);
  signal(SIGPIPE, SIG_IGN);
  int signals = signalfd(-1, &ending, SFD_CLOEXEC);

  static Share the_share(root);
  share = &the_share;
  fuse_lowlevel_ops ops{};
  ops.lookup = Lookup;
  ops.forget = Forget;
  ops.getattr = Getattr;
  ops.readlink = Readlink;
  ops.opendir = Opendir;
  ops.readdir = Readdir;
  ops.releasedir = Releasedir;
  ops.open = Open;
  ops.read = Read;
  ops.flush = Flush;
  ops.release = Release;
  ops.statfs = Statfs;

  std::string options = "ro,fsname=hang_fs,subtype=hang_fs";
  if (geteuid() == 0) options += ",allow_other";
  std::vector<std::string> words = {"hang_fs", "-o", options};
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  fuse_args args = FUSE_ARGS_INIT(static_cast<int>(argv.size()), argv.data());
  fuse_session* se = fuse_session_new(&args, &ops, sizeof ops, nullptr);
  if (!se) return 1;
  if (fuse_session_mount(se, mountpoint.c_str()) != 0) {
    std::fprintf(stderr, "hang_fs: cannot mount %s (see above)\n", mountpoint.c_str());
    return kUnavailable;
  }
  int listener = Listen(control);
  if (listener < 0) {
    fuse_session_unmount(se);
    return 1;
  }
  int stop[2];
  if (pipe2(stop, O_CLOEXEC) != 0) return 1;

  std::thread loop([se, stop] {
    fuse_loop_config* config = fuse_loop_cfg_create();
    fuse_loop_cfg_set_max_threads(config, 64);
    fuse_session_loop_mt(se, config);
    fuse_loop_cfg_destroy(config);
    write(stop[1], "x", 1);  // unmounted from outside, or the device failed
  });
  std::printf("ready\n");
  std::fflush(stdout);
  Control(listener, signals, stop[0], owner);
  close(listener);
  unlink(control.c_str());
  // Lazily, since processes may wait inside; leaving closes /dev/fuse, which
  // fails every request still parked.
  fuse_session_unmount(se);
  std::fflush(nullptr);
  _exit(0);
}

int Ctl(const std::string& control, const std::vector<std::string>& words) {
  std::string line;
  for (const std::string& w : words) line += (line.empty() ? "" : " ") + w;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (control.size() >= sizeof address.sun_path) {
    std::fprintf(stderr, "hang_fs: the control socket's path is too long: %s\n", control.c_str());
    return 1;
  }
  std::memcpy(address.sun_path, control.c_str(), control.size());
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0 || connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    std::fprintf(stderr, "hang_fs: nothing answers on %s: %s\n", control.c_str(), std::strerror(errno));
    return 1;
  }
  timeval timeout{10, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  WriteAll(fd, line + "\n");
  std::string answer;
  bool got = ReadLine(fd, &answer);
  close(fd);
  if (!got) {
    std::fprintf(stderr, "hang_fs: no answer on %s\n", control.c_str());
    return 1;
  }
  if (answer.rfind("ok", 0) == 0) {
    if (answer.size() > 3) std::printf("%s\n", answer.c_str() + 3);
    return 0;
  }
  std::fprintf(stderr, "hang_fs: %s\n", answer.c_str());
  return 1;
}

int Usage() {
  std::fprintf(stderr,
               "usage: hang_fs serve SOURCE_DIR MOUNTPOINT CONTROL_SOCKET [--owner PID]\n"
               "       hang_fs ctl CONTROL_SOCKET COMMAND [ARGUMENT...]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() >= 3 && args[0] == "ctl") return Ctl(args[1], {args.begin() + 2, args.end()});
  if (args.size() == 4 && args[0] == "serve") return Serve(args[1], args[2], args[3], 0);
  if (args.size() == 6 && args[0] == "serve" && args[4] == "--owner") {
    char* end = nullptr;
    long owner = std::strtol(args[5].c_str(), &end, 10);
    if (owner <= 0 || *end != '\0') return Usage();
    return Serve(args[1], args[2], args[3], static_cast<pid_t>(owner));
  }
  return Usage();
}
