// Every start, ordinary or queued for the hand-over, carries the gain its
// gain source gives for its file and list.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "tests/playback/scheduler_test_rig.h"

namespace {

TEST(SchedulerGain, EachStartAndEachQueuedItemCarriesItsFilesGain) {
  SchedulerRig rig;
  rig.engine.handOvers = true;
  rig.settings.TracksBetweenBreaks = 1;
  rig.settings.AnnouncementsPerBreak = 1;
  rig.AddTracks(2);
  rig.AddAnnouncements(1);
  const std::map<std::string, double> gains = {{"t0", 0.5}, {"t1", 0.25}, {"a0", 2.0}};
  std::vector<std::string> asked;
  rig.scheduler.SetGainSource([&](bool announcement, const std::string& path) {
    asked.push_back((announcement ? "a:" : "t:") + path);
    return gains.at(path);
  });
  ASSERT_TRUE(rig.scheduler.Play());
  rig.Step(false);  // t0 starts; the break's announcement is queued
  EXPECT_EQ(rig.engine.current.path, "t0");
  EXPECT_DOUBLE_EQ(rig.engine.current.gain, 0.5);
  EXPECT_EQ(rig.engine.queued.path, "a0");
  EXPECT_DOUBLE_EQ(rig.engine.queued.gain, 2.0);
  rig.engine.End();  // a0 takes over with its own gain, then t1 is queued
  rig.Call(nullptr);
  EXPECT_EQ(rig.engine.current.path, "a0");
  EXPECT_DOUBLE_EQ(rig.engine.current.gain, 2.0);
  EXPECT_EQ(rig.engine.queued.path, "t1");
  EXPECT_DOUBLE_EQ(rig.engine.queued.gain, 0.25);
  // Behind t1, the break it leads into, with its gain asked once more.
  EXPECT_EQ(rig.engine.queuedAfter.path, "a0");
  EXPECT_DOUBLE_EQ(rig.engine.queuedAfter.gain, 2.0);
  EXPECT_EQ(asked, (std::vector<std::string>{"t:t0", "a:a0", "t:t1", "a:a0"}));
}

TEST(SchedulerGain, WithoutASourceEveryItemPlaysAsItIs) {
  SchedulerRig rig;
  rig.AddTracks(1);
  ASSERT_TRUE(rig.scheduler.Play());
  rig.Step(false);
  EXPECT_EQ(rig.engine.current.path, "t0");
  EXPECT_DOUBLE_EQ(rig.engine.current.gain, 1.0);
}

}  // namespace
