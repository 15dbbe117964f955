// The look at the rows' files: what counts as there, the answers in order and
// in batches, and a look that never returns (a hung network share) holding up
// neither the caller nor the queue's end.
#include "system/core/file_check.h"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <gtest/gtest.h>
#include <mutex>

#include "tests/library/state_test_support.h"

namespace {

using statetest::Folder;

TEST(FileReadable, WhatCountsAsAFileToPlay) {
  Folder folder;
  statetest::WriteBytes(folder / "tono.wav", "RIFF");
  ASSERT_EQ(mkfifo((folder / "pipe").c_str(), 0644), 0);
  std::filesystem::create_directory(folder / "carpeta");
  std::filesystem::create_symlink(folder / "tono.wav", folder / "enlace.wav");
  std::filesystem::create_symlink(folder / "nada.wav", folder / "roto.wav");
  EXPECT_TRUE(FileReadable(folder / "tono.wav"));
  EXPECT_TRUE(FileReadable(folder / "enlace.wav"));
  EXPECT_FALSE(FileReadable(folder / "nada.wav"));
  EXPECT_FALSE(FileReadable(folder / "roto.wav"));
  EXPECT_FALSE(FileReadable(folder / "carpeta"));
  EXPECT_FALSE(FileReadable(folder / "pipe")) << "and the look must not wait for a writer";
  EXPECT_FALSE(FileReadable(""));
  // A path holding a NUL byte names no file, whatever the bytes before it name.
  EXPECT_FALSE(FileReadable(folder / "tono.wav" + std::string("\0junk", 5)));
  EXPECT_FALSE(FileReadable(folder / std::string("\0", 1)));
}

TEST(FileReadable, AFileWithoutReadPermissionIsNotThere) {
  if (geteuid() == 0) GTEST_SKIP() << "permissions do not bind root";
  Folder folder;
  statetest::WriteBytes(folder / "tono.wav", "RIFF");
  ASSERT_EQ(chmod((folder / "tono.wav").c_str(), 0), 0);
  EXPECT_FALSE(FileReadable(folder / "tono.wav"));
}

struct Collected {
  std::mutex mutex;
  std::vector<std::vector<FileCheckQueue::Result>> batches;
  FileCheckQueue::ResultHandler Handler() {
    return [this](std::vector<FileCheckQueue::Result> batch) {
      std::lock_guard lock(mutex);
      batches.push_back(std::move(batch));
    };
  }
};

TEST(FileCheckQueue, AnswersComeInOrderAndInBatches) {
  Collected got;
  FileCheckQueue queue(got.Handler(), [](const std::string& path) { return path.back() != 'x'; });
  std::vector<std::string> paths;
  for (int i = 0; i < 2500; ++i) paths.push_back("/m/" + std::to_string(i) + (i % 3 ? "" : "x"));
  queue.Ask(paths);
  queue.Ask({"/m/otrox"});
  ASSERT_TRUE(queue.WaitUntilIdle(std::chrono::seconds(10)));
  std::vector<FileCheckQueue::Result> all;
  std::lock_guard lock(got.mutex);
  EXPECT_GE(got.batches.size(), 3u) << "2,501 answers in batches of at most 1,024";
  for (const auto& batch : got.batches) {
    EXPECT_LE(batch.size(), FileCheckQueue::BatchSize);
    all.insert(all.end(), batch.begin(), batch.end());
  }
  ASSERT_EQ(all.size(), 2501u);
  for (int i = 0; i < 2500; ++i) {
    EXPECT_EQ(all[i].path, paths[i]);
    EXPECT_EQ(all[i].readable, i % 3 != 0) << i;
  }
  EXPECT_EQ(all.back().path, "/m/otrox");
  EXPECT_FALSE(all.back().readable);
}

// A look that waits until the test lets it go, as a stat on a hung share does.
struct Gate {
  std::mutex mutex;
  std::condition_variable cv;
  bool open = false;
  std::atomic<int> entered{0};
  bool Wait() {
    ++entered;
    std::unique_lock lock(mutex);
    cv.wait(lock, [&] { return open; });
    return true;
  }
  void Open() {
    std::lock_guard lock(mutex);
    open = true;
    cv.notify_all();
  }
};

TEST(FileCheckQueue, AHungLookHoldsUpNeitherTheCallerNorTheEnd) {
  auto gate = std::make_shared<Gate>();
  Collected got;
  {
    FileCheckQueue queue(got.Handler(), [gate](const std::string&) { return gate->Wait(); });
    std::vector<std::string> paths(65535, "/red/caida/tema.mp3");
    queue.Ask(paths);  // returns although the first look never does
    queue.Ask({"/red/caida/otro.mp3"});
    for (int i = 0; i < 500 && gate->entered == 0; ++i) usleep(1000);
    ASSERT_EQ(gate->entered, 1);
    EXPECT_FALSE(queue.WaitUntilIdle(std::chrono::milliseconds(50)));
  }  // the end does not wait for the look
  {
    std::lock_guard lock(got.mutex);
    EXPECT_TRUE(got.batches.empty());
  }
  gate->Open();  // the share answers at last: nothing is handed to the queue that has gone
  usleep(50000);
  std::lock_guard lock(got.mutex);
  EXPECT_TRUE(got.batches.empty());
  EXPECT_EQ(gate->entered, 1) << "the worker ends after the look it was in";
}

}  // namespace
