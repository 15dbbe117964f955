#include "levelling/core/leveller.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdio>
#include <future>
#include <map>
#include <mutex>

#include "levelling/core/loudness_cache.h"
#include "tests/levelling/levelling_test_support.h"

namespace {

using namespace std::chrono_literals;
using leveltest::Folder;

// A meter that reads the measurement from the file itself ("<loudness> <peak>",
// or "bad" for a file that cannot be measured), and counts its calls. A file
// whose text is "hang" gives nothing until the meter is released.
class FakeMeter {
 public:
  ~FakeMeter() { Release(); }

  Leveller::Meter Meter() {
    // The state, not the meter: a thread left behind may run after the test.
    return [state = state_](const std::string& path, std::atomic<std::uint64_t>& progress) {
      {
        std::lock_guard lock(state->mutex);
        ++state->calls[path];
      }
      const std::string text = leveltest::ReadBytes(path);
      if (text == "hang") {
        std::unique_lock lock(state->mutex);
        state->released.wait(lock, [&state] { return state->free; });
        return MeterOutcome{std::nullopt, "released"};
      }
      ++progress;
      double loudness = 0, peak = 0;
      if (std::sscanf(text.c_str(), "%lf %lf", &loudness, &peak) != 2)
        return MeterOutcome{std::nullopt, "no se reconoce el formato"};
      return MeterOutcome{LoudnessMeasurement{loudness, peak}, {}};
    };
  }
  int Calls(const std::string& path) {
    std::lock_guard lock(state_->mutex);
    return state_->calls[path];
  }
  void Release() {
    std::lock_guard lock(state_->mutex);
    state_->free = true;
    state_->released.notify_all();
  }

 private:
  struct State {
    std::mutex mutex;
    std::condition_variable released;
    std::map<std::string, int> calls;
    bool free = false;
  };
  // Shared with the meter's threads, which a test may leave behind.
  std::shared_ptr<State> state_ = std::make_shared<State>();
};

ListEntry Row(const std::string& path) {
  ListEntry row;
  row.SubItems[0] = path;
  return row;
}

class LevellerTest : public ::testing::Test {
 protected:
  std::unique_ptr<Leveller> Make(std::string cacheFolder = "") {
    Leveller::Options options;
    options.note = [this](const std::string& text) {
      std::lock_guard lock(notesMutex);
      notes.push_back(text);
    };
    options.stallAfter = stallAfter;
    options.statDeadline = 300ms;
    options.retryShareEvery = 200ms;
    options.saveAfter = 50ms;
    options.lowPriority = false;
    options.mountPoints = [] { return std::vector<std::string>{"/"}; };
    options.mountPoints = [this] { return mounts; };
    return std::make_unique<Leveller>(tracks, announcements, cacheFolder.empty() ? files.Path() : cacheFolder,
                                      meter.Meter(), options);
  }
  std::string File(const std::string& name, const std::string& text) {
    const std::string path = files / name;
    leveltest::WriteBytes(path, text);
    return path;
  }
  std::vector<std::string> Notes() {
    std::lock_guard lock(notesMutex);
    return notes;
  }

  Folder files;
  FakeMeter meter;
  PlayList tracks, announcements;
  std::vector<std::string> mounts{"/"};
  std::chrono::milliseconds stallAfter = 300ms;
  std::mutex notesMutex;
  std::vector<std::string> notes;
  const LevelSettings on{true, 3};
};

TEST_F(LevellerTest, RowsThatEnterAListAreMeasuredOnceAndGetTheirGain) {
  auto leveller = Make();
  const std::string loud = File("loud.wav", "-8 -0.5");
  const std::string quiet = File("quiet.wav", "-30 -20");
  const std::string spot = File("spot.wav", "-20 -10");
  tracks.Append({Row(loud), Row(quiet), Row(loud)});
  announcements.Append(Row(spot));
  ASSERT_TRUE(leveller->WaitUntilIdle(5s));
  EXPECT_EQ(meter.Calls(loud), 1);
  EXPECT_NEAR(leveller->GainDb(false, loud, on), -8.0, 1e-9);
  EXPECT_NEAR(leveller->GainDb(false, quiet, on), 14.0, 1e-9);
  // Announcements are set `lift` above the target.
  EXPECT_NEAR(leveller->GainDb(true, spot, on), 7.0, 1e-9);
  EXPECT_NEAR(leveller->GainDb(true, spot, LevelSettings{true, 0}), 4.0, 1e-9);
  // Levelling off leaves every file as it is.
  EXPECT_DOUBLE_EQ(leveller->Gain(false, quiet, LevelSettings{false, 3}), 1.0);
  EXPECT_NEAR(leveller->Gain(false, loud, on), 0.398107, 1e-6);
}

TEST_F(LevellerTest, NothingIsMeasuredWhileLevellingIsOff) {
  auto leveller = Make();
  leveller->SetMeasuring(false);
  const std::string path = File("song.wav", "-20 -10");
  tracks.Append(Row(path));
  ASSERT_TRUE(leveller->WaitUntilIdle(5s));
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(meter.Calls(path), 0);
  leveller->SetMeasuring(true);
  ASSERT_TRUE(leveller->WaitUntilIdle(5s));
  EXPECT_EQ(meter.Calls(path), 1);
}

TEST_F(LevellerTest, AFileNotYetMeasuredPlaysAtItsListsMedianGain) {
  auto leveller = Make();
  // Nothing measured yet: unchanged.
  EXPECT_DOUBLE_EQ(leveller->GainDb(false, files / "nothing.wav", on), 0.0);
  tracks.Append({Row(File("a.wav", "-10 -3")), Row(File("b.wav", "-20 -10")), Row(File("c.wav", "-26 -16"))});
  announcements.Append(Row(File("s.wav", "-19 -10")));
  ASSERT_TRUE(leveller->WaitUntilIdle(5s));
  const std::string unknown = files / "unknown.wav";  // a row whose file is not measured
  tracks.Append(Row(unknown));
  EXPECT_NEAR(leveller->GainDb(false, unknown, on), 4.0, 1e-9);  // b's gain
  EXPECT_NEAR(leveller->GainDb(true, unknown, on), 6.0, 1e-9);   // the announcements' one
}

TEST_F(LevellerTest, AFileThatCannotBeMeasuredIsNotedOnceAndLeftAsItIs) {
  auto leveller = Make();
  const std::string bad = File("bad.wav", "bad");
  tracks.Append({Row(bad), Row(File("good.wav", "-20 -10"))});
  ASSERT_TRUE(leveller->WaitUntilIdle(5s));
  EXPECT_DOUBLE_EQ(leveller->GainDb(false, bad, on), 0.0);  // not the median's
  leveller->Gain(false, bad, on);                           // a start looks again
  ASSERT_TRUE(leveller->WaitUntilIdle(5s));
  EXPECT_EQ(meter.Calls(bad), 1);
  const std::vector<std::string> noted = Notes();
  ASSERT_EQ(noted.size(), 1u);
  EXPECT_NE(noted[0].find("bad.wav\": no se reconoce el formato"), std::string::npos) << noted[0];
}

TEST_F(LevellerTest, ARestartMeasuresNothingAgainButChangedAndMovedFiles) {
  const std::string same = File("same.wav", "-20 -10");
  const std::string changed = File("changed.wav", "-20 -10");
  const std::string moved = File("moved.wav", "-12 -3");
  leveltest::SetModified(changed, 1000000);
  {
    auto leveller = Make();
    tracks.Append({Row(same), Row(changed), Row(moved)});
    ASSERT_TRUE(leveller->WaitUntilIdle(5s));
  }
  EXPECT_EQ(ReadLoudnessCache(files.Path()).size(), 3u);
  // Between the runs: one file is rewritten with its size kept (only its
  // time tells), another one is moved to a new name.
  leveltest::WriteBytes(changed, "-30 -20");
  leveltest::SetModified(changed, 2000000);
  const std::string movedTo = files / "renamed.wav";
  std::filesystem::rename(moved, movedTo);
  tracks.ClearCaptions();
  tracks.RemoveRows({false, false, true});
  tracks.Append(Row(movedTo));
  auto leveller = Make();
  ASSERT_TRUE(leveller->WaitUntilIdle(5s));
  EXPECT_EQ(meter.Calls(same), 1);
  EXPECT_EQ(meter.Calls(changed), 2);
  EXPECT_EQ(meter.Calls(movedTo), 1);
  EXPECT_NEAR(leveller->GainDb(false, changed, on), 14.0, 1e-9);
  EXPECT_NEAR(leveller->GainDb(false, movedTo, on), -4.0, 1e-9);
  // The cache keeps the files of the lists: the old name is gone.
  leveller.reset();
  std::vector<std::string> kept;
  for (const LoudnessRecord& record : ReadLoudnessCache(files.Path())) kept.push_back(record.path);
  std::sort(kept.begin(), kept.end());
  EXPECT_EQ(kept, (std::vector<std::string>{changed, movedTo, same}));
}

// A start right after the program's gets the kept gains: the files niveles.dat
// holds are looked at before any file is measured, and the leveller says when
// it has, here while the measurement of a new file, first in the list, hangs.
TEST_F(LevellerTest, ARestartLooksAtTheKeptRecordsBeforeMeasuringAnything) {
  const std::string kept = File("kept.wav", "-8 -0.5");
  {
    auto leveller = Make();
    tracks.Append(Row(kept));
    ASSERT_TRUE(leveller->WaitUntilIdle(5s));
  }
  tracks.ClearCaptions();
  tracks.RemoveRows({true});
  const std::string fresh = File("fresh.wav", "hang");
  tracks.Append({Row(fresh), Row(kept)});
  stallAfter = 60s;
  auto leveller = Make();
  std::promise<void> read;
  std::future<void> told = read.get_future();
  leveller->WhenCacheRead([&read] { read.set_value(); });
  ASSERT_EQ(told.wait_for(5s), std::future_status::ready) << "the kept records were not looked at";
  EXPECT_NEAR(leveller->GainDb(false, kept, on), -8.0, 1e-9);
  EXPECT_EQ(meter.Calls(kept), 1);  // the first run's
  // Told at once while that holds; a hand-over the worker has not taken yet
  // (it is in the new file's measurement) is waited for, until levelling is
  // turned off, when nothing more is read.
  bool atOnce = false, afterRecheck = false;
  leveller->WhenCacheRead([&atOnce] { atOnce = true; });
  EXPECT_TRUE(atOnce);
  leveller->Recheck(fresh);
  leveller->WhenCacheRead([&afterRecheck] { afterRecheck = true; });
  EXPECT_FALSE(afterRecheck);
  leveller->SetMeasuring(false);
  EXPECT_TRUE(afterRecheck);
  meter.Release();
}

TEST_F(LevellerTest, AFileChangedWhileThePlayerRunsIsMeasuredAgainAtItsNextStart) {
  const std::string path = File("song.wav", "-20 -10");
  leveltest::SetModified(path, 1000000);
  auto leveller = Make();
  tracks.Append(Row(path));
  ASSERT_TRUE(leveller->WaitUntilIdle(5s));
  leveltest::WriteBytes(path, "-10 -2.");
  leveller->Gain(false, path, on);  // the start looks at it; its gain is the old one
  ASSERT_TRUE(leveller->WaitUntilIdle(5s));
  EXPECT_EQ(meter.Calls(path), 2);
  EXPECT_NEAR(leveller->GainDb(false, path, on), -6.0, 1e-9);
}

TEST_F(LevellerTest, ADamagedOrForeignCacheIsRebuilt) {
  const std::string a = File("a.wav", "-20 -10");
  const std::string b = File("b.wav", "-18 -9");
  {
    auto leveller = Make();
    tracks.Append({Row(a), Row(b)});
    ASSERT_TRUE(leveller->WaitUntilIdle(5s));
  }
  const std::string cache = files / LoudnessCacheFileName;
  // One record forged to a wrong loudness: no record of it may be trusted.
  std::string bytes = leveltest::ReadBytes(cache);
  bytes.replace(bytes.find("-20.000"), 7, "-40.000");
  for (const std::string& damaged : {bytes, std::string("1\r\n1\r\n1\r\n5\r\n2\r\n0\r\n")}) {
    leveltest::WriteBytes(cache, damaged);
    const int before = meter.Calls(a);
    auto leveller = Make();
    ASSERT_TRUE(leveller->WaitUntilIdle(5s));
    EXPECT_EQ(meter.Calls(a), before + 1);
    EXPECT_NEAR(leveller->GainDb(false, a, on), 4.0, 1e-9);
    leveller.reset();
    EXPECT_EQ(ReadLoudnessCache(files.Path()).size(), 2u);  // written whole again
  }
}

// A record forged with a right checksum: a loudness of -70 LUFS with a true
// peak of -100 dBTP would ask for +54 dB. It is not trusted: the file is
// measured again.
TEST_F(LevellerTest, AForgedRecordIsMeasuredAgainAndNoGainPassesTheCeiling) {
  const std::string song = File("song.wav", "-20 -10");
  const std::string faint = File("faint.wav", "-62 -50");
  {
    auto leveller = Make();
    tracks.Append({Row(song), Row(faint)});
    announcements.Append(Row(faint));
    ASSERT_TRUE(leveller->WaitUntilIdle(5s));
    // A faint recording is raised by 20 dB, not the 46 it lacks, as a track
    // and as an announcement lifted by 12 dB.
    EXPECT_NEAR(leveller->GainDb(false, faint, on), MaxGainDb, 1e-9);
    EXPECT_NEAR(leveller->GainDb(true, faint, LevelSettings{true, 12}), MaxGainDb, 1e-9);
    EXPECT_LE(leveller->Gain(true, faint, LevelSettings{true, 12}), 10.0 + 1e-9);
  }
  std::vector<LoudnessRecord> records = ReadLoudnessCache(files.Path());
  ASSERT_EQ(records.size(), 2u);
  for (LoudnessRecord& record : records)
    if (record.path == song) record.measured = {-70.0, -100.0};
  WriteLoudnessCache(files.Path(), records);
  auto leveller = Make();
  ASSERT_TRUE(leveller->WaitUntilIdle(5s));
  EXPECT_EQ(meter.Calls(song), 2);
  EXPECT_EQ(meter.Calls(faint), 1);
  EXPECT_NEAR(leveller->GainDb(false, song, on), 4.0, 1e-9);
  // A meter that gives such numbers itself leaves its file as it is, and says so.
  const std::string odd = File("odd.wav", "-70 -100");
  tracks.Append(Row(odd));
  ASSERT_TRUE(leveller->WaitUntilIdle(5s));
  EXPECT_DOUBLE_EQ(leveller->GainDb(false, odd, on), 0.0);
  const std::vector<std::string> noted = Notes();
  ASSERT_EQ(noted.size(), 1u);
  EXPECT_NE(noted[0].find("odd.wav\": la medición da valores imposibles"), std::string::npos) << noted[0];
}

TEST_F(LevellerTest, AMeasurementThatStallsLeavesItsShareForLaterAndTheOthersGoOn) {
  Folder share;
  mounts = {"/", share.Path()};
  const std::string hung = share / "hung.wav";
  const std::string sibling = share / "sibling.wav";
  leveltest::WriteBytes(hung, "hang");
  leveltest::WriteBytes(sibling, "-20 -10");
  const std::string local = File("local.wav", "-16 -6");
  auto leveller = Make();
  tracks.Append({Row(hung), Row(sibling), Row(local)});
  // The stalled measurement is left behind; the local file is measured, the
  // share's other file is left for the next try of the share.
  ASSERT_TRUE(leveller->WaitUntilIdle(5s));
  EXPECT_EQ(leveller->StuckThreads(), 1);
  EXPECT_TRUE(leveller->MeasurementOf(local));
  EXPECT_EQ(meter.Calls(hung), 1);
  // The share answers again: at its next try its files are measured.
  leveltest::WriteBytes(hung, "-22 -12");
  meter.Release();
  const auto until = std::chrono::steady_clock::now() + 5s;
  while (!(leveller->MeasurementOf(sibling) && leveller->MeasurementOf(hung)) &&
         std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(20ms);
  EXPECT_TRUE(leveller->MeasurementOf(sibling));
  EXPECT_TRUE(leveller->MeasurementOf(hung));
  EXPECT_EQ(leveller->StuckThreads(), 0);
  EXPECT_TRUE(Notes().empty());
}

}  // namespace
