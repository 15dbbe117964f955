// The hanging share (tests/support/hang_fs.h) against readers in child
// processes: what it serves, what waits and what then comes back, and that
// its end frees every reader.
#include "tests/support/hang_fs.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

using std::chrono::milliseconds;
constexpr milliseconds kLong{10000};

std::string Pattern(size_t size, unsigned seed) {
  std::string bytes(size, '\0');
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 131 + seed * 7 + i / 251) & 0xff);
  return bytes;
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary).write(bytes.data(), bytes.size());
}

// Reads what `fd` gives until its end or an error; false and errno on error.
bool ReadAll(int fd, size_t chunk, std::string* out, int copy_to = -1) {
  std::vector<char> buffer(chunk);
  for (;;) {
    ssize_t n = read(fd, buffer.data(), chunk);
    if (n < 0) return false;
    if (n == 0) return true;
    if (out) out->append(buffer.data(), n);
    if (copy_to >= 0 && write(copy_to, buffer.data(), n) != n) return false;
  }
}

std::optional<std::string> ReadPath(const std::string& path) {
  int fd = open(path.c_str(), O_RDONLY);
  if (fd < 0) return std::nullopt;
  std::string bytes;
  bool ok = ReadAll(fd, 65536, &bytes);
  close(fd);
  if (!ok) return std::nullopt;
  return bytes;
}

// A forked process that runs `body`, which writes what it reads to `out` and
// returns its exit code (0, or the errno of what failed). The test process
// has no other threads, so the child may do anything.
class Child {
 public:
  explicit Child(const std::function<int(int out)>& body) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return;
    fcntl(fds[0], F_SETPIPE_SZ, 1 << 20);  // room for all it reads before it waits
    pid_ = fork();
    if (pid_ == 0) {
      close(fds[0]);
      _exit(body(fds[1]));
    }
    close(fds[1]);
    out_ = fds[0];
    fcntl(out_, F_SETFL, O_NONBLOCK);
  }
  ~Child() {
    if (pid_ > 0 && !status_) {
      kill(pid_, SIGKILL);
      Wait(milliseconds(2000));
    }
    if (out_ >= 0) close(out_);
  }
  pid_t pid() const { return pid_; }

  // The wait status once it has ended, within `timeout`.
  std::optional<int> Wait(milliseconds timeout) {
    auto end = std::chrono::steady_clock::now() + timeout;
    while (!status_) {
      Drain();
      int status;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        status_ = status;
      } else if (std::chrono::steady_clock::now() >= end) {
        break;
      } else {
        std::this_thread::sleep_for(milliseconds(5));
      }
    }
    Drain();
    return status_;
  }
  // Its exit code, or -1 if it has not ended within `timeout` or was killed.
  int ExitCode(milliseconds timeout) {
    std::optional<int> status = Wait(timeout);
    return status && WIFEXITED(*status) ? WEXITSTATUS(*status) : -1;
  }
  // What it has written so far.
  const std::string& Output() {
    Drain();
    return output_;
  }
  // Its scheduler state: 'S' sleeping, 'D' in uninterruptible sleep, ...
  char State() const {
    std::ifstream stat("/proc/" + std::to_string(pid_) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    size_t paren = text.rfind(')');
    return paren == std::string::npos || paren + 2 >= text.size() ? '?' : text[paren + 2];
  }

 private:
  void Drain() {
    char buffer[65536];
    ssize_t n;
    while (out_ >= 0 && (n = read(out_, buffer, sizeof buffer)) > 0) output_.append(buffer, n);
  }

  pid_t pid_ = -1;
  int out_ = -1;
  std::string output_;
  std::optional<int> status_;
};

class HangFsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    if (!HangFs::Available(&why)) GTEST_SKIP() << why;
    char folder[] = "/tmp/tandemia-hang-fs-source-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    source_ = folder;
    ASSERT_EQ(mkdir((source_ + "/sub").c_str(), 0755), 0);
    WriteFile(source_ + "/song.bin", song_);
    WriteFile(source_ + "/other.bin", other_);
    WriteFile(source_ + "/sub/name with spaces.bin", spaced_);
    share_ = std::make_unique<HangFs>(source_);
    ASSERT_TRUE(share_->ok()) << share_->error();
  }
  void TearDown() override {
    if (share_) share_->Stop();  // frees every child still waiting on it
    children_.clear();
    if (!source_.empty()) std::system(("rm -rf '" + source_ + "'").c_str());
  }

  Child& Spawn(const std::function<int(int out)>& body) {
    children_.push_back(std::make_unique<Child>(body));
    EXPECT_GT(children_.back()->pid(), 0);
    return *children_.back();
  }
  // A child that opens `name` (O_NONBLOCK too, which a hung share ignores)
  // and reads it to the end in reads of `chunk` bytes.
  Child& SpawnReader(const std::string& name, size_t chunk = 4096) {
    std::string path = share_->Path(name);
    return Spawn([path, chunk](int out) {
      int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK);
      if (fd < 0) return errno;
      return ReadAll(fd, chunk, nullptr, out) ? 0 : errno;
    });
  }

  const std::string song_ = Pattern(200000, 1);
  const std::string other_ = Pattern(5000, 2);
  const std::string spaced_ = Pattern(3000, 3);
  std::string source_;
  std::unique_ptr<HangFs> share_;
  std::vector<std::unique_ptr<Child>> children_;
};

TEST_F(HangFsTest, ServesTheFolderReadOnly) {
  EXPECT_EQ(ReadPath(share_->Path("song.bin")), song_);
  EXPECT_EQ(ReadPath(share_->Path("sub/name with spaces.bin")), spaced_);

  std::set<std::string> names;
  DIR* dir = opendir(share_->mount_point().c_str());
  ASSERT_NE(dir, nullptr);
  while (dirent* e = readdir(dir)) names.insert(e->d_name);
  closedir(dir);
  EXPECT_EQ(names, (std::set<std::string>{".", "..", "other.bin", "song.bin", "sub"}));

  struct stat st;
  ASSERT_EQ(stat(share_->Path("song.bin").c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(st.st_size, static_cast<off_t>(song_.size()));
  EXPECT_NE(stat(share_->Path("missing.bin").c_str(), &st), 0);
  EXPECT_EQ(errno, ENOENT);

  EXPECT_LT(open(share_->Path("song.bin").c_str(), O_WRONLY), 0);
  EXPECT_EQ(errno, EROFS);

  int fd = open(share_->Path("song.bin").c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(lseek(fd, 0, SEEK_END), static_cast<off_t>(song_.size()));
  EXPECT_EQ(lseek(fd, 123457, SEEK_SET), 123457);
  char bytes[100];
  EXPECT_EQ(read(fd, bytes, sizeof bytes), 100);
  EXPECT_EQ(std::string(bytes, sizeof bytes), song_.substr(123457, 100));
  close(fd);
  EXPECT_EQ(share_->ParkedCount(), 0);
}

TEST_F(HangFsTest, BlockedReadWaitsEvenNonblockingUntilReleased) {
  struct Case {
    std::string name;
    bool revive;  // or unblock the file
  };
  for (const Case& c : {Case{"song.bin", true}, Case{"sub/name with spaces.bin", false}}) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(share_->BlockRead(c.name));
    Child& reader = SpawnReader(c.name);
    ASSERT_TRUE(share_->WaitParked(1, kLong)) << share_->ParkedList();
    EXPECT_EQ(share_->ParkedList(), "read " + c.name);

    // The rest of the share answers meanwhile, stat of the file included.
    EXPECT_EQ(ReadPath(share_->Path("other.bin")), other_);
    struct stat st;
    EXPECT_EQ(stat(share_->Path(c.name).c_str(), &st), 0);
    EXPECT_EQ(reader.ExitCode(milliseconds(0)), -1);
    EXPECT_EQ(reader.Output(), "");

    ASSERT_TRUE(c.revive ? share_->Revive() : share_->Unblock(c.name));
    EXPECT_EQ(reader.ExitCode(kLong), 0);
    EXPECT_EQ(reader.Output(), c.name == "song.bin" ? song_ : spaced_);
    EXPECT_EQ(share_->ParkedCount(), 0);
  }
}

TEST_F(HangFsTest, BlockedOpenWaitsUntilUnblocked) {
  ASSERT_TRUE(share_->BlockOpen("song.bin"));
  Child& reader = SpawnReader("song.bin");
  ASSERT_TRUE(share_->WaitParked(1, kLong));
  EXPECT_EQ(share_->ParkedList(), "open song.bin");
  struct stat st;
  EXPECT_EQ(stat(share_->Path("song.bin").c_str(), &st), 0);
  EXPECT_EQ(ReadPath(share_->Path("other.bin")), other_);

  ASSERT_TRUE(share_->Unblock("song.bin"));
  EXPECT_EQ(reader.ExitCode(kLong), 0);
  EXPECT_EQ(reader.Output(), song_);
}

TEST_F(HangFsTest, BlockAfterLetsExactlyThatManyBytesThrough) {
  struct Case {
    size_t limit;
    size_t chunk;
  };
  // clang-format off
  const Case cases[] = {
    {1000, 4096},     // inside the first read, which returns short
    {8192, 4096},     // on a read's boundary
    {0, 4096},        // the first read waits
    {150001, 65536},  // reads larger than the kernel sends at once
    {300000, 4096},   // beyond the end: nothing waits
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE("limit " + std::to_string(c.limit) + ", reads of " + std::to_string(c.chunk));
    ASSERT_TRUE(share_->BlockAfter("song.bin", c.limit));
    Child& reader = SpawnReader("song.bin", c.chunk);
    if (c.limit >= song_.size()) {
      EXPECT_EQ(reader.ExitCode(kLong), 0);
      EXPECT_EQ(reader.Output(), song_);
      ASSERT_TRUE(share_->Unblock("song.bin"));
      continue;
    }
    ASSERT_TRUE(share_->WaitParked(1, kLong));
    EXPECT_EQ(reader.Output(), song_.substr(0, c.limit));

    // A new limit lets that many more through.
    ASSERT_TRUE(share_->BlockAfter("song.bin", 500));
    ASSERT_TRUE(share_->WaitParked(1, kLong));  // the read that got them was answered before the command
    EXPECT_EQ(reader.Output(), song_.substr(0, c.limit + 500));

    ASSERT_TRUE(share_->Revive());
    EXPECT_EQ(reader.ExitCode(kLong), 0);
    EXPECT_EQ(reader.Output(), song_);
  }
}

TEST_F(HangFsTest, SlowReadsAreAnsweredLateAndWaitOnceTheShareDies) {
  constexpr milliseconds kDelay{150};
  ASSERT_TRUE(share_->Slow("song.bin", static_cast<int>(kDelay.count())));
  // Reads of 64 kB: at least four of them, each answered no sooner than its delay.
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(ReadPath(share_->Path("song.bin")), song_);
  EXPECT_GE(std::chrono::steady_clock::now() - start, 4 * kDelay);
  EXPECT_EQ(ReadPath(share_->Path("other.bin")), other_);
  EXPECT_EQ(share_->ParkedCount(), 0);

  // A slow read that falls due on a dead share waits with the rest.
  Child& reader = SpawnReader("song.bin");
  const auto end = std::chrono::steady_clock::now() + kLong;
  while (reader.Output().empty() && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(milliseconds(5));
  ASSERT_FALSE(reader.Output().empty());
  ASSERT_TRUE(share_->Die());
  ASSERT_TRUE(share_->WaitParked(1, kLong)) << share_->ParkedList();
  EXPECT_EQ(share_->ParkedList(), "read song.bin");
  EXPECT_EQ(reader.ExitCode(milliseconds(0)), -1);

  ASSERT_TRUE(share_->Revive());  // which drops the delay too
  EXPECT_EQ(reader.ExitCode(kLong), 0);
  EXPECT_EQ(reader.Output(), song_);
}

TEST_F(HangFsTest, DeadShareBlocksEveryOperationUntilRevived) {
  int open_before = open(share_->Path("other.bin").c_str(), O_RDONLY);
  ASSERT_GE(open_before, 0);
  std::string song = share_->Path("song.bin");
  std::string spaced = share_->Path("sub/name with spaces.bin");
  // Names the kernel has met are checked one by one here; the first lookups
  // of new ones in a folder would queue in the kernel behind each other.
  struct stat st;
  ASSERT_EQ(stat(song.c_str(), &st), 0);
  ASSERT_EQ(stat(spaced.c_str(), &st), 0);
  ASSERT_TRUE(share_->Die());

  std::string root = share_->mount_point();
  Child& stats = Spawn([song](int) {
    struct stat st;
    return stat(song.c_str(), &st) == 0 ? 0 : errno;
  });
  Child& opens = Spawn([spaced](int out) {
    int fd = open(spaced.c_str(), O_RDONLY | O_NONBLOCK);
    if (fd < 0) return errno;
    return ReadAll(fd, 4096, nullptr, out) ? 0 : errno;
  });
  Child& lists = Spawn([root](int out) {
    DIR* dir = opendir(root.c_str());
    if (!dir) return errno;
    while (dirent* e = readdir(dir)) (void)!write(out, e->d_name, strlen(e->d_name));
    closedir(dir);
    return 0;
  });
  Child& reads_open_file = Spawn([open_before](int out) {  // the descriptor opened before the share died
    return ReadAll(open_before, 4096, nullptr, out) ? 0 : errno;
  });
  ASSERT_TRUE(share_->WaitParked(4, kLong)) << share_->ParkedList();
  for (Child* child : {&stats, &opens, &lists, &reads_open_file})
    EXPECT_EQ(child->ExitCode(milliseconds(0)), -1);

  ASSERT_TRUE(share_->Revive());
  EXPECT_EQ(stats.ExitCode(kLong), 0);
  EXPECT_EQ(opens.ExitCode(kLong), 0);
  EXPECT_EQ(opens.Output(), spaced_);
  EXPECT_EQ(lists.ExitCode(kLong), 0);
  EXPECT_NE(lists.Output().find("song.bin"), std::string::npos);
  EXPECT_EQ(reads_open_file.ExitCode(kLong), 0);
  EXPECT_EQ(reads_open_file.Output(), other_);
  close(open_before);
  EXPECT_EQ(share_->ParkedCount(), 0);
}

TEST_F(HangFsTest, StoppingFreesEveryWaitingReaderWithAnError) {
  ASSERT_TRUE(share_->BlockRead("song.bin"));
  Child& killed = SpawnReader("song.bin");
  Child& reader = SpawnReader("song.bin");
  ASSERT_TRUE(share_->WaitParked(2, kLong));
  ASSERT_TRUE(share_->Die());
  std::string other = share_->Path("other.bin");
  Child& stats = Spawn([other](int) {
    struct stat st;
    return stat(other.c_str(), &st) == 0 ? 0 : errno;
  });
  ASSERT_TRUE(share_->WaitParked(3, kLong));

  // As on a dead network share, not even SIGKILL frees a reader.
  ASSERT_EQ(kill(killed.pid(), SIGKILL), 0);
  EXPECT_FALSE(killed.Wait(milliseconds(300)));
  EXPECT_EQ(killed.State(), 'D');

  share_->Stop();
  std::optional<int> status = killed.Wait(kLong);
  ASSERT_TRUE(status);
  EXPECT_TRUE(WIFSIGNALED(*status));
  for (Child* child : {&reader, &stats}) {
    int code = child->ExitCode(kLong);
    EXPECT_TRUE(code == ECONNABORTED || code == ENOTCONN || code == EIO) << code;
  }
  EXPECT_EQ(reader.Output(), "");
}

TEST_F(HangFsTest, RefusesUnknownAndIncompleteCommands) {
  for (const char* line :
       {"frobnicate", "block-read", "block-after song.bin", "block-after song.bin -3",
        "block-after song.bin 12x", "unblock", "slow song.bin", "slow song.bin 0", "slow song.bin 5s"}) {
    SCOPED_TRACE(line);
    EXPECT_FALSE(share_->Command(line));
  }
  EXPECT_EQ(share_->ParkedCount(), 0);
  EXPECT_EQ(ReadPath(share_->Path("song.bin")), song_);
}

}  // namespace
