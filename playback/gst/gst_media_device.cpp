#include "playback/gst/gst_media_device.h"

#include <sys/stat.h>

#include <gst/gst.h>
#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <limits>
#include <mutex>
#include <optional>
#include <system_error>
#include <vector>

#include "playback/gst/mpeg_audio_length.h"
#include "playback/gst/openmp_teams.h"
#include "playback/gst/parse_pipeline.h"
#include "playback/gst/playbin.h"
#include "playback/gst/sound_font.h"
#include "playback/gst/sound_output.h"
#include "system/core/bounded_call.h"
#include "system/core/file_check.h"
#include "text/core/windows1252.h"

namespace {

std::int32_t ToMilliseconds(gint64 nanoseconds) {
  if (nanoseconds <= 0) return 0;
  gint64 ms = nanoseconds / GST_MSECOND;
  return static_cast<std::int32_t>(std::min<gint64>(ms, std::numeric_limits<std::int32_t>::max()));
}

// The file's name for a message, as the lists show it: UTF-8 as it is, other
// bytes decoded as Windows-1252; a NUL byte (a damaged list) shows as U+FFFD,
// with the bytes after it.
std::string DisplayName(const std::string& path) { return PathToUtf8(path); }

// Settings that the MIDI synthesiser needs, made by every device as it is
// made, before any file of its brings the synthesiser in: the thread that
// makes it (the engine's) leads OpenMP teams alone (openmp_teams.h; the
// playbin's streaming threads do so as they start), and the heap's threshold
// below is set once for the process.
//
// glibc's heap raises its threshold for blocks of their own to the size of
// the largest block freed, so that after the first MIDI file the font's
// samples of each later one came from the heap, whose freed space was not
// given back: resident memory grew with every MIDI start. A fixed threshold
// keeps such blocks apart, given back as soon as they are freed.
void ConfigureProcessForMidi() {
  LeadOpenMpTeamsAlone();
  static std::once_flag once;
  std::call_once(once, [] { mallopt(M_MMAP_THRESHOLD, 1024 * 1024); });
}

GstElement* MakeElement(const char* factory, const char* name) {
  GstElement* element = gst_element_factory_make(factory, name);
  if (!element)
    throw MediaError(std::string("No está instalado el elemento de GStreamer \"") + factory + "\"");
  return element;
}

// GStreamer's libav wrapper (avdec_mp3) and mpg123audiodec share a rank and
// libav's wins: it maps libavcodec and all it links, about 40 MB resident,
// for a decoder mpg123 does as well in a few. With mpg123 first, libav is
// loaded only for .wma. A rank the user has set to none is left alone.
void PreferMpg123ForMp3() {
  GstPluginFeature* feature = gst_registry_lookup_feature(gst_registry_get(), "mpg123audiodec");
  if (!feature) return;
  const guint rank = gst_plugin_feature_get_rank(feature);
  if (rank > GST_RANK_NONE && rank < GST_RANK_PRIMARY) gst_plugin_feature_set_rank(feature, GST_RANK_PRIMARY);
  gst_object_unref(feature);
}

}  // namespace

// What the volume element's streaming thread reads at a stream's start.
struct GstMediaDevice::GainSwitch {
  GstElement* volume = nullptr;  // held by the playbin as its audio filter
  std::mutex mutex;
  // The gains of the files set on the playbin for the hand-over whose
  // streams have yet to start, in order: a file read to its end before it
  // starts (a MIDI file's few bytes) has the next one set behind it.
  std::deque<double> gains;

  void Set(double factor) {
    std::lock_guard<std::mutex> lock(mutex);
    gains.clear();
    g_object_set(volume, "volume", factor, nullptr);
  }
  void Arm(double factor) {
    std::lock_guard<std::mutex> lock(mutex);
    gains.push_back(factor);
  }
  // Runs in the streaming thread, before the new stream's first sample
  // reaches the element: the sample after this event is the new file's.
  static GstPadProbeReturn OnEvent(GstPad*, GstPadProbeInfo* info, gpointer data) {
    GstEvent* event = GST_PAD_PROBE_INFO_EVENT(info);
    if (!event || GST_EVENT_TYPE(event) != GST_EVENT_STREAM_START) return GST_PAD_PROBE_OK;
    GainSwitch& self = **static_cast<std::shared_ptr<GainSwitch>*>(data);
    std::lock_guard<std::mutex> lock(self.mutex);
    if (!self.gains.empty()) {
      g_object_set(self.volume, "volume", self.gains.front(), nullptr);
      self.gains.pop_front();
    }
    return GST_PAD_PROBE_OK;
  }
};

namespace {

using Clock = Playbin::Clock;

// The volume element's range: silence to +20 dB.
double VolumeFactor(double factor) { return std::isfinite(factor) ? std::clamp(factor, 0.0, 10.0) : 1.0; }

Clock::time_point After(int milliseconds) { return Clock::now() + std::chrono::milliseconds(milliseconds); }

// A job's caller waits this much beyond the job's own deadline, so that a job
// that keeps its deadline is not taken for one that is stuck.
constexpr auto JobMargin = std::chrono::milliseconds(100);

// Some files (MP3 without a header that counts its frames) tell their length
// only once they have been read to the end, and a prerolled playbin has read
// only their first frames. Their frames are then parsed, not decoded, to the
// end: a few tens of milliseconds for a five-minute MP3. The length in ns; 0
// when that fails or is not done by `deadline`.
std::int64_t ScanLength(const std::string& path, Clock::time_point deadline) {
  std::atomic<gint64> end{0};  // the latest end of a parsed frame, ns
  ParsePipeline scan("tandemia-length-scan", path, nullptr, [&end](GstBuffer* buffer) {
    GstClockTime pts = GST_BUFFER_PTS(buffer);
    if (!GST_CLOCK_TIME_IS_VALID(pts)) return;
    GstClockTime duration = GST_BUFFER_DURATION(buffer);
    gint64 frameEnd = static_cast<gint64>(pts + (GST_CLOCK_TIME_IS_VALID(duration) ? duration : 0));
    gint64 seen = end.load();
    while (frameEnd > seen && !end.compare_exchange_weak(seen, frameEnd)) {
    }
  });
  const GstMessageType last = scan.RunUntil(
      GST_STATE_PLAYING, static_cast<GstMessageType>(GST_MESSAGE_EOS | GST_MESSAGE_ERROR), deadline);
  return last == GST_MESSAGE_EOS ? end.load() : 0;
}

std::int32_t QueryLength(GstElement* playbin, const std::string& path, Clock::time_point deadline) {
  gint64 duration = 0;
  if (gst_element_query_duration(playbin, GST_FORMAT_TIME, &duration) && duration > 0)
    return ToMilliseconds(duration);
  // An MP3 whose first frame counts its frames, or whose bitrate is constant,
  // tells its length from a few reads; only the others are read to the end.
  if (std::optional<std::int64_t> length = mpeg_audio::LengthFromHeaders(path))
    return ToMilliseconds(*length);
  return ToMilliseconds(ScanLength(path, deadline));
}

// What the playbin's thread found when it opened a file.
struct Opening {
  enum class Outcome { Done, Failed, TimedOut } outcome = Outcome::TimedOut;
  std::string text;     // why it failed, without the file's name
  bool output = false;  // the error came from the sound output
  std::int32_t length = 0;
  bool prerolling = false;  // a MIDI file whose synthesiser is still being set up
};

// The length of the MIDI song playbin is opening, in ns, once its parser has
// read it; 0 before, and for any other file.
std::int64_t MidiSongLength(GstElement* playbin) {
  std::int64_t length = 0;
  GstIterator* parsers = gst_bin_iterate_all_by_element_factory_name(GST_BIN(playbin), "midiparse");
  if (!parsers) return 0;
  GValue item = G_VALUE_INIT;
  if (gst_iterator_next(parsers, &item) == GST_ITERATOR_OK) {
    gint64 duration = 0;
    if (gst_element_query_duration(GST_ELEMENT(g_value_get_object(&item)), GST_FORMAT_TIME, &duration) &&
        duration > 0)
      length = duration;
    g_value_unset(&item);
  }
  gst_iterator_free(parsers);
  return length;
}

// Waits for the preroll as WaitForPreroll does; with `midiEarly`, a MIDI song
// whose length is known counts as ready, and its length is in `midiLength`.
Playbin::Wait WaitForFile(Playbin& playbin, std::uint64_t prerolls, Clock::time_point deadline,
                          bool midiEarly, std::int64_t& midiLength) {
  if (!midiEarly) return playbin.WaitForPreroll(prerolls, deadline);
  for (;;) {
    const auto step = std::min(deadline, Clock::now() + std::chrono::milliseconds(2));
    const Playbin::Wait wait = playbin.WaitForPreroll(prerolls, step);
    if (wait != Playbin::Wait::TimedOut || Clock::now() >= deadline) return wait;
    if ((midiLength = MidiSongLength(playbin.Element())) > 0) return Playbin::Wait::Done;
  }
}

// Runs in the playbin's thread: everything that touches the file, so that
// none of it can hold up the device's caller beyond the deadline.
//
// A MIDI file is ready once its song has been read, when `midiEarly` (a sound
// font was found): the synthesiser loads its sound font afterwards, some tens
// of milliseconds of work on every MIDI start, which the caller then does not
// wait for; Play takes it up where it is.
void OpenFile(Playbin& playbin, const std::string& path, Clock::time_point deadline, bool midiEarly,
              Opening& result) {
  // A list may name any path. A named pipe or a device would be opened inside
  // the change to PAUSED, where it may block for good, so only regular files
  // go to the pipeline; a missing file is left to GStreamer's own text.
  struct stat info {};
  if (::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
    result.outcome = Opening::Outcome::Failed;
    result.text = S_ISDIR(info.st_mode) ? "Es una carpeta, no un archivo de sonido"
                                        : "No es un archivo de sonido corriente";
    return;
  }
  GError* error = nullptr;
  gchar* uri = gst_filename_to_uri(path.c_str(), &error);
  if (!uri) {
    result.outcome = Opening::Outcome::Failed;
    result.text = error ? error->message : "Nombre de archivo no válido";
    g_clear_error(&error);
    return;
  }
  g_object_set(playbin.Element(), "uri", uri, nullptr);
  g_free(uri);

  const std::uint64_t prerolls = playbin.Prerolls();
  const GstStateChangeReturn change = gst_element_set_state(playbin.Element(), GST_STATE_PAUSED);
  Playbin::Wait wait = Playbin::Wait::Done;
  std::int64_t midiLength = 0;
  if (change == GST_STATE_CHANGE_ASYNC)
    wait = WaitForFile(playbin, prerolls, deadline, midiEarly, midiLength);
  // A refused state change has posted its ERROR, whose text says why.
  if (change == GST_STATE_CHANGE_FAILURE || playbin.Failed()) wait = Playbin::Wait::Failed;
  if (wait == Playbin::Wait::TimedOut) {
    result.outcome = Opening::Outcome::TimedOut;
    return;
  }
  if (wait == Playbin::Wait::Failed) {
    result.outcome = Opening::Outcome::Failed;
    result.output = playbin.OutputFailed();
    result.text = result.output ? sound_output::Words(playbin.ErrorText()) : playbin.ErrorText();
    if (result.text.empty() && !result.output) result.text = "No se puede abrir el archivo";
    while (!result.text.empty() && (result.text.back() == '.' || result.text.back() == ' '))
      result.text.pop_back();
    return;
  }
  result.prerolling = midiLength > 0;
  result.length =
      result.prerolling ? ToMilliseconds(midiLength) : QueryLength(playbin.Element(), path, deadline);
  result.outcome = Clock::now() < deadline ? Opening::Outcome::Done : Opening::Outcome::TimedOut;
}

// The audio filter of the playbin: the levelling's gain, then every stream
// converted to the output's one format, so that the sink is set up once, for
// the first file, and never again at a hand-over. A change of caps at the
// sink in the middle of the stream (a .wma decodes to 32-bit float, a .wav
// or an .mp3 to 16-bit) drains the sound server's stream and opens it anew,
// some 150 to 200 ms of silence.
//
// The format is 16-bit, 44,100 Hz, stereo: what nearly every shop's .mp3
// and .wav is (no conversion for them, bit for bit as decoded), PulseAudio's
// default sample format and rate (its server then converts nothing either;
// PipeWire resamples to its 48 kHz clock whatever it is given), and CD
// quality for what decodes to float. A mono or 22,050 Hz file is converted
// to it, at its own pitch and speed. The gain comes first, in the file's own
// format, so that its STREAM_START reaches the volume element just before
// the file's first sample, as without the conversion. `volume` is the gain's
// element, in the bin (none when GStreamer has no volume element: the bin
// then only converts); nullptr when the converters are not installed either.
GstElement* MakeAudioFilter(GstElement*& volume) {
  volume = gst_element_factory_make("volume", "tandemia-level");
  GstElement* convert = gst_element_factory_make("audioconvert", "tandemia-convert");
  GstElement* resample = gst_element_factory_make("audioresample", "tandemia-resample");
  GstElement* format = gst_element_factory_make("capsfilter", "tandemia-format");
  if (!convert || !resample || !format) {
    for (GstElement* element : {convert, resample, format})
      if (element) gst_object_unref(gst_object_ref_sink(element));
    return volume;
  }
  GstCaps* caps = gst_caps_new_simple(
      "audio/x-raw", "format", G_TYPE_STRING, GstMediaDevice::OutputFormat::SampleFormat, "layout",
      G_TYPE_STRING, "interleaved", "rate", G_TYPE_INT, GstMediaDevice::OutputFormat::Rate, "channels",
      G_TYPE_INT, GstMediaDevice::OutputFormat::Channels, nullptr);
  g_object_set(format, "caps", caps, nullptr);
  gst_caps_unref(caps);
  GstElement* bin = gst_bin_new("tandemia-audio-filter");
  GstElement* first = volume ? volume : convert;
  if (volume) gst_bin_add(GST_BIN(bin), volume);
  gst_bin_add_many(GST_BIN(bin), convert, resample, format, nullptr);
  if (volume) gst_element_link(volume, convert);
  gst_element_link_many(convert, resample, format, nullptr);
  GstPad* sink = gst_element_get_static_pad(first, "sink");
  GstPad* src = gst_element_get_static_pad(format, "src");
  gst_element_add_pad(bin, gst_ghost_pad_new("sink", sink));
  gst_element_add_pad(bin, gst_ghost_pad_new("src", src));
  gst_object_unref(sink);
  gst_object_unref(src);
  return bin;
}

}  // namespace

GstMediaDevice::GstMediaDevice(Sink sink) : sink_(sink) {
  ConfigureProcessForMidi();
  // Always: GStreamer says it is initialised while another thread's gst_init
  // still scans the plugins (the loudness meter's, at the load), and an
  // element looked for then is missing; gst_init waits for that scan.
  gst_init(nullptr, nullptr);
  PreferMpg123ForMp3();
  soundFont_ = FindSoundFont();
  Pipeline();
}

GstMediaDevice::~GstMediaDevice() {
  Close();
  Playbin::LetGo(std::move(playbin_), After(MediaCloseWaitMilliseconds));
  ReleaseSynthesisers();
  if (releaser_.joinable()) releaser_.join();
}

Playbin& GstMediaDevice::Pipeline() {
  if (playbin_) return *playbin_;
  GstElement* audioSink = nullptr;
  if (sink_ == Sink::Auto) {
    audioSink = MakeElement("autoaudiosink", "tandemia-audio-out");
  } else {
    audioSink = MakeElement("fakesink", "tandemia-audio-out");
    g_object_set(audioSink, "sync", sink_ == Sink::FakeSync ? TRUE : FALSE, nullptr);
  }
  Playbin::Hooks hooks;
  hooks.onElement = [this](GstElement* element) { OnElement(element); };
  hooks.onEnd = [this] { OnEnd(); };
  hooks.onAboutToFinish = [this](GstElement* playbin) { return OnAboutToFinish(playbin); };
  hooks.onStreamStart = [this] { OnStreamStart(); };
  GstElement* volume = nullptr;
  GstElement* filter = MakeAudioFilter(volume);
  std::shared_ptr<GainSwitch> gainSwitch;
  if (volume) {
    gainSwitch = std::make_shared<GainSwitch>();
    gainSwitch->volume = volume;
    GstPad* pad = gst_element_get_static_pad(volume, "sink");
    gst_pad_add_probe(pad, GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM, &GainSwitch::OnEvent,
                      new std::shared_ptr<GainSwitch>(gainSwitch),
                      [](gpointer data) { delete static_cast<std::shared_ptr<GainSwitch>*>(data); });
    gst_object_unref(pad);
  }
  playbin_ = Playbin::Make(audioSink, filter, std::move(hooks));
  std::lock_guard<std::mutex> lock(queueMutex_);  // the streaming threads read it
  gainSwitch_ = std::move(gainSwitch);
  return *playbin_;
}

void GstMediaDevice::GiveUpPipeline() noexcept { Playbin::LetGo(std::move(playbin_), Clock::now()); }

bool GstMediaDevice::Usable() const { return playbin_ && !playbin_->Stuck(); }

void GstMediaDevice::SetWarningHandler(WarningHandler handler) { warningHandler_ = std::move(handler); }

void GstMediaDevice::SetEndHandler(std::function<void()> handler) {
  std::function<void()> replaced;
  std::lock_guard<std::mutex> lock(endMutex_);
  replaced.swap(endHandler_);
  endHandler_ = std::move(handler);
}

// Runs in the streaming thread that posted the end or the error, after the
// playbin has marked it, so that Mode already agrees.
void GstMediaDevice::OnEnd() {
  std::lock_guard<std::mutex> lock(endMutex_);
  if (endHandler_) endHandler_();
}

// Runs in the streaming thread whose stream is about to end: the queued file
// is set now, so that playbin follows it on the same output without a gap.
bool GstMediaDevice::OnAboutToFinish(GstElement* playbin) {
  std::lock_guard<std::mutex> lock(queueMutex_);
  if (queued_.empty()) return false;
  QueuedFile next = std::move(queued_.front());
  queued_.pop_front();
  gchar* uri = gst_filename_to_uri(next.path.c_str(), nullptr);
  if (!uri) {
    queued_.clear();  // those behind it were to follow it
    return false;
  }
  filesSet_.fetch_add(1);  // before playbin makes the file's elements
  g_object_set(playbin, "uri", uri, nullptr);
  g_free(uri);
  switchingPaths_.push_back(std::move(next.path));
  if (gainSwitch_) gainSwitch_->Arm(next.gain);
  return true;
}

// Runs in the thread that posts STREAM_START: the first file set at
// about-to-finish that had not started now plays. The end handler is told,
// for the caller to look.
void GstMediaDevice::OnStreamStart() {
  {
    std::lock_guard<std::mutex> lock(queueMutex_);
    if (switchingPaths_.empty()) return;
    tookOver_.push_back(TookOver{std::move(switchingPaths_.front()), ++fileStarted_});
    switchingPaths_.pop_front();
  }
  OnEnd();
}

void GstMediaDevice::SetGain(double factor) { gain_ = VolumeFactor(factor); }

bool GstMediaDevice::QueueNext(const std::string& path, double gain) {
  if (HoldsNulByte(path)) return false;
  std::lock_guard<std::mutex> lock(queueMutex_);
  queued_.clear();
  if (!path.empty()) queued_.push_back(QueuedFile{path, VolumeFactor(gain)});
  return true;
}

bool GstMediaDevice::QueueAlso(const std::string& path, double gain) {
  if (path.empty() || HoldsNulByte(path)) return false;
  std::lock_guard<std::mutex> lock(queueMutex_);
  queued_.push_back(QueuedFile{path, VolumeFactor(gain)});
  return true;
}

std::size_t GstMediaDevice::KeepQueued(std::size_t count) {
  std::lock_guard<std::mutex> lock(queueMutex_);
  const std::size_t set = tookOver_.size() + switchingPaths_.size();
  queued_.resize(std::min(queued_.size(), count > set ? count - set : 0));
  return set + queued_.size();
}

// A look for a taken-over file's length: GStreamer's answer, or the file's
// headers read or its frames parsed (ScanLength), which a file on a share
// that stops answering holds up for good. The device stops waiting at the
// deadline; the thread counts as stuck until it comes back, even when the
// look is let go of before then.
struct GstMediaDevice::LengthLook {
  std::shared_ptr<std::atomic<std::int32_t>> length = std::make_shared<std::atomic<std::int32_t>>(0);
  Clock::time_point deadline;
  BoundedCall call;

  static const std::shared_ptr<LeftBehind>& Stuck() {
    static const auto stuck = std::make_shared<LeftBehind>();
    return stuck;
  }
};

// The files before the one that took over have played: their synthesisers
// go, as at a Close (playbin lets go of its own references when it reuses
// their decoders' bin).
bool GstMediaDevice::TakeOver() {
  std::string path;
  std::uint64_t started = 0;
  {
    std::lock_guard<std::mutex> lock(queueMutex_);
    if (tookOver_.empty()) return false;
    path = std::move(tookOver_.front().path);
    started = tookOver_.front().file;
    tookOver_.pop_front();
  }
  ReleaseSynthesisers(started);
  fileName_ = path;
  open_ = true;
  playing_ = true;
  atStart_ = false;
  lastPosition_ = 0;
  length_ = 0;
  lengthLook_.reset();
  if (!Usable()) return true;
  auto look = std::make_unique<LengthLook>();
  look->deadline = After(MediaOpenWaitMilliseconds);
  GstElement* element = GST_ELEMENT(gst_object_ref(playbin_->Element()));
  look->call = BoundedCall(LengthLook::Stuck(), look->deadline,
                           [length = look->length, element, path, deadline = look->deadline] {
                             length->store(QueryLength(element, path, deadline));
                             gst_object_unref(element);
                           });
  if (!look->call.Started()) {  // no thread to be had: the length stays unknown
    gst_object_unref(element);
    return true;
  }
  // Most files tell it at once; the others are waited for in LengthKnown.
  if (look->call.WaitUntil(Clock::now() + std::chrono::milliseconds(100))) {
    length_ = look->length->load();
    return true;
  }
  lengthLook_ = std::move(look);
  return true;
}

bool GstMediaDevice::LengthKnown() {
  if (!lengthLook_) return true;
  const bool returned = lengthLook_->call.Returned();
  if (!returned && Clock::now() < lengthLook_->deadline) return false;
  if (returned && open_) length_ = lengthLook_->length->load();
  lengthLook_.reset();
  return true;
}

// Runs in a streaming thread whenever playbin makes an element, for the last
// file set on it. soundFont_ is fixed after construction; synthesisers_ is
// shared with Close and TakeOver.
void GstMediaDevice::OnElement(GstElement* element) {
  GstElementFactory* factory = gst_element_get_factory(element);
  if (!factory || g_strcmp0(GST_OBJECT_NAME(factory), "fluiddec") != 0) return;
  if (!soundFont_.empty()) g_object_set(element, "soundfont", soundFont_.c_str(), nullptr);
  std::lock_guard<std::mutex> lock(synthesisersMutex_);
  synthesisers_.push_back(Synthesiser{GST_ELEMENT(gst_object_ref(element)), filesSet_.load()});
}

// Each synthesiser loads its sound font (6 MB and more) and frees it when it
// goes; glibc keeps what was freed in its heap, so that a shop playing MIDI
// files among others would hold tens of megabytes more after some hundred
// starts. The heap is given back to the system once they are gone.
void GstMediaDevice::Release(const std::vector<Synthesiser>& synthesisers) noexcept {
  for (const Synthesiser& synthesiser : synthesisers) gst_object_unref(synthesiser.element);
  malloc_trim(0);
}

// The MIDI synthesiser, destroyed while a note still sounds, waits about
// 100 ms for its sound font to be unloaded. The device keeps its own reference
// to each synthesiser, so that this wait happens in a thread of its own after
// Close or a hand-over, not in the middle of the next track's start.
void GstMediaDevice::ReleaseSynthesisers(std::uint64_t before) noexcept {
  std::vector<Synthesiser> released;
  {
    std::lock_guard<std::mutex> lock(synthesisersMutex_);
    const auto kept = std::partition(synthesisers_.begin(), synthesisers_.end(),
                                     [before](const Synthesiser& s) { return s.file < before; });
    if (kept == synthesisers_.end()) {
      released.swap(synthesisers_);
    } else {
      try {
        released.assign(synthesisers_.begin(), kept);
      } catch (...) {  // no memory for the list: they go at the Close
        return;
      }
      synthesisers_.erase(synthesisers_.begin(), kept);
    }
  }
  if (released.empty()) return;
  if (releaser_.joinable()) releaser_.join();
  try {
    // Not a BoundedCall: it frees synthesisers, touches no file, and is joined.
    releaser_ = std::thread([released] { Release(released); });
  } catch (...) {  // no thread to be had: release them here
    Release(released);
  }
}

void GstMediaDevice::SetTimeFormatMilliseconds() {}

int GstMediaDevice::StuckPipelines() { return Playbin::LeftStuck() + LengthLook::Stuck()->Count(); }

void GstMediaDevice::Close() noexcept {
  if (open_) outputFailure_ = LastFailureWasOutput();
  if (playbin_) {
    playbin_->SetPlaying(false);
    Playbin* playbin = playbin_.get();
    bool closed = false;
    try {
      closed = Usable() && playbin_->Run(
                               [playbin] {
                                 gst_element_set_state(playbin->Element(), GST_STATE_NULL);
                                 playbin->Reset();
                               },
                               After(MediaCloseWaitMilliseconds));
    } catch (...) {  // no memory for the job
    }
    if (!closed) GiveUpPipeline();
  }
  ReleaseSynthesisers();
  {
    std::lock_guard<std::mutex> lock(queueMutex_);
    queued_.clear();
    switchingPaths_.clear();
    tookOver_.clear();
    filesSet_ = 0;
    fileStarted_ = 0;
  }
  if (lengthLook_) lengthLook_->call.GiveUp();  // the device no longer waits for it
  lengthLook_.reset();
  open_ = false;
  playing_ = false;
  atStart_ = false;
  length_ = 0;
  lastPosition_ = 0;
}

void GstMediaDevice::SetFileName(const std::string& path) { fileName_ = path; }

const std::string& GstMediaDevice::FileName() const { return fileName_; }

void GstMediaDevice::Open() {
  Close();
  outputFailure_ = false;
  const std::string name = DisplayName(fileName_);
  if (fileName_.empty()) throw MediaError("No se ha indicado ningún archivo");
  // A path holding a NUL byte names no file (the system would take the bytes
  // before the NUL for another file): it fails as a missing file does, in
  // GStreamer's words for one.
  if (HoldsNulByte(fileName_)) {
    gchar* words = gst_error_get_message(GST_RESOURCE_ERROR, GST_RESOURCE_ERROR_NOT_FOUND);
    std::string text = words ? words : "";
    g_free(words);
    while (!text.empty() && (text.back() == '.' || text.back() == ' ')) text.pop_back();
    throw MediaError(text + ": \"" + name + "\"");
  }

  Playbin& playbin = Pipeline();
  if (gainSwitch_) gainSwitch_->Set(gain_);
  const auto deadline = After(static_cast<int>(openWait_.count()));
  auto result = std::make_shared<Opening>();
  const bool ran = playbin.Run([&playbin, path = fileName_, deadline, midiEarly = !soundFont_.empty(),
                                result] { OpenFile(playbin, path, deadline, midiEarly, *result); },
                               deadline + JobMargin);
  if (!ran || result->outcome != Opening::Outcome::Done) {
    // A job that has not come back may still write its result.
    std::string text = ran ? result->text : std::string();
    bool output = ran && result->output;
    if (!ran || result->outcome == Opening::Outcome::TimedOut) {
      // Whatever holds the file up may hold the playbin's close up as well.
      GiveUpPipeline();
      output = false;
      const long seconds = std::max<long>(1, static_cast<long>((openWait_.count() + 999) / 1000));
      text = "El archivo no se ha podido abrir en " + std::to_string(seconds) +
             (seconds == 1 ? " segundo" : " segundos");
    } else if (!output && OutputMayBeLost()) {
      // A sound server that went away while the file prerolled leaves no
      // error of its own: its sink offers no formats, and the decoders
      // fail for want of one ("missing a plug-in", "not negotiated").
      if (std::optional<std::string> reason = sound_output::LostReason(deadline)) {
        output = true;
        text = *reason;
      }
    }
    const bool timedOut = !ran || result->outcome == Opening::Outcome::TimedOut;
    Close();
    outputFailure_ = output;
    if (output)
      throw SoundOutputError(text.empty() ? SoundOutputLostText : SoundOutputLostText + (": " + text));
    if (timedOut) throw MediaTimeoutError(text + ": \"" + name + "\"");
    throw MediaError(text + ": \"" + name + "\"");
  }

  open_ = true;
  atStart_ = true;
  length_ = result->length;
  CheckSoundOutput();
}

// autoaudiosink plays into a fake sink when no output can be opened (no sound
// server reachable, no card): the file then "plays" in silence. Its chosen
// child is known once the file has prerolled; it is chosen again at every
// open, so an output that comes back is seen at the next file, and one that
// goes away again is told again.
void GstMediaDevice::CheckSoundOutput() {
  if (sink_ != Sink::Auto || !playbin_) return;
  const bool silent = sound_output::PlaysIntoNothing(playbin_->AudioSink());
  const bool newOutage = silent && !silent_;
  silent_ = silent;
  if (newOutage && warningHandler_) warningHandler_(NoSoundServerText);
}

// With the system's output, unless the last file that opened played into
// nothing already: that output takes every format, and the file is to blame.
bool GstMediaDevice::OutputMayBeLost() const {
  return sink_ == Sink::Auto && !silent_ &&
         !(playbin_ && sound_output::PlaysIntoNothing(playbin_->AudioSink()));
}

bool GstMediaDevice::LastFailureWasOutput() const {
  if (!open_) return outputFailure_;
  return Usable() && playbin_->Failed() && playbin_->OutputFailed();
}

std::optional<std::string> GstMediaDevice::OutputTrouble(std::chrono::steady_clock::time_point deadline) {
  if (sink_ != Sink::Auto) return std::nullopt;
  const std::optional<std::string> reason = sound_output::LostReason(deadline);
  if (!reason) return std::nullopt;
  return reason->empty() ? std::string(SoundOutputLostText) : SoundOutputLostText + (": " + *reason);
}

bool GstMediaDevice::PlaysIntoNothing() const { return sink_ == Sink::Auto && open_ && silent_; }

std::string GstMediaDevice::PlayFailure() const {
  if (!open_ || !Usable() || !playbin_->Failed()) return {};
  std::string text =
      playbin_->OutputFailed() ? sound_output::Words(playbin_->ErrorText()) : playbin_->ErrorText();
  if (text.empty())
    text = playbin_->OutputFailed() ? SoundOutputLostText : "No se puede reproducir el archivo";
  return text;
}

void GstMediaDevice::NeedOpenFile() const {
  if (!open_) throw MediaError(NoDeviceOpenText);
}

void GstMediaDevice::Rewind() {
  NeedOpenFile();
  // A file just opened is at its start (a MIDI file may still be setting up
  // its synthesiser); the seek would only cost a second preroll.
  if (atStart_ && Usable() && !playbin_->Ended()) return;
  Seek(0);
}

std::int32_t GstMediaDevice::Length() {
  NeedOpenFile();
  return length_;
}

void GstMediaDevice::Play() {
  NeedOpenFile();
  playing_ = true;
  atStart_ = false;
  if (!Usable() || playbin_->Failed()) return;
  playbin_->SetPlaying(true);
  Playbin* playbin = playbin_.get();
  playbin_->Run([playbin] { gst_element_set_state(playbin->Element(), GST_STATE_PLAYING); },
                After(MediaStopWaitMilliseconds));
}

MediaMode GstMediaDevice::Mode() noexcept {
  if (!open_) return MediaMode::NotReady;
  if (playing_ && Usable() && !playbin_->Ended() && !playbin_->Failed() && !PlayedOutBeforeFailedNext())
    return MediaMode::Playing;
  return MediaMode::Stopped;
}

// When the file set to follow failed before its stream started, playbin posts
// no end for the file that plays: that file has ended, in full, once its
// position at the output has stopped moving. The failed file is left to its
// own start, which reports it.
bool GstMediaDevice::PlayedOutBeforeFailedNext() {
  if (!playbin_->NextFailed()) {
    drainedAt_ = -1;
    return false;
  }
  const std::int32_t position = Position();
  const auto now = Clock::now();
  if (position != drainedAt_) {
    drainedAt_ = position;
    drainedSince_ = now;
    return false;
  }
  return now - drainedSince_ >= std::chrono::milliseconds(PlayedOutQuietMilliseconds);
}

void GstMediaDevice::Stop() {
  NeedOpenFile();
  playing_ = false;
  if (!Usable()) return;
  playbin_->SetPlaying(false);
  Playbin* playbin = playbin_.get();
  const auto deadline = After(MediaStopWaitMilliseconds);
  playbin_->Run(
      [playbin, deadline] {
        // A stream stopped by an error, or one whose next file failed, never
        // prerolls again: waiting for it would only hold the caller up.
        if (gst_element_set_state(playbin->Element(), GST_STATE_PAUSED) != GST_STATE_CHANGE_ASYNC ||
            playbin->Failed() || playbin->NextFailed())
          return;
        const auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(deadline - Clock::now());
        if (left.count() > 0)
          gst_element_get_state(playbin->Element(), nullptr, nullptr,
                                static_cast<GstClockTime>(left.count()));
      },
      deadline + JobMargin);
}

std::int32_t GstMediaDevice::Position() {
  if (!open_) return 0;
  gint64 position = 0;
  // Asked of the audio sink itself, not of playbin: playbin and its playsink
  // answer under the locks their streaming threads hold while they set a
  // stream up (a sound server that hangs holds them there), while the sink
  // answers under its own object lock. Its answer never goes past the end
  // of the last buffer that reached it, so that the position stops when the
  // file's reads stop, with neither an end nor an error.
  if (Usable() && gst_element_query_position(playbin_->AudioSink(), GST_FORMAT_TIME, &position) &&
      position >= 0)
    lastPosition_ = ToMilliseconds(position);
  // Past the end (a seek there, or the last frame's rounding) reads as the end.
  if (length_ > 0) lastPosition_ = std::min(lastPosition_, length_);
  return lastPosition_;
}

void GstMediaDevice::SetPosition(std::int32_t milliseconds) {
  NeedOpenFile();
  atStart_ = false;
  Seek(static_cast<std::int64_t>(std::max<std::int32_t>(milliseconds, 0)) * GST_MSECOND);
}

// Only Open reports device errors: a seek that fails leaves the device where it
// was, and an error while seeking, or a seek that never settles, shows as not
// playing.
void GstMediaDevice::Seek(std::int64_t nanoseconds) {
  if (!Usable() || playbin_->Failed()) return;
  Playbin* playbin = playbin_.get();
  const auto deadline = After(MediaSeekWaitMilliseconds);
  auto sought = std::make_shared<bool>(false);
  const bool ran = playbin_->Run(
      [playbin, nanoseconds, deadline, sought] {
        GstElement* element = playbin->Element();
        // A MIDI file just opened may still be setting up its synthesiser:
        // nothing downstream would take the seek yet.
        GstState state = GST_STATE_VOID_PENDING;
        if (gst_element_get_state(element, &state, nullptr, 0) == GST_STATE_CHANGE_ASYNC) {
          const auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(deadline - Clock::now());
          gst_element_get_state(element, &state, nullptr,
                                static_cast<GstClockTime>(std::max<std::int64_t>(left.count(), 0)));
        }
        // While paused the end of the new stretch is not posted before the
        // next Play, so the end seen until the seek returns is the old one.
        // Playing, it could come before: the seek is made paused.
        const bool wasPlaying = state == GST_STATE_PLAYING;
        if (wasPlaying) gst_element_set_state(element, GST_STATE_PAUSED);
        const std::uint64_t prerolls = playbin->Prerolls();
        auto flags = static_cast<GstSeekFlags>(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE);
        *sought = gst_element_seek_simple(element, GST_FORMAT_TIME, flags, nanoseconds);
        if (*sought) {
          playbin->ClearEnded();
          playbin->WaitForPreroll(prerolls, deadline);
        }
        if (wasPlaying) gst_element_set_state(element, GST_STATE_PLAYING);
      },
      deadline + JobMargin);
  if (ran && *sought) lastPosition_ = ToMilliseconds(nanoseconds);
}
