// A file whose reads stop answering in the middle of a track (its share went
// away): the streaming thread sits in the source's read, and neither the end
// nor an error ever comes. What the device then says is what a watchdog can
// go by: Position stops where the sound that reached the sink ends, and it
// answers while the read is stuck, from a thread other than the one that
// made the device.
//
// The stall is made in this process: a file source of its own, above filesrc
// for file:// addresses, whose read of a chosen file blocks from a chosen
// offset until the test lets it go on.
#include <gst/base/gstbasesrc.h>
#include <gst/gst.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <fstream>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "device/media_files.h"
#include "playback/gst/gst_media_device.h"

namespace {

using media_test::MediaFiles;
using namespace std::chrono_literals;

// Where reads block: files whose path holds `marker`, from `offset` on.
class Stall {
 public:
  static Stall& Get() {
    static Stall stall;
    return stall;
  }
  void Arm(const std::string& marker, std::uint64_t offset) {
    std::lock_guard<std::mutex> lock(mutex_);
    marker_ = marker;
    offset_ = offset;
    released_ = false;
    blocked_ = false;
  }
  void Release() {
    std::lock_guard<std::mutex> lock(mutex_);
    released_ = true;
    changed_.notify_all();
  }
  // The offset of the first read that blocked: the sound before it arrived.
  std::uint64_t BlockedAt() {
    std::lock_guard<std::mutex> lock(mutex_);
    return blockedAt_;
  }
  bool WaitUntilBlocked(std::chrono::milliseconds limit) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, limit, [this] { return blocked_; });
  }
  // In the streaming thread, before a read of [offset, offset + size). The
  // wait is bounded only so that a failed test cannot hold the process.
  void BeforeRead(const char* location, std::uint64_t offset, std::uint64_t size) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (!location || marker_.empty() || std::string(location).find(marker_) == std::string::npos) return;
    if (offset + size <= offset_ || released_) return;
    if (!blocked_) blockedAt_ = offset;
    blocked_ = true;
    changed_.notify_all();
    changed_.wait_for(lock, 60s, [this] { return released_; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::string marker_;
  std::uint64_t offset_ = 0;
  bool released_ = false;
  bool blocked_ = false;
  std::uint64_t blockedAt_ = 0;
};

GstFlowReturn (*fileSourceFill)(GstBaseSrc*, guint64, guint, GstBuffer*) = nullptr;

GstFlowReturn StallingFill(GstBaseSrc* source, guint64 offset, guint size, GstBuffer* buffer) {
  gchar* location = nullptr;
  g_object_get(source, "location", &location, nullptr);
  Stall::Get().BeforeRead(location, offset, size);
  g_free(location);
  return fileSourceFill(source, offset, size, buffer);
}

void StallingClassInit(gpointer klass, gpointer) {
  auto* base = GST_BASE_SRC_CLASS(klass);
  fileSourceFill = base->fill;
  base->fill = StallingFill;
}

// Registers a subclass of filesrc ranked above it, once per process; false
// when filesrc is not there to be subclassed.
bool InstallStallingSource() {
  static const bool installed = [] {
    if (!gst_is_initialized()) gst_init(nullptr, nullptr);
    GstElementFactory* factory = gst_element_factory_find("filesrc");
    if (!factory) return false;
    GstPluginFeature* loaded = gst_plugin_feature_load(GST_PLUGIN_FEATURE(factory));
    const GType parent = gst_element_factory_get_element_type(GST_ELEMENT_FACTORY(loaded));
    gst_object_unref(loaded);
    gst_object_unref(factory);
    if (!parent) return false;
    GTypeQuery query;
    g_type_query(parent, &query);
    GTypeInfo info{};
    info.class_size = static_cast<guint16>(query.class_size);
    info.class_init = StallingClassInit;
    info.instance_size = static_cast<guint16>(query.instance_size);
    const GType type = g_type_register_static(parent, "TandemiaStallingFileSrc", &info, GTypeFlags(0));
    return gst_element_register(nullptr, "tandemiastallingfilesrc", GST_RANK_PRIMARY + 100, type) == TRUE;
  }();
  return installed;
}

// A 6 s tone, 8 kHz mono 16-bit: 16000 bytes a second after a 44-byte header.
constexpr int Rate = 8000;
constexpr std::uint64_t BytesPerSecond = Rate * 2;
constexpr std::uint64_t HeaderBytes = 44;

std::string MakeTone(const std::string& path, int seconds) {
  std::ofstream out(path, std::ios::binary);
  const auto put32 = [&out](std::uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
  const auto put16 = [&out](std::uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
  const std::uint32_t data = static_cast<std::uint32_t>(BytesPerSecond * seconds);
  out.write("RIFF", 4);
  put32(36 + data);
  out.write("WAVEfmt ", 8);
  put32(16);
  put16(1);
  put16(1);
  put32(Rate);
  put32(BytesPerSecond);
  put16(2);
  put16(16);
  out.write("data", 4);
  put32(data);
  for (int i = 0; i < Rate * seconds; ++i) put16(static_cast<std::uint16_t>(8000 * std::sin(i * 0.3)));
  return path;
}

// Runs `call` in a thread of its own, the device's caller, and waits for it
// at most `limit`; when it has not returned, the thread is left to it.
bool ReturnsWithin(std::function<void()> call, std::chrono::milliseconds limit) {
  auto done = std::make_shared<std::promise<void>>();
  std::future<void> returned = done->get_future();
  std::thread([call = std::move(call), done] {
    call();
    done->set_value();
  }).detach();
  return returned.wait_for(limit) == std::future_status::ready;
}

struct Watch {
  std::vector<std::int32_t> positions;  // every 100 ms from the stall on
  bool stalled = false;                 // the read blocked
  bool playingThroughout = true;        // Mode said Playing at every reading
  std::int32_t afterRelease = 0;        // a while after the read went on
};

// Polls Position until it has not moved for 1.5 s, for 8 s at most.
void WatchUntilStill(GstMediaDevice& device, Watch& watch) {
  const auto until = std::chrono::steady_clock::now() + 8s;
  int still = 0;
  while (still < 15 && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(100ms);
    const std::int32_t position = device.Position();
    if (device.Mode() != MediaMode::Playing) watch.playingThroughout = false;
    still = !watch.positions.empty() && position == watch.positions.back() ? still + 1 : 0;
    watch.positions.push_back(position);
  }
}

// The device is made here and used only from another thread, as the engine's
// worker does.
TEST(AStalledRead, StopsThePositionWhereTheSoundThatArrivedEnds) {
  REQUIRE_MEDIA_FILES();
  if (!InstallStallingSource()) GTEST_SKIP() << "no filesrc to make a stalling source of";
  const std::string path = MakeTone(MediaFiles::Get().Path("stall-tone.wav"), 6);
  const std::uint64_t stallAt = HeaderBytes + 2 * BytesPerSecond;  // after 2 s of sound
  Stall::Get().Arm("stall-tone", stallAt);
  auto device = std::make_shared<GstMediaDevice>(GstMediaDevice::Sink::FakeSync);
  auto watch = std::make_shared<Watch>();

  const bool returned = ReturnsWithin(
      [device, watch, path] {
        device->SetFileName(path);
        device->Open();
        device->Play();
        watch->stalled = Stall::Get().WaitUntilBlocked(5s);
        if (!watch->stalled) return;
        WatchUntilStill(*device, *watch);
        Stall::Get().Release();
        std::this_thread::sleep_for(1s);
        watch->afterRelease = device->Position();
      },
      20s);
  Stall::Get().Release();
  ASSERT_TRUE(returned) << "the device's calls were held up by the stalled read";
  ASSERT_TRUE(watch->stalled) << "the read never blocked";
  ASSERT_GE(watch->positions.size(), 16u);
  const std::int32_t still = watch->positions.back();
  EXPECT_EQ(watch->positions[watch->positions.size() - 15], still) << "the position still moved";
  // The sound read before the stall reached the sink and was all played;
  // none after it.
  const auto arrived =
      static_cast<std::int32_t>((Stall::Get().BlockedAt() - HeaderBytes) * 1000 / BytesPerSecond);
  EXPECT_GT(arrived, 1000) << "the stall came too early to tell anything";
  EXPECT_LE(still, arrived + 10) << "the position went past the sound that arrived";
  EXPECT_GE(still, arrived - 100) << "the sound that arrived was not all played";
  EXPECT_TRUE(watch->playingThroughout) << "a stalled read is neither an end nor an error";
  EXPECT_GT(watch->afterRelease, still + 500) << "the position did not move on with the read";
  device->Close();
}

}  // namespace
