// One copy per folder: the lock taken in the start folder, refused to a second
// taker there, free in other folders, and let go by a process that dies.
#include "library/core/folder_lock.h"

#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <gtest/gtest.h>
#include <memory>

#include "tests/library/state_test_support.h"

// POSIX leaves it to the program to declare this; the spawn test hands it on as the child's
// environment.
extern char** environ;

namespace {

using statetest::Folder;
using State = FolderLock::State;

// Both takers live in one process, so the lock must be refused within a process too; classic fcntl
// record locks, which belong to the process, would let the second one in.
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
  // Destroying the holder is what lets go; the refused takers are already gone by then.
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

// The child takes the lock and reports over the pipe, so the parent does not try before it is
// held.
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
    // The child never leaves this loop, so no destructor runs and only its death can free the
    // lock.
    for (;;) pause();
  }
  // With the parent's write end closed, a child that dies early makes the read below return 0
  // instead of blocking for good.
  close(ready[1]);
  char state = 0;
  ASSERT_EQ(read(ready[0], &state, 1), 1);
  close(ready[0]);
  ASSERT_EQ(state, 'H');
  EXPECT_EQ(FolderLock(folder.Path()).GetState(), State::TakenByOther);
  kill(pid, SIGKILL);
  // kill only sends the signal; waiting makes sure that the process has ended before the lock is
  // tried again.
  ASSERT_EQ(waitpid(pid, nullptr, 0), pid);
  EXPECT_EQ(FolderLock(folder.Path()).GetState(), State::Held);
}

// A lock tied to an open file lasts while any process has that file open, so a descriptor
// inherited by the started program would keep it.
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
  // Checked while the child is still sleeping, or it would prove nothing.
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
  // Nothing could be created in the folder, yet the next taker is refused, so the lock does not
  // depend on the file.
  EXPECT_FALSE(std::filesystem::exists(folder / LockFileName));
  EXPECT_EQ(FolderLock(folder.Path()).GetState(), State::TakenByOther);
}

TEST(FolderLock, AReadOnlyFolderWithALockFileUsesIt) {
  if (geteuid() == 0) GTEST_SKIP() << "permissions do not bind root";
  Folder folder;
  // The file has to be made before the folder loses its write permission. Being read-only itself,
  // it can be opened only for reading.
  statetest::WriteBytes(folder / LockFileName, "");
  ASSERT_EQ(chmod((folder / LockFileName).c_str(), 0444), 0);
  ASSERT_EQ(chmod(folder.Path().c_str(), 0555), 0);
  FolderLock first(folder.Path());
  EXPECT_EQ(first.GetState(), State::Held);
  EXPECT_EQ(FolderLock(folder.Path()).GetState(), State::TakenByOther);
}

}  // namespace
