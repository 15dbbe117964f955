#include "playback/gst/gst_media_device.h"

#include <sys/stat.h>

#include <gst/gst.h>
#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <limits>
#include <mutex>
#include <optional>
#include <system_error>
#include <vector>

#include "playback/core/file_check.h"
#include "playback/gst/mpeg_audio_length.h"

namespace {

// playbin's GstPlayFlags, which its headers do not export.
constexpr guint PlayFlagVideo = 1u << 0;
constexpr guint PlayFlagAudio = 1u << 1;
constexpr guint PlayFlagText = 1u << 2;
constexpr guint PlayFlagVis = 1u << 3;
constexpr guint PlayFlagSoftVolume = 1u << 4;

std::int32_t ToMilliseconds(gint64 nanoseconds) {
  if (nanoseconds <= 0) return 0;
  gint64 ms = nanoseconds / GST_MSECOND;
  return static_cast<std::int32_t>(std::min<gint64>(ms, std::numeric_limits<std::int32_t>::max()));
}

// The file's name as UTF-8 for a message, whatever bytes it is made of; a NUL
// byte (a damaged list) shows as U+FFFD, with the bytes after it.
std::string DisplayName(const std::string& path) {
  std::string text;
  for (std::size_t start = 0;;) {
    const std::size_t nul = std::min(path.find('\0', start), path.size());
    gchar* name = g_filename_display_name(path.substr(start, nul - start).c_str());
    text += name ? name : "";
    g_free(name);
    if (nul == path.size()) return text;
    text += "\xEF\xBF\xBD";
    start = nul + 1;
  }
}

// The General MIDI sound fonts of the system, best first: the FluidR3 font,
// the distribution's chosen default, the small TiMidity font, then any other.
std::string FindSoundFont() {
  std::vector<std::filesystem::path> folders;
  for (const gchar* const* dir = g_get_system_data_dirs(); dir && *dir; ++dir)
    folders.emplace_back(std::filesystem::path(*dir) / "sounds" / "sf2");
  folders.emplace_back("/usr/share/sounds/sf2");

  std::error_code ec;
  for (const char* preferred : {"FluidR3_GM.sf2", "default-GM.sf2", "TimGM6mb.sf2"}) {
    for (const auto& folder : folders) {
      auto candidate = folder / preferred;
      if (std::filesystem::is_regular_file(candidate, ec)) return candidate.string();
    }
  }
  for (const auto& folder : folders) {
    std::vector<std::string> found;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
      if (it->path().extension() == ".sf2" && std::filesystem::is_regular_file(it->path(), ec))
        found.push_back(it->path().string());
    }
    if (!found.empty()) return *std::min_element(found.begin(), found.end());
  }
  return {};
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

GstMediaDevice::GstMediaDevice(Sink sink) : sink_(sink) {
  if (!gst_is_initialized()) gst_init(nullptr, nullptr);
  PreferMpg123ForMp3();
  soundFont_ = FindSoundFont();

  playbin_ = MakeElement("playbin", "tandemia-player");
  gst_object_ref_sink(playbin_);

  GstElement* audioSink = nullptr;
  try {
    if (sink_ == Sink::Auto) {
      audioSink = MakeElement("autoaudiosink", "tandemia-audio-out");
      autoSink_ = GST_ELEMENT(gst_object_ref(audioSink));
    } else {
      audioSink = MakeElement("fakesink", "tandemia-audio-out");
      g_object_set(audioSink, "sync", sink_ == Sink::FakeSync ? TRUE : FALSE, nullptr);
    }
  } catch (...) {
    gst_object_unref(playbin_);
    throw;
  }
  // Sound only: a picture inside a tag must not open a video window. No
  // software volume either: the player never changes the volume, and
  // GStreamer 1.22's playsink leaks the volume element it makes for it at
  // every file (about 4 kB a start, for good).
  guint flags = 0;
  g_object_get(playbin_, "flags", &flags, nullptr);
  flags = (flags | PlayFlagAudio) & ~(PlayFlagVideo | PlayFlagText | PlayFlagVis | PlayFlagSoftVolume);
  g_object_set(playbin_, "flags", flags, "audio-sink", audioSink, nullptr);
  g_signal_connect(playbin_, "element-setup", G_CALLBACK(&GstMediaDevice::OnElementSetup), this);

  bus_ = gst_element_get_bus(playbin_);
}

GstMediaDevice::~GstMediaDevice() {
  gst_element_set_state(playbin_, GST_STATE_NULL);
  ReleaseSynthesisers();
  if (releaser_.joinable()) releaser_.join();
  if (bus_) gst_object_unref(bus_);
  if (autoSink_) gst_object_unref(autoSink_);
  gst_object_unref(playbin_);
}

void GstMediaDevice::SetWarningHandler(WarningHandler handler) { warningHandler_ = std::move(handler); }

// Runs in a streaming thread whenever playbin makes an element. soundFont_ is
// fixed after construction; synthesisers_ is shared with Close.
void GstMediaDevice::OnElementSetup(GstElement*, GstElement* element, void* self) {
  auto* device = static_cast<GstMediaDevice*>(self);
  GstElementFactory* factory = gst_element_get_factory(element);
  if (!factory || g_strcmp0(GST_OBJECT_NAME(factory), "fluiddec") != 0) return;
  if (!device->soundFont_.empty()) g_object_set(element, "soundfont", device->soundFont_.c_str(), nullptr);
  std::lock_guard<std::mutex> lock(device->synthesisersMutex_);
  device->synthesisers_.push_back(GST_ELEMENT(gst_object_ref(element)));
}

// Each synthesiser loads its sound font (6 MB and more) and frees it when it
// goes; glibc keeps what was freed in its heap, so that a shop playing MIDI
// files among others would hold tens of megabytes more after some hundred
// starts. The heap is given back to the system once they are gone.
void GstMediaDevice::Release(const std::vector<GstElement*>& synthesisers) noexcept {
  for (GstElement* element : synthesisers) gst_object_unref(element);
  malloc_trim(0);
}

// The MIDI synthesiser, destroyed while a note still sounds, waits about
// 100 ms for its sound font to be unloaded. The device keeps its own reference
// to each synthesiser, so that this wait happens in a thread of its own after
// Close, not in the middle of the next track's start.
void GstMediaDevice::ReleaseSynthesisers() noexcept {
  std::vector<GstElement*> released;
  {
    std::lock_guard<std::mutex> lock(synthesisersMutex_);
    released.swap(synthesisers_);
  }
  if (released.empty()) return;
  if (releaser_.joinable()) releaser_.join();
  try {
    releaser_ = std::thread([released] { Release(released); });
  } catch (...) {  // no thread to be had: release them here
    Release(released);
  }
}

void GstMediaDevice::SetTimeFormatMilliseconds() {}

void GstMediaDevice::Close() noexcept {
  gst_element_set_state(playbin_, GST_STATE_NULL);
  ReleaseSynthesisers();
  DropPendingMessages();
  open_ = false;
  playing_ = false;
  ended_ = false;
  failed_ = false;
  errorText_.clear();
  length_ = 0;
  lastPosition_ = 0;
}

void GstMediaDevice::SetFileName(const std::string& path) { fileName_ = path; }

const std::string& GstMediaDevice::FileName() const { return fileName_; }

void GstMediaDevice::Open() {
  Close();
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
  // A list may name any path. A named pipe or a device would be opened inside
  // the change to PAUSED, where nothing bounds the wait, so only regular
  // files go to the pipeline; a missing file is left to GStreamer's own text.
  struct stat info {};
  if (::stat(fileName_.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
    throw MediaError(std::string(S_ISDIR(info.st_mode) ? "Es una carpeta, no un archivo de sonido"
                                                        : "No es un archivo de sonido corriente") +
                     ": \"" + name + "\"");
  }

  GError* error = nullptr;
  gchar* uri = gst_filename_to_uri(fileName_.c_str(), &error);
  if (!uri) {
    std::string text = error ? error->message : "Nombre de archivo no válido";
    g_clear_error(&error);
    throw MediaError(text + ": \"" + name + "\"");
  }
  g_object_set(playbin_, "uri", uri, nullptr);
  g_free(uri);

  GstStateChangeReturn change = gst_element_set_state(playbin_, GST_STATE_PAUSED);
  Outcome outcome = Outcome::Done;
  if (change == GST_STATE_CHANGE_ASYNC || change == GST_STATE_CHANGE_FAILURE) {
    outcome = Drain(WaitMilliseconds);
    // A refused state change is normally followed by its ERROR, whose text
    // says why; wait for it as for the preroll.
    if (change == GST_STATE_CHANGE_FAILURE && outcome != Outcome::Failed) outcome = Outcome::Failed;
  }
  if (outcome != Outcome::Done) {
    std::string text;
    if (outcome == Outcome::TimedOut) {
      text = "El archivo no se ha podido abrir en " + std::to_string(WaitMilliseconds / 1000) + " segundos";
    } else {
      text = errorText_.empty() ? std::string("No se puede abrir el archivo") : errorText_;
      while (!text.empty() && (text.back() == '.' || text.back() == ' ')) text.pop_back();
    }
    Close();
    throw MediaError(text + ": \"" + name + "\"");
  }

  open_ = true;
  length_ = QueryLength();
  CheckSoundOutput();
}

std::int32_t GstMediaDevice::QueryLength() {
  gint64 duration = 0;
  if (gst_element_query_duration(playbin_, GST_FORMAT_TIME, &duration) && duration > 0)
    return ToMilliseconds(duration);
  // An MP3 whose first frame counts its frames, or whose bitrate is constant,
  // tells its length from a few reads; only the others are read to the end.
  if (std::optional<std::int64_t> length = mpeg_audio::LengthFromHeaders(fileName_))
    return ToMilliseconds(*length);
  return ToMilliseconds(ScanLength(fileName_, WaitMilliseconds));
}

namespace {

struct Scan {
  GstElement* pipeline = nullptr;
  std::atomic<gint64> end{0};  // the latest end of a parsed frame, ns
};

void OnParsedFrame(GstElement*, GstBuffer* buffer, GstPad*, gpointer data) {
  auto* scan = static_cast<Scan*>(data);
  GstClockTime pts = GST_BUFFER_PTS(buffer);
  if (!GST_CLOCK_TIME_IS_VALID(pts)) return;
  GstClockTime duration = GST_BUFFER_DURATION(buffer);
  gint64 end = static_cast<gint64>(pts + (GST_CLOCK_TIME_IS_VALID(duration) ? duration : 0));
  gint64 seen = scan->end.load();
  while (end > seen && !scan->end.compare_exchange_weak(seen, end)) {
  }
}

void OnParsedStream(GstElement*, GstPad* pad, gpointer data) {
  auto* scan = static_cast<Scan*>(data);
  GstElement* sink = gst_element_factory_make("fakesink", nullptr);
  if (!sink) return;
  g_object_set(sink, "sync", FALSE, "signal-handoffs", TRUE, nullptr);
  g_signal_connect(sink, "handoff", G_CALLBACK(OnParsedFrame), scan);
  gst_bin_add(GST_BIN(scan->pipeline), sink);
  GstPad* sinkPad = gst_element_get_static_pad(sink, "sink");
  gst_pad_link(pad, sinkPad);
  gst_object_unref(sinkPad);
  gst_element_sync_state_with_parent(sink);
}

}  // namespace

// Some files (MP3 without a header that counts its frames) tell their length
// only once they have been read to the end, and a prerolled playbin has read
// only their first frames. Their frames are then parsed, not decoded, to the
// end: a few tens of milliseconds for a five-minute MP3.
std::int64_t GstMediaDevice::ScanLength(const std::string& path, int waitMs) {
  Scan scan;
  scan.pipeline = gst_pipeline_new("tandemia-length-scan");
  GstElement* source = gst_element_factory_make("filesrc", nullptr);
  GstElement* parser = gst_element_factory_make("parsebin", nullptr);
  if (!source || !parser) {
    if (source) gst_object_unref(source);
    if (parser) gst_object_unref(parser);
    gst_object_unref(scan.pipeline);
    return 0;
  }
  g_object_set(source, "location", path.c_str(), nullptr);
  gst_bin_add_many(GST_BIN(scan.pipeline), source, parser, nullptr);
  gst_element_link(source, parser);
  g_signal_connect(parser, "pad-added", G_CALLBACK(OnParsedStream), &scan);

  bool complete = false;
  if (gst_element_set_state(scan.pipeline, GST_STATE_PLAYING) != GST_STATE_CHANGE_FAILURE) {
    GstBus* bus = gst_element_get_bus(scan.pipeline);
    GstMessage* message = gst_bus_timed_pop_filtered(
        bus, static_cast<GstClockTime>(waitMs) * GST_MSECOND,
        static_cast<GstMessageType>(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
    if (message) {
      complete = GST_MESSAGE_TYPE(message) == GST_MESSAGE_EOS;
      gst_message_unref(message);
    }
    gst_object_unref(bus);
  }
  gst_element_set_state(scan.pipeline, GST_STATE_NULL);
  gst_object_unref(scan.pipeline);
  return complete ? scan.end.load() : 0;
}

// autoaudiosink plays into a fake sink when no output can be opened (no sound
// server reachable, no card): the file then "plays" in silence. Its chosen
// child is known once the file has prerolled.
void GstMediaDevice::CheckSoundOutput() {
  if (!autoSink_ || warned_ || !warningHandler_) return;
  bool silent = false;
  GstIterator* children = gst_bin_iterate_elements(GST_BIN(autoSink_));
  GValue item = G_VALUE_INIT;
  bool done = false;
  while (!done) {
    switch (gst_iterator_next(children, &item)) {
      case GST_ITERATOR_OK: {
        auto* child = GST_ELEMENT(g_value_get_object(&item));
        GstElementFactory* factory = gst_element_get_factory(child);
        if (factory && g_strcmp0(GST_OBJECT_NAME(factory), "fakesink") == 0) silent = true;
        g_value_reset(&item);
        break;
      }
      case GST_ITERATOR_RESYNC:
        gst_iterator_resync(children);
        silent = false;
        break;
      default:
        done = true;
        break;
    }
  }
  g_value_unset(&item);
  gst_iterator_free(children);
  if (!silent) return;
  warned_ = true;
  warningHandler_(NoSoundServerText);
}

void GstMediaDevice::NeedOpenFile() const {
  if (!open_) throw MediaError(NoDeviceOpenText);
}

void GstMediaDevice::Rewind() {
  NeedOpenFile();
  // A file that has just prerolled is already at its start; the seek would
  // only cost a second preroll.
  gint64 position = -1;
  if (!ended_ && gst_element_query_position(playbin_, GST_FORMAT_TIME, &position) && position == 0) return;
  Seek(0);
}

std::int32_t GstMediaDevice::Length() {
  NeedOpenFile();
  return length_;
}

void GstMediaDevice::Play() {
  NeedOpenFile();
  playing_ = true;
  if (!failed_) gst_element_set_state(playbin_, GST_STATE_PLAYING);
}

MediaMode GstMediaDevice::Mode() noexcept {
  if (!open_) return MediaMode::NotReady;
  Drain(0);
  if (playing_ && !ended_ && !failed_) return MediaMode::Playing;
  return MediaMode::Stopped;
}

void GstMediaDevice::Stop() {
  NeedOpenFile();
  playing_ = false;
  // A stream stopped by an error never prerolls again: waiting for it would
  // only hold the caller up.
  if (gst_element_set_state(playbin_, GST_STATE_PAUSED) == GST_STATE_CHANGE_ASYNC && !failed_)
    gst_element_get_state(playbin_, nullptr, nullptr, WaitMilliseconds * GST_MSECOND);
}

std::int32_t GstMediaDevice::Position() {
  if (!open_) return 0;
  gint64 position = 0;
  if (gst_element_query_position(playbin_, GST_FORMAT_TIME, &position) && position >= 0)
    lastPosition_ = ToMilliseconds(position);
  // Past the end (a seek there, or the last frame's rounding) reads as the end.
  if (length_ > 0) lastPosition_ = std::min(lastPosition_, length_);
  return lastPosition_;
}

void GstMediaDevice::SetPosition(std::int32_t milliseconds) {
  NeedOpenFile();
  Seek(static_cast<std::int64_t>(std::max<std::int32_t>(milliseconds, 0)) * GST_MSECOND);
}

// Only Open reports device errors: a seek that fails leaves the device where it
// was, and an error while seeking shows as not playing.
void GstMediaDevice::Seek(std::int64_t nanoseconds) {
  if (failed_) return;
  Drain(0);  // an end of stream that is already waiting belongs to the old position
  auto flags = static_cast<GstSeekFlags>(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE);
  if (!gst_element_seek_simple(playbin_, GST_FORMAT_TIME, flags, nanoseconds)) return;
  ended_ = false;
  lastPosition_ = ToMilliseconds(nanoseconds);
  Drain(WaitMilliseconds);
}

GstMediaDevice::Outcome GstMediaDevice::Drain(int waitMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
  bool asyncDone = false;
  for (;;) {
    GstClockTime timeout = 0;
    if (waitMs > 0) {
      auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return Outcome::TimedOut;
      timeout = static_cast<GstClockTime>(left.count());
    }
    GstMessage* message = gst_bus_timed_pop(bus_, timeout);
    if (!message) return waitMs > 0 ? Outcome::TimedOut : Outcome::Done;
    const bool failedBefore = failed_;
    Handle(message, asyncDone);
    gst_message_unref(message);
    if (waitMs > 0) {
      if (failed_ && !failedBefore) return Outcome::Failed;
      if (asyncDone) return Outcome::Done;
    }
  }
}

void GstMediaDevice::Handle(GstMessage* message, bool& asyncDone) {
  switch (GST_MESSAGE_TYPE(message)) {
    case GST_MESSAGE_ERROR:
      if (!failed_) {
        GError* error = nullptr;
        gst_message_parse_error(message, &error, nullptr);
        errorText_ = error && error->message ? error->message : "";
        g_clear_error(&error);
        failed_ = true;
      }
      break;
    case GST_MESSAGE_EOS:
      ended_ = true;
      break;
    case GST_MESSAGE_ASYNC_DONE:
      asyncDone = true;
      break;
    default:
      break;
  }
}

void GstMediaDevice::DropPendingMessages() noexcept {
  gst_bus_set_flushing(bus_, TRUE);
  gst_bus_set_flushing(bus_, FALSE);
}
