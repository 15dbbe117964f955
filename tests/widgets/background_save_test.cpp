// The save of the state files on a thread of its own: the window's event
// loop runs while it is made, and a start folder that does not answer holds
// the caller up only for the bound.
#include "shell/process/background_save.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "support/hang_fs.h"

namespace {

using namespace std::chrono_literals;

std::string Contents(const QString& path) {
  std::ifstream in(path.toStdString(), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void AddRow(PlayList& list, const std::string& path) {
  ListEntry row;
  row.SubItems[0] = path;
  list.Append(row);
}

TEST(BackgroundSave, SavesCopiesWhileTheEventLoopRuns) {
  QTemporaryDir dir;
  ScheduleSettings settings{.TracksBetweenBreaks = 7, .AnnouncementsPerBreak = 2};
  PlayList tracks, announcements;
  AddRow(tracks, "/m/uno.mp3");
  int ticks = 0;
  QTimer timer;
  timer.setInterval(0);
  QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
  timer.start();
  const SaveOutcome saved =
      SaveInTheBackground(dir.path().toStdString(), settings, tracks, announcements, LoadReport(), 10s);
  EXPECT_EQ(saved.kind, SaveOutcome::Kind::Saved) << saved.text;
  EXPECT_GT(ticks, 0) << "the event loop did not run during the save";
  // The same files as a save made here.
  QTemporaryDir here;
  SaveState(here.path().toStdString(), settings, tracks, announcements);
  for (const char* name : {ConfigFileName, TrackListFileName}) {
    EXPECT_EQ(Contents(dir.filePath(name)), Contents(here.filePath(name))) << name;
    EXPECT_FALSE(Contents(dir.filePath(name)).empty()) << name;
  }
}

TEST(BackgroundSave, AFailureGivesTheSystemsText) {
  ScheduleSettings settings;
  PlayList tracks, announcements;
  const SaveOutcome saved =
      SaveInTheBackground("/nonexistent/folder", settings, tracks, announcements, LoadReport(), 10s);
  EXPECT_EQ(saved.kind, SaveOutcome::Kind::Failed);
  EXPECT_NE(saved.text.find("/nonexistent/folder"), std::string::npos) << saved.text;
}

// A start folder on a share that has stopped answering.
TEST(BackgroundSave, AFolderThatDoesNotAnswerHoldsTheCallerOnlyForTheBound) {
  std::string why;
  if (!HangFs::Available(&why)) GTEST_SKIP() << why;
  QTemporaryDir source;
  HangFs share(source.path().toStdString());
  ASSERT_TRUE(share.ok()) << share.error();
  ASSERT_TRUE(share.Die());
  ScheduleSettings settings;
  PlayList tracks, announcements;
  AddRow(tracks, "/m/uno.mp3");
  const auto begin = std::chrono::steady_clock::now();
  const SaveOutcome saved =
      SaveInTheBackground(share.mount_point(), settings, tracks, announcements, LoadReport(), 500ms);
  EXPECT_LT(std::chrono::steady_clock::now() - begin, 3s);
  EXPECT_EQ(saved.kind, SaveOutcome::Kind::NoAnswer);
  EXPECT_EQ(saved.text, SaveNoAnswerText(share.mount_point()));
  // The fixture's end lets the stuck save go.
}

// A save held up by a folder that does not answer goes on; the next save
// writes only once it has ended, and both tell how they ended once they have.
TEST(BackgroundSave, ASaveInFlightEndsLaterAndTheNextOneWaitsForIt) {
  std::string why;
  if (!HangFs::Available(&why)) GTEST_SKIP() << why;
  QTemporaryDir source, local;
  HangFs share(source.path().toStdString());
  ASSERT_TRUE(share.ok()) << share.error();
  ASSERT_TRUE(share.Die());
  ScheduleSettings settings;
  PlayList tracks, announcements;
  AddRow(tracks, "/m/uno.mp3");
  const SaveOutcome first =
      SaveInTheBackground(share.mount_point(), settings, tracks, announcements, LoadReport(), 300ms);
  ASSERT_EQ(first.kind, SaveOutcome::Kind::NoAnswer);
  ASSERT_TRUE(first.still);
  const SaveOutcome second = SaveInTheBackground(local.path().toStdString(), settings, tracks, announcements,
                                                 LoadReport(), 300ms, nullptr, first.still);
  EXPECT_EQ(second.kind, SaveOutcome::Kind::NoAnswer) << "the second save did not wait for the first";
  ASSERT_TRUE(second.still);
  EXPECT_FALSE(QFile::exists(local.filePath(ConfigFileName)))
      << "the second save wrote before the first ended";
  EXPECT_FALSE(first.still->Ended());
  ASSERT_TRUE(share.Revive());
  // The share is read-only: the first ends as a failure with the system's
  // text, and the second then saves.
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (!second.still->Ended() && std::chrono::steady_clock::now() < deadline) {
    QCoreApplication::processEvents();
    std::this_thread::sleep_for(10ms);
  }
  ASSERT_TRUE(first.still->Ended());
  EXPECT_EQ(first.still->Outcome().kind, SaveOutcome::Kind::Failed);
  ASSERT_TRUE(second.still->Ended());
  EXPECT_EQ(second.still->Outcome().kind, SaveOutcome::Kind::Saved) << second.still->Outcome().text;
  EXPECT_FALSE(Contents(local.filePath(ConfigFileName)).empty());
}

}  // namespace
