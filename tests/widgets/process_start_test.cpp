// What the process sets for itself at start-up, tried in a child process each
// time, so that the test program keeps its own settings.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <string>

#include "shell/startup/process_start.h"

namespace {

// Runs `body` in a child, bounded to ten seconds; returns its wait status.
template <typename Body>
int InChild(Body body) {
  const pid_t pid = fork();
  if (pid == 0) {
    alarm(10);
    _exit(body());
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return status;
}

// Exit codes of the children below.
enum : int { Lived = 0, NoEpipe = 3, SetUpFailed = 4, ExecFailed = 5, StillIgnored = 6, NotRaised = 7 };

TEST(ProcessStartTest, AWriteIntoAPipeWithoutReaderFailsAndTheProcessLives) {
  const int status = InChild([] {
    SurviveBrokenPipes();
    int ends[2];
    if (pipe(ends) != 0) return int(SetUpFailed);
    close(ends[0]);
    const ssize_t n = write(ends[1], "x", 1);
    return n < 0 && errno == EPIPE ? int(Lived) : int(NoEpipe);
  });
  ASSERT_FALSE(WIFSIGNALED(status)) << "ended by " << strsignal(WTERMSIG(status));
  EXPECT_EQ(WEXITSTATUS(status), Lived);
}

TEST(ProcessStartTest, AProgramThePlayerStartsGetsTheDefaultForSigpipe) {
  // The signals a program ignores are in /proc/self/status as a hex mask.
  const int status = InChild([] {
    SurviveBrokenPipes();
    const std::string check = "mask=$(sed -n 's/^SigIgn:\\t//p' /proc/self/status) && [ $((0x$mask >> " +
                              std::to_string(SIGPIPE - 1) + " & 1)) -eq 0 ] || exit " +
                              std::to_string(StillIgnored);
    execl("/bin/sh", "sh", "-c", check.c_str(), static_cast<char*>(nullptr));
    return int(ExecFailed);
  });
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), Lived);
}

TEST(ProcessStartTest, TheSoftDescriptorLimitIsRaisedToTheHardOne) {
  const int status = InChild([] {
    rlimit limit{64, 256};
    if (setrlimit(RLIMIT_NOFILE, &limit) != 0) return int(SetUpFailed);
    RaiseTheDescriptorLimit();
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return int(SetUpFailed);
    return limit.rlim_cur == 256 && limit.rlim_max == 256 ? int(Lived) : int(NotRaised);
  });
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), Lived);
}

}  // namespace
