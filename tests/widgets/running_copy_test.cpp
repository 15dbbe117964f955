// The socket at which a second start meets the copy that holds the folder:
// only a socket left there by a copy that ended is replaced; anything else at
// that path is the user's, left byte for byte, and the copy then gives up the
// meeting with a line on stderr.
#include "shell/startup/running_copy.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QTemporaryDir>
#include <atomic>
#include <cstring>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <thread>

namespace {

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A socket bound at `path` and closed without removing it, as a killed copy
// leaves its own.
bool LeaveSocket(const std::string& path) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return bound;
}

// Asks the listener on this thread's event loop, from another thread, as a
// second start does.
bool AskFromAnotherStart(const std::string& path, int waitMilliseconds) {
  std::atomic<bool> done{false}, shown{false};
  std::thread asker([&] {
    shown = AskRunningCopyToShow(path, waitMilliseconds);
    done = true;
  });
  while (!done) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  asker.join();
  return shown;
}

TEST(RunningCopyTest, OnlyASocketAtItsPathIsReplaced) {
  const std::string bytes = std::string("notas de la tienda\n\0\xFF", 22);
  // clang-format off
  const struct {
    const char* what;
    std::function<bool(const std::string&)> make;
    bool replaced;
  } cases[] = {
      {"nothing there", [](const std::string&) { return true; }, true},
      {"a socket left by a copy that was killed", LeaveSocket, true},
      {"a regular file", [&bytes](const std::string& p) { std::ofstream(p, std::ios::binary) << bytes; return true; }, false},
      {"an empty regular file", [](const std::string& p) { return std::ofstream(p).good(); }, false},
      {"a folder", [](const std::string& p) { return ::mkdir(p.c_str(), 0700) == 0; }, false},
      {"a symbolic link to a file", [&bytes](const std::string& p) {
         std::ofstream(p + ".target", std::ios::binary) << bytes;
         return ::symlink((p + ".target").c_str(), p.c_str()) == 0; }, false},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    QTemporaryDir runtime;
    ASSERT_TRUE(runtime.isValid());
    const std::string path = runtime.path().toStdString() + "/tandemia-1-2.sock";
    ASSERT_TRUE(c.make(path));
    struct stat before {};
    const bool existed = ::lstat(path.c_str(), &before) == 0;
    const std::string contents = S_ISREG(before.st_mode) ? ReadAll(path) : std::string();

    int shows = 0;
    testing::internal::CaptureStderr();
    bool listening = false;
    bool asked = false;
    {
      const RunningCopyListener listener(path, [&shows] { ++shows; });
      listening = listener.Listening();
      // Where nobody listens, the ask only has to be seen to fail.
      asked = AskFromAnotherStart(path, c.replaced ? 3000 : 300);
    }
    const std::string said = testing::internal::GetCapturedStderr();

    struct stat after {};
    const bool exists = ::lstat(path.c_str(), &after) == 0;
    if (c.replaced) {
      EXPECT_TRUE(listening);
      EXPECT_TRUE(asked) << "a second start reaches this copy";
      EXPECT_EQ(shows, 1);
      EXPECT_EQ(said, "");
      continue;
    }
    EXPECT_FALSE(listening);
    EXPECT_FALSE(asked);
    EXPECT_EQ(shows, 0);
    ASSERT_TRUE(existed && exists) << "what was there is gone";
    EXPECT_EQ(after.st_ino, before.st_ino) << "replaced";
    EXPECT_EQ(after.st_mode, before.st_mode);
    if (S_ISREG(before.st_mode)) {
      EXPECT_EQ(ReadAll(path), contents);
    }
    if (S_ISLNK(before.st_mode)) {
      EXPECT_EQ(ReadAll(path + ".target"), bytes);
    }
    EXPECT_NE(said.find(path), std::string::npos) << said;
    EXPECT_NE(said.find("no es un socket"), std::string::npos) << said;
  }
}

}  // namespace
