// Track starts on the GStreamer device against a bare playbin.
//
//   bench_track_start start DIR RUNS [nosync|sync]
//     For each of DIR/tone.wav, .mp3, .wma and .mid, RUNS interleaved starts
//     of each kind; prints one line per format:
//       start FORMAT DEVICE_MEDIAN_MS BARE_MEDIAN_MS RATIO device_length=MS bare_length=MS
//   bench_track_start memory device|bare|fresh DIR STARTS [FORMAT...]
//     VmRSS before and after STARTS starts on one device (or one bare
//     playbin reused, or a new bare playbin for each start), cycling over the given formats (all four by
//     default), after a warm-up of 40 starts; one kind per process, so that neither inherits the other's
//     heap:
//       memory KIND BEFORE_KB AFTER_KB GROWTH_KB trimmed_growth=KB
//     (the last: the growth left after malloc_trim)
//   bench_track_start check DIR RUNS
//     For each of DIR/tone.wav, .mp3, .wma and .mid, RUNS looks of the kind
//     the engine makes at a queued file (FileDecodes), after one warm-up:
//       check FORMAT MEDIAN_MS MAX_MS
//   bench_track_start midi device|bare handover|restart DIR STARTS
//     STARTS starts of DIR/one.mid (1 s), each followed by DIR/two.wav (2 s):
//     "handover" plays them in real time one into the other on one playing
//     device (queued as the engine queues them) or one bare playbin (the
//     next uri set at about-to-finish), never closed; "restart" opens each
//     after a Close (bare: NULL, uri, PAUSED, PLAYING) and plays it to its
//     end as fast as it decodes. VmRSS and the threads while the WAV after
//     the first and after the last MIDI start plays (once it has ended, for
//     "restart"), and the largest of each over the run:
//       midi KIND WAY FIRST_KB LAST_KB FIRST_THREADS LAST_THREADS MOST_KB MOST_THREADS
//
// A device start is the scheduler's order: Close, FileName, Open, Rewind,
// Length, Play. A bare start is what playbin needs to do the same: NULL, uri,
// PAUSED, wait for ASYNC_DONE, query the duration, PLAYING. Both use the same
// fakesink with the same sync setting.
#include <gst/gst.h>
#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/median.h"
#include "playback/gst/decodable.h"
#include "playback/gst/gst_media_device.h"
#include "playback/gst/sound_font.h"
#include "tests/support/process_figures.h"

namespace {

double NowMs() {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

class BarePlaybin {
 public:
  explicit BarePlaybin(bool sync) {
    playbin_ = gst_element_factory_make("playbin", nullptr);
    GstElement* sink = gst_element_factory_make("fakesink", nullptr);
    if (!playbin_ || !sink) throw std::runtime_error("playbin or fakesink missing");
    g_object_set(sink, "sync", sync ? TRUE : FALSE, nullptr);
    g_object_set(playbin_, "audio-sink", sink, nullptr);
    bus_ = gst_element_get_bus(playbin_);
  }
  ~BarePlaybin() {
    gst_element_set_state(playbin_, GST_STATE_NULL);
    gst_object_unref(bus_);
    gst_object_unref(playbin_);
  }

  // `drain`: take what waits on the bus once it plays, as the device's Mode()
  // does at each tick; without, the end is left for WaitForEnd.
  void Start(const std::string& path, bool drain = true) {
    gst_element_set_state(playbin_, GST_STATE_NULL);
    gchar* uri = gst_filename_to_uri(path.c_str(), nullptr);
    g_object_set(playbin_, "uri", uri, nullptr);
    g_free(uri);
    gst_element_set_state(playbin_, GST_STATE_PAUSED);
    for (;;) {
      GstMessage* message = gst_bus_timed_pop_filtered(
          bus_, 5 * GST_SECOND, static_cast<GstMessageType>(GST_MESSAGE_ASYNC_DONE | GST_MESSAGE_ERROR));
      if (!message) throw std::runtime_error("bare playbin: no preroll within 5 s: " + path);
      const bool error = GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR;
      gst_message_unref(message);
      if (error) throw std::runtime_error("bare playbin: error on " + path);
      break;
    }
    gint64 duration = 0;
    gst_element_query_duration(playbin_, GST_FORMAT_TIME, &duration);
    length_ = static_cast<int>(duration / GST_MSECOND);
    gst_element_set_state(playbin_, GST_STATE_PLAYING);
    if (!drain) return;
    while (GstMessage* message = gst_bus_pop(bus_)) gst_message_unref(message);
  }
  int Length() const { return length_; }
  // Until the file that plays has ended.
  void WaitForEnd() {
    GstMessage* message = gst_bus_timed_pop_filtered(
        bus_, 5 * GST_SECOND, static_cast<GstMessageType>(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
    const bool ended = message && GST_MESSAGE_TYPE(message) == GST_MESSAGE_EOS;
    if (message) gst_message_unref(message);
    if (!ended) throw std::runtime_error("bare playbin: no end within 5 s");
  }

 private:
  GstElement* playbin_ = nullptr;
  GstBus* bus_ = nullptr;
  int length_ = 0;
};

int DeviceStart(GstMediaDevice& device, const std::string& path) {
  device.Close();
  device.SetFileName(path);
  device.Open();
  device.Rewind();
  const int length = device.Length();
  device.Play();
  return length;
}

const char* const Formats[] = {"wav", "mp3", "wma", "mid"};

int RunStarts(const std::string& dir, int runs, bool sync) {
  GstMediaDevice device(sync ? GstMediaDevice::Sink::FakeSync : GstMediaDevice::Sink::FakeNoSync);
  device.SetTimeFormatMilliseconds();
  BarePlaybin bare(sync);
  for (const char* format : Formats) {
    const std::string path = dir + "/tone." + format;
    // One warm-up of each, so that plugin loading counts for neither.
    DeviceStart(device, path);
    bare.Start(path);
    std::vector<double> deviceMs, bareMs;
    for (int i = 0; i < runs; ++i) {
      // Alternate which goes first, so that neither always follows the other.
      for (int k = 0; k < 2; ++k) {
        const bool deviceTurn = (i + k) % 2 == 0;
        const double t0 = NowMs();
        if (deviceTurn) {
          if (DeviceStart(device, path) <= 0) throw std::runtime_error("device: no length for " + path);
          deviceMs.push_back(NowMs() - t0);
        } else {
          bare.Start(path);
          bareMs.push_back(NowMs() - t0);
        }
      }
    }
    const double d = Median(deviceMs), b = Median(bareMs);
    // The bare playbin asks for the duration once; when the demuxer does
    // not know it yet, it has none, where the device goes on to find it.
    std::printf("start %s %.3f %.3f %.3f device_length=%d bare_length=%d\n", format, d, b, d / b,
                device.Length(), bare.Length());
    std::fflush(stdout);
  }
  device.Close();
  return 0;
}

int RunChecks(const std::string& dir, int runs) {
  for (const char* format : Formats) {
    const std::string path = dir + "/tone." + format;
    const auto deadline = [] { return std::chrono::steady_clock::now() + std::chrono::seconds(5); };
    if (!FileDecodes(path, deadline())) throw std::runtime_error("not decodable: " + path);
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) {
      const double t0 = NowMs();
      FileDecodes(path, deadline());
      ms.push_back(NowMs() - t0);
    }
    std::printf("check %s %.3f %.3f\n", format, Median(ms), *std::max_element(ms.begin(), ms.end()));
    std::fflush(stdout);
  }
  return 0;
}

int RunMemory(const std::string& kind, const std::string& dir, int starts, std::vector<std::string> formats) {
  if (formats.empty()) formats.assign(std::begin(Formats), std::end(Formats));
  const auto file = [&](int i) { return dir + "/tone." + formats[i % formats.size()]; };
  long before = 0, after = 0;
  if (kind == "device") {
    GstMediaDevice device(GstMediaDevice::Sink::FakeNoSync);
    device.SetTimeFormatMilliseconds();
    for (int i = 0; i < 40; ++i) DeviceStart(device, file(i));
    before = ResidentKb();
    for (int i = 0; i < starts; ++i) DeviceStart(device, file(i));
    device.Close();
    after = ResidentKb();
  } else if (kind == "bare") {
    BarePlaybin bare(false);
    for (int i = 0; i < 40; ++i) bare.Start(file(i));
    before = ResidentKb();
    for (int i = 0; i < starts; ++i) bare.Start(file(i));
    after = ResidentKb();
  } else {  // "fresh": a new bare playbin for every start
    for (int i = 0; i < 40; ++i) BarePlaybin(false).Start(file(i));
    before = ResidentKb();
    for (int i = 0; i < starts; ++i) BarePlaybin(false).Start(file(i));
    after = ResidentKb();
  }
  // What is left once the allocator has given back the pages it can: what
  // stays is held, not merely fragmented.
  malloc_trim(0);
  const long trimmed = ResidentKb();
  std::printf("memory %s %ld %ld %ld trimmed_growth=%ld\n", kind.c_str(), before, after, after - before,
              trimmed - before);
  return 0;
}

// The figures of the midi runs: a sample after each MIDI start.
struct Figures {
  long firstKb = 0, lastKb = 0, mostKb = 0;
  int firstThreads = 0, lastThreads = 0, mostThreads = 0;
  int samples = 0;
  void Sample() {
    const long kb = ResidentKb();
    const int threads = ThreadCount();
    if (samples++ == 0) {
      firstKb = kb;
      firstThreads = threads;
    }
    lastKb = kb;
    lastThreads = threads;
    mostKb = std::max(mostKb, kb);
    mostThreads = std::max(mostThreads, threads);
  }
};

template <typename Condition>
bool PollFor(Condition condition, double limitMs) {
  const double deadline = NowMs() + limitMs;
  while (!condition()) {
    if (NowMs() > deadline) return false;
    g_usleep(10 * 1000);
  }
  return true;
}

// The engine's hand-over on the device: a MIDI file is read to its end as it
// starts, so the WAV after it is queued before it starts, in the last half
// second of the WAV before (whose end is read a second ahead).
void DeviceHandOvers(const std::string& mid, const std::string& wav, int starts, Figures& figures) {
  GstMediaDevice device(GstMediaDevice::Sink::FakeSync);
  int started = 1;
  const auto tookOver = [&](const std::string& path) {
    if (!PollFor([&] { return device.TakeOver(); }, 5000))
      throw std::runtime_error("device: file " + std::to_string(started) + ", " + path +
                               ", did not take over");
    if (device.FileName() != path)
      throw std::runtime_error("device: file " + std::to_string(started) + " is " + device.FileName() +
                               ", not " + path);
    ++started;
  };
  device.SetFileName(mid);
  device.Open();
  device.QueueNext(wav, 1.0);
  device.Play();
  for (int i = 0; i < starts; ++i) {
    if (i > 0) tookOver(mid);
    tookOver(wav);
    const bool last = i + 1 == starts;
    if (!last) device.QueueNext(mid, 1.0);
    const std::int32_t length = device.Length();
    if (!PollFor([&] { return device.Position() >= length - 500; }, 5000))
      throw std::runtime_error("device: the WAV does not play");
    figures.Sample();
    if (!last) device.QueueNext(wav, 1.0);
  }
  device.Close();
}

// The same on a bare playbin: MIDI and WAV in turn, each set at the
// about-to-finish of the one before.
struct BareChain {
  std::string uris[2];  // MIDI, WAV
  int files = 0;        // to play in all
  std::atomic<int> set{1};
  static void OnAboutToFinish(GstElement* playbin, gpointer data) {
    auto* chain = static_cast<BareChain*>(data);
    const int next = chain->set.load();
    if (next >= chain->files) return;
    g_object_set(playbin, "uri", chain->uris[next % 2].c_str(), nullptr);
    chain->set = next + 1;
  }
};

// The sound font the device gives the synthesiser, given here too.
void OnBareElement(GstElement*, GstElement* element, gpointer font) {
  GstElementFactory* factory = gst_element_get_factory(element);
  if (factory && g_strcmp0(GST_OBJECT_NAME(factory), "fluiddec") == 0)
    g_object_set(element, "soundfont", static_cast<const char*>(font), nullptr);
}

std::string Uri(const std::string& path) {
  gchar* uri = gst_filename_to_uri(path.c_str(), nullptr);
  std::string text = uri ? uri : "";
  g_free(uri);
  return text;
}

void BareHandOvers(const std::string& mid, const std::string& wav, int starts, Figures& figures) {
  const std::string font = FindSoundFont();
  BareChain chain;
  chain.uris[0] = Uri(mid);
  chain.uris[1] = Uri(wav);
  chain.files = 2 * starts;
  GstElement* playbin = gst_element_factory_make("playbin", nullptr);
  GstElement* sink = gst_element_factory_make("fakesink", nullptr);
  if (!playbin || !sink) throw std::runtime_error("playbin or fakesink missing");
  g_object_set(sink, "sync", TRUE, nullptr);
  g_object_set(playbin, "audio-sink", sink, "uri", chain.uris[0].c_str(), nullptr);
  g_signal_connect(playbin, "about-to-finish", G_CALLBACK(&BareChain::OnAboutToFinish), &chain);
  if (!font.empty())
    g_signal_connect(playbin, "element-setup", G_CALLBACK(OnBareElement), const_cast<char*>(font.c_str()));
  GstBus* bus = gst_element_get_bus(playbin);
  gst_element_set_state(playbin, GST_STATE_PLAYING);
  int started = 0;
  std::string failure;
  while (failure.empty()) {
    GstMessage* message = gst_bus_timed_pop_filtered(
        bus, 5 * GST_SECOND,
        static_cast<GstMessageType>(GST_MESSAGE_STREAM_START | GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
    if (!message) {
      failure = "bare playbin: nothing for 5 s";
      break;
    }
    const GstMessageType type = GST_MESSAGE_TYPE(message);
    gst_message_unref(message);
    if (type == GST_MESSAGE_ERROR) failure = "bare playbin: error";
    if (type != GST_MESSAGE_STREAM_START) break;
    if (++started % 2 == 1) continue;  // a MIDI file
    // Half a second before the WAV's end, as on the device.
    if (!PollFor(
            [&] {
              gint64 position = 0;
              return gst_element_query_position(playbin, GST_FORMAT_TIME, &position) &&
                     position >= 1500 * GST_MSECOND;
            },
            5000))
      failure = "bare playbin: the WAV does not play";
    figures.Sample();
  }
  gst_element_set_state(playbin, GST_STATE_NULL);
  gst_object_unref(bus);
  gst_object_unref(playbin);
  if (!failure.empty()) throw std::runtime_error(failure);
  if (started != chain.files) throw std::runtime_error("bare playbin: not every file took over");
}

int RunMidi(const std::string& kind, const std::string& way, const std::string& dir, int starts) {
  // The player runs with this setting (it starts itself again with it), which
  // libgomp reads when the synthesiser's library is first loaded; the device
  // sets it too.
  setenv("OMP_NUM_THREADS", "1", 0);
  const std::string mid = dir + "/one.mid", wav = dir + "/two.wav";
  Figures figures;
  if (way == "handover") {
    if (kind == "device")
      DeviceHandOvers(mid, wav, starts, figures);
    else
      BareHandOvers(mid, wav, starts, figures);
  } else if (kind == "device") {
    GstMediaDevice device(GstMediaDevice::Sink::FakeNoSync);
    for (int i = 0; i < starts; ++i) {
      for (const std::string& path : {mid, wav}) {
        DeviceStart(device, path);
        if (!PollFor([&] { return device.Mode() != MediaMode::Playing; }, 5000))
          throw std::runtime_error("device: " + path + " never ended");
      }
      figures.Sample();
    }
    device.Close();
  } else {
    BarePlaybin bare(false);
    for (int i = 0; i < starts; ++i) {
      for (const std::string& path : {mid, wav}) {
        bare.Start(path, false);
        bare.WaitForEnd();
      }
      figures.Sample();
    }
  }
  std::printf("midi %s %s %ld %ld %d %d %ld %d\n", kind.c_str(), way.c_str(), figures.firstKb, figures.lastKb,
              figures.firstThreads, figures.lastThreads, figures.mostKb, figures.mostThreads);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  gst_init(&argc, &argv);
  if (argc < 4) {
    std::fprintf(
        stderr,
        "usage: %s start DIR RUNS [nosync|sync] | check DIR RUNS | memory device|bare|fresh DIR STARTS "
        "[FORMAT...] | midi device|bare handover|restart DIR STARTS\n",
        argv[0]);
    return 2;
  }
  try {
    if (std::strcmp(argv[1], "start") == 0)
      return RunStarts(argv[2], std::atoi(argv[3]), argc > 4 && std::strcmp(argv[4], "sync") == 0);
    if (std::strcmp(argv[1], "check") == 0) return RunChecks(argv[2], std::atoi(argv[3]));
    if (std::strcmp(argv[1], "midi") == 0 && argc > 5)
      return RunMidi(argv[2], argv[3], argv[4], std::atoi(argv[5]));
    if (std::strcmp(argv[1], "memory") == 0 && argc > 4)
      return RunMemory(argv[2], argv[3], std::atoi(argv[4]), std::vector<std::string>(argv + 5, argv + argc));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "bench_track_start: %s\n", e.what());
    return 1;
  }
  return 2;
}
