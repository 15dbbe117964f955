// One copy per folder: the lock taken in the start folder, refused to a second
// taker there, free in other folders, and let go by a process that dies.
#include "shell/core/folder_lock.h"

#include <grp.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <iterator>
#include <memory>
#include <ostream>
#include <string>
#include <thread>

#include "tests/library/state_test_support.h"

extern char** environ;

namespace {

using statetest::Folder;
using State = FolderLock::State;

// The state a lock taken in `folder` by a child process gets, as another user
// (nobody) when the tests run as root; the child is bounded to five seconds, a
// lock that waits is a failure. The folder is opened up to the other user.
enum class Taken { Held, TakenByOther, Unavailable, Waited, NoOtherUser };
void PrintTo(Taken taken, std::ostream* out) {
  const char* names[] = {"held", "taken by another", "unavailable", "waited", "no other user"};
  *out << names[static_cast<int>(taken)];
}
Taken TakeInChild(const std::string& folder, bool asOtherUser) {
  if (asOtherUser && geteuid() != 0) return Taken::NoOtherUser;
  if (asOtherUser) chmod(folder.c_str(), 0755);
  const pid_t pid = fork();
  if (pid < 0) return Taken::Unavailable;
  if (pid == 0) {
    if (asOtherUser && (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0)) _exit(9);
    const FolderLock lock(folder);
    _exit(static_cast<int>(lock.GetState()));
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  int status = 0;
  while (waitpid(pid, &status, WNOHANG) != pid) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      return Taken::Waited;
    }
    usleep(2000);
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) > 2) return Taken::Unavailable;
  return static_cast<Taken>(WEXITSTATUS(status));
}

TEST(FolderLock, ASecondTakerInTheSameFolderIsRefusedUntilTheFirstLetsGo) {
  Folder folder;
  auto first = std::make_unique<FolderLock>(folder.Path());
  EXPECT_EQ(first->GetState(), State::Held);
  EXPECT_TRUE(std::filesystem::exists(folder / LockFileName));
  {
    FolderLock second(folder.Path());
    EXPECT_EQ(second.GetState(), State::TakenByOther);
    FolderLock sameFolderOtherSpelling(folder.Path() + "/");
    EXPECT_EQ(sameFolderOtherSpelling.GetState(), State::TakenByOther);
  }
  first.reset();
  FolderLock third(folder.Path());
  EXPECT_EQ(third.GetState(), State::Held);
}

TEST(FolderLock, CopiesInDifferentFoldersRunSideBySide) {
  Folder one, two;
  FolderLock a(one.Path());
  FolderLock b(two.Path());
  EXPECT_EQ(a.GetState(), State::Held);
  EXPECT_EQ(b.GetState(), State::Held);
}

TEST(FolderLock, AKilledHolderLeavesNoStaleLock) {
  Folder folder;
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    FolderLock lock(folder.Path());
    const char state = lock.GetState() == State::Held ? 'H' : 'x';
    (void)!write(ready[1], &state, 1);
    for (;;) pause();
  }
  close(ready[1]);
  char state = 0;
  ASSERT_EQ(read(ready[0], &state, 1), 1);
  close(ready[0]);
  ASSERT_EQ(state, 'H');
  EXPECT_EQ(FolderLock(folder.Path()).GetState(), State::TakenByOther);
  kill(pid, SIGKILL);
  ASSERT_EQ(waitpid(pid, nullptr, 0), pid);
  EXPECT_EQ(FolderLock(folder.Path()).GetState(), State::Held);
}

// A holder whose main thread has ended while another thread of it still
// runs (as a copy killed while a thread waits on a share that does not
// answer) keeps the lock; a second taker sees that its main thread is gone.
TEST(FolderLock, ASecondTakerSeesWhetherTheHoldersMainThreadHasEnded) {
  for (const bool mainThreadEnds : {false, true}) {
    SCOPED_TRACE(mainThreadEnds ? "main thread ended" : "running");
    Folder folder;
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      static FolderLock* lock = new FolderLock(folder.Path());
      const char state = lock->GetState() == State::Held ? 'H' : 'x';
      std::thread([] {
        for (;;) pause();
      }).detach();
      (void)!write(ready[1], &state, 1);
      if (mainThreadEnds) syscall(SYS_exit, 0);  // this thread alone, without unwinding
      for (;;) pause();
    }
    close(ready[1]);
    char state = 0;
    ASSERT_EQ(read(ready[0], &state, 1), 1);
    close(ready[0]);
    ASSERT_EQ(state, 'H');
    if (mainThreadEnds) {
      // Until the system shows the main thread as a zombie.
      for (int i = 0; i < 500; ++i) {
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        const std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
        if (text.find(") Z") != std::string::npos) break;
        usleep(2000);
      }
    }
    const FolderLock second(folder.Path());
    EXPECT_EQ(second.GetState(), State::TakenByOther);
    EXPECT_EQ(second.HolderEnded(), mainThreadEnds);
    kill(pid, SIGKILL);
    ASSERT_EQ(waitpid(pid, nullptr, 0), pid);
  }
}

TEST(FolderLock, AProgramThePlayerStartsDoesNotKeepTheLock) {
  // The help page and the web pages are opened by other programs, which may
  // outlive the player.
  Folder folder;
  auto lock = std::make_unique<FolderLock>(folder.Path());
  ASSERT_EQ(lock->GetState(), State::Held);
  pid_t child = 0;
  char sleepName[] = "sleep", seconds[] = "30";
  char* argv[] = {sleepName, seconds, nullptr};
  ASSERT_EQ(posix_spawnp(&child, "sleep", nullptr, nullptr, argv, environ), 0);
  lock.reset();
  EXPECT_EQ(FolderLock(folder.Path()).GetState(), State::Held);
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
}

TEST(FolderLock, AReadOnlyFolderWithoutALockFileIsStillHeldOnce) {
  if (geteuid() == 0) GTEST_SKIP() << "permissions do not bind root";
  Folder folder;
  ASSERT_EQ(chmod(folder.Path().c_str(), 0555), 0);
  FolderLock first(folder.Path());
  EXPECT_EQ(first.GetState(), State::Held);
  EXPECT_FALSE(std::filesystem::exists(folder / LockFileName));
  EXPECT_EQ(FolderLock(folder.Path()).GetState(), State::TakenByOther);
}

TEST(FolderLock, AReadOnlyFolderWithALockFileUsesIt) {
  if (geteuid() == 0) GTEST_SKIP() << "permissions do not bind root";
  Folder folder;
  statetest::WriteBytes(folder / LockFileName, "");
  ASSERT_EQ(chmod((folder / LockFileName).c_str(), 0444), 0);
  ASSERT_EQ(chmod(folder.Path().c_str(), 0555), 0);
  FolderLock first(folder.Path());
  EXPECT_EQ(first.GetState(), State::Held);
  EXPECT_EQ(FolderLock(folder.Path()).GetState(), State::TakenByOther);
}

// A lock file that is no regular file (a named pipe or a folder someone made
// there, a symbolic link) is passed over and the folder itself is locked: the
// start never waits on it, and copies in the folder still see each other. The
// named pipe may not be written by the second taker, whose open for reading
// alone would wait for a writer.
TEST(FolderLock, ALockFileThatIsNoRegularFileLocksTheFolderWithoutWaiting) {
  struct Case {
    const char* what;
    std::function<int(const std::string&)> make;
  };
  const Case cases[] = {
      {"a named pipe", [](const std::string& p) { return mkfifo(p.c_str(), 0644); }},
      {"a folder", [](const std::string& p) { return mkdir(p.c_str(), 0755); }},
      {"a link to a file", [](const std::string& p) { return symlink("/etc/hostname", p.c_str()); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Folder folder;
    ASSERT_EQ(c.make(folder / LockFileName), 0);
    // Not writable by the second taker, who is nobody for a root test.
    if (geteuid() != 0) chmod((folder / LockFileName).c_str(), 0444);
    EXPECT_EQ(TakeInChild(folder.Path(), false), Taken::Held);
    {
      FolderLock first(folder.Path());
      EXPECT_EQ(first.GetState(), State::Held);
      const Taken second = TakeInChild(folder.Path(), geteuid() == 0);
      EXPECT_EQ(second, Taken::TakenByOther);
    }
    EXPECT_EQ(TakeInChild(folder.Path(), geteuid() == 0), Taken::Held);
  }
}

// The lock file is readable by every user whatever the umask, so that a
// second user's copy opens the same file (a folder lock would be another
// lock, and both copies would run). One that an earlier run made under a
// strict umask is opened up by its owner.
TEST(FolderLock, TheLockFileIsReadableByEveryUserWhateverTheUmask) {
  for (const bool madeBefore : {false, true}) {
    SCOPED_TRACE(madeBefore ? "made before, 0600" : "made now, umask 077");
    Folder folder;
    if (madeBefore) {
      statetest::WriteBytes(folder / LockFileName, "");
      ASSERT_EQ(chmod((folder / LockFileName).c_str(), 0600), 0);
    }
    const mode_t before = umask(077);
    auto lock = std::make_unique<FolderLock>(folder.Path());
    umask(before);
    ASSERT_EQ(lock->GetState(), State::Held);
    struct stat st {};
    ASSERT_EQ(stat((folder / LockFileName).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0644u);
    const Taken other = TakeInChild(folder.Path(), true);
    if (other != Taken::NoOtherUser) {
      EXPECT_EQ(other, Taken::TakenByOther) << "two copies would run";
    }
  }
}

// The socket a second start asks the running copy through: in the user's own
// runtime folder, one per start folder whatever its name, and none where the
// runtime folder is not safe.
TEST(RunningCopySocket, OnePerStartFolderInAPrivateRuntimeFolderOnly) {
  Folder runtime;
  ASSERT_EQ(chmod(runtime.Path().c_str(), 0700), 0);
  Folder start;
  Folder other;
  const std::string path = RunningCopySocketPath(start.Path(), runtime.Path().c_str());
  ASSERT_EQ(path.rfind(runtime.Path() + "/tandemia-", 0), 0u) << path;
  EXPECT_EQ(RunningCopySocketPath(start.Path() + "/.", runtime.Path().c_str()), path)
      << "one folder, two names";
  ASSERT_EQ(symlink(start.Path().c_str(), (other / "link").c_str()), 0);
  EXPECT_EQ(RunningCopySocketPath(other / "link", runtime.Path().c_str()), path) << "reached through a link";
  EXPECT_NE(RunningCopySocketPath(other.Path(), runtime.Path().c_str()), path) << "another folder";

  Folder open;
  ASSERT_EQ(chmod(open.Path().c_str(), 0777), 0);
  Folder groupReadable;
  ASSERT_EQ(chmod(groupReadable.Path().c_str(), 0750), 0);
  const std::string longName(120, 'x');
  ASSERT_EQ(mkdir((runtime / longName).c_str(), 0700), 0);
  const struct {
    const char* name;
    const char* runtimeDir;
    std::string folder;
  } none[] = {
      {"no runtime folder", nullptr, start.Path()},
      {"a relative one", "run/user", start.Path()},
      {"a missing one", "/nonexistent/run", start.Path()},
      {"one open to every user", open.Path().c_str(), start.Path()},
      {"one open to the group", groupReadable.Path().c_str(), start.Path()},
      {"a runtime folder that is a file", "/etc/hostname", start.Path()},
      {"a start folder that is gone", runtime.Path().c_str(), start / "gone"},
  };
  for (const auto& c : none) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(RunningCopySocketPath(c.folder, c.runtimeDir), "");
  }
  EXPECT_EQ(RunningCopySocketPath(start.Path(), (runtime / longName).c_str()), "") << "too long for a socket";
}

}  // namespace
