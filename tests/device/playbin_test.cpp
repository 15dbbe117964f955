// The playbin's bus: what the device does with the messages that need an
// answer besides the end, the errors and the prerolls.
#include "playback/gst/playbin.h"

#include <gst/gst.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>

#include "device/media_files.h"

namespace {

using media_test::MediaFiles;
using media_test::PollUntil;
using namespace std::chrono_literals;

Playbin::Clock::time_point In(std::chrono::milliseconds limit) { return Playbin::Clock::now() + limit; }

// A playbin into a fake sink that plays in real time, with tone.wav (2 s)
// prerolled.
class PlaybinBus : public ::testing::Test {
 protected:
  void SetUp() override {
    REQUIRE_MEDIA_FILES();
    gst_init(nullptr, nullptr);
    sink_ = gst_element_factory_make("fakesink", "test-sink");
    ASSERT_TRUE(sink_);
    g_object_set(sink_, "sync", TRUE, nullptr);
    Playbin::Hooks hooks;
    hooks.onEnd = [this] { ended_ = true; };
    playbin_ = Playbin::Make(sink_, nullptr, std::move(hooks));
    gchar* uri = gst_filename_to_uri(MediaFiles::Get().Path("tone.wav").c_str(), nullptr);
    g_object_set(playbin_->Element(), "uri", uri, nullptr);
    g_free(uri);
    ASSERT_TRUE(SetState(GST_STATE_PAUSED));
  }
  void TearDown() override {
    if (playbin_) Playbin::LetGo(std::move(playbin_), In(2s));
  }

  bool SetState(GstState state) {
    GstElement* element = playbin_->Element();
    return playbin_->Run(
        [element, state] {
          gst_element_set_state(element, state);
          gst_element_get_state(element, nullptr, nullptr, 2 * GST_SECOND);
        },
        In(3s));
  }
  GstState State() {
    GstState state = GST_STATE_VOID_PENDING;
    gst_element_get_state(playbin_->Element(), &state, nullptr, 0);
    return state;
  }
  std::int64_t PositionMs() {
    gint64 position = 0;
    gst_element_query_position(sink_, GST_FORMAT_TIME, &position);
    return position / GST_MSECOND;
  }
  // On the pipeline itself, as GstPipeline forwards it when the element
  // that provided its clock (an audio sink) loses it; a fake sink provides
  // none, so the system clock stands in while paused.
  void LoseTheClock() {
    GstElement* element = playbin_->Element();
    GstClock* clock = gst_element_get_clock(element);
    if (!clock) clock = gst_system_clock_obtain();
    gst_element_post_message(element, gst_message_new_clock_lost(GST_OBJECT(element), clock));
    gst_object_unref(clock);
  }

  GstElement* sink_ = nullptr;  // the playbin's
  std::unique_ptr<Playbin> playbin_;
  std::atomic<bool> ended_{false};
};

// A pipeline whose clock is lost selects a new one when it goes from PAUSED
// to PLAYING: its base time is then set again. While paused, nothing is done
// (the next Play selects it).
TEST_F(PlaybinBus, ALostClockIsReplacedWhilePlayingAndTheFilePlaysOnToItsEnd) {
  LoseTheClock();
  EXPECT_FALSE(PollUntil([&] { return State() != GST_STATE_PAUSED; }, 300ms)) << "a paused file started";

  playbin_->SetPlaying(true);
  ASSERT_TRUE(SetState(GST_STATE_PLAYING));
  ASSERT_TRUE(PollUntil([&] { return PositionMs() > 300; }, 3s)) << "the file does not play";
  const GstClockTime baseTime = gst_element_get_base_time(playbin_->Element());
  LoseTheClock();
  EXPECT_TRUE(PollUntil([&] { return gst_element_get_base_time(playbin_->Element()) != baseTime; }, 2s))
      << "the pipeline was not paused and played again";
  EXPECT_EQ(State(), GST_STATE_PLAYING);
  EXPECT_TRUE(PollUntil([&] { return PositionMs() > 1000; }, 3s)) << "the position stopped";
  EXPECT_TRUE(PollUntil([&] { return ended_.load(); }, 3s)) << "the end never came";
}

// A warning goes to stderr, on one line, with the element that gave it; not
// playsink's "no volume control", which the device's own volume element
// makes at every start into a sink without a volume.
TEST_F(PlaybinBus, AWarningIsWrittenToStderrWithItsElement) {
  GstElement* playsink = gst_bin_get_by_name(GST_BIN(playbin_->Element()), "playsink");
  ASSERT_TRUE(playsink);
  GError* noVolume =
      g_error_new_literal(GST_STREAM_ERROR, GST_STREAM_ERROR_NOT_IMPLEMENTED, "No volume control found");
  GError* error =
      g_error_new_literal(GST_STREAM_ERROR, GST_STREAM_ERROR_DECODE, "a damaged frame\nwas skipped");
  ::testing::internal::CaptureStderr();
  gst_element_post_message(playsink, gst_message_new_warning(GST_OBJECT(playsink), noVolume, nullptr));
  gst_element_post_message(sink_, gst_message_new_warning(GST_OBJECT(sink_), error, "debug text"));
  const std::string written = ::testing::internal::GetCapturedStderr();
  g_error_free(noVolume);
  g_error_free(error);
  gst_object_unref(playsink);
  EXPECT_EQ(written, "tandemia: aviso de GStreamer (test-sink): a damaged frame was skipped\n");
}

}  // namespace
