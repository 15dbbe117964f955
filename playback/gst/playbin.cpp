#include "playback/gst/playbin.h"

#include <gst/gst.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <utility>

#include "playback/core/media_device.h"
#include "playback/gst/openmp_teams.h"

namespace {

// playbin's GstPlayFlags, which its headers do not export.
constexpr guint PlayFlagVideo = 1u << 0;
constexpr guint PlayFlagAudio = 1u << 1;
constexpr guint PlayFlagText = 1u << 2;
constexpr guint PlayFlagVis = 1u << 3;
constexpr guint PlayFlagSoftVolume = 1u << 4;

std::atomic<int> leftStuck{0};

}  // namespace

int Playbin::LeftStuck() { return leftStuck.load(); }

// Called by GStreamer in the thread that posts or makes an element.
struct PlaybinSignals {
  static GstBusSyncReply OnMessage(GstBus*, GstMessage* message, gpointer self) {
    LeadOpenMpTeamsAloneOnEnter(message);
    static_cast<Playbin*>(self)->OnMessage(message);
    // Nothing is queued on the bus: no main loop watches it and nobody pops
    // it, so a message left there would be kept for the playbin's life (a
    // few at every start: state changes, tags, stream status, durations).
    // What the device needs is read here: the end, errors, prerolls, stream
    // starts, a lost clock and warnings. The rest asks nothing of a player
    // of local files: there is no buffering to wait for (filesrc never
    // buffers), no latency to spread (only live sources have one), the tags
    // are read from the file by the engine, and the sinks and the decoders
    // deal with their own quality-of-service reports. A dropped message is
    // the handler's to unref, and it holds its source element.
    gst_message_unref(message);
    return GST_BUS_DROP;
  }
  static void OnElementSetup(GstElement*, GstElement* element, gpointer self) {
    static_cast<Playbin*>(self)->OnElementSetup(element);
  }
  static void OnAboutToFinish(GstElement*, gpointer self) { static_cast<Playbin*>(self)->OnAboutToFinish(); }
};

std::unique_ptr<Playbin> Playbin::Make(GstElement* audioSink, GstElement* audioFilter, Hooks hooks) {
  gst_object_ref_sink(audioSink);
  if (audioFilter) gst_object_ref_sink(audioFilter);
  GstElement* element = gst_element_factory_make("playbin", "tandemia-player");
  if (!element) {
    gst_object_unref(audioSink);
    if (audioFilter) gst_object_unref(audioFilter);
    throw MediaError("No está instalado el elemento de GStreamer \"playbin\"");
  }
  std::unique_ptr<Playbin> playbin(new Playbin);
  playbin->playbin_ = GST_ELEMENT(gst_object_ref_sink(element));
  playbin->audioSink_ = audioSink;
  playbin->audioFilter_ = audioFilter;
  playbin->hooks_ = std::move(hooks);
  // Sound only: a picture inside a tag must not open a video window. No
  // software volume either: GStreamer 1.22's playsink leaks the volume
  // element it makes for it at every file (about 4 kB a start, for good);
  // the levelling's gain is a volume element of the device's own, the audio
  // filter, which playsink keeps across files.
  guint flags = 0;
  g_object_get(element, "flags", &flags, nullptr);
  flags = (flags | PlayFlagAudio) & ~(PlayFlagVideo | PlayFlagText | PlayFlagVis | PlayFlagSoftVolume);
  g_object_set(element, "flags", flags, "audio-sink", audioSink, nullptr);
  if (audioFilter) g_object_set(element, "audio-filter", audioFilter, nullptr);
  g_signal_connect(element, "element-setup", G_CALLBACK(&PlaybinSignals::OnElementSetup), playbin.get());
  g_signal_connect(element, "about-to-finish", G_CALLBACK(&PlaybinSignals::OnAboutToFinish), playbin.get());
  playbin->bus_ = gst_element_get_bus(element);
  gst_bus_set_sync_handler(playbin->bus_, &PlaybinSignals::OnMessage, playbin.get(), nullptr);
  Playbin* self = playbin.get();
  // Not a BoundedCall: the bus's loop, which lives as long as the pipeline (a stuck one is counted by
  // LeftStuck).
  playbin->thread_ = std::thread([self] { self->Loop(); });
  return playbin;
}

// Runs once the thread has left its loop, with the playbin in NULL: no
// streaming thread is left to call the handlers.
Playbin::~Playbin() {
  if (thread_.joinable()) {
    {
      std::lock_guard<std::mutex> lock(jobsMutex_);
      quitting_ = true;
      jobsChanged_.notify_all();
    }
    thread_.join();
  }
  if (bus_) {
    gst_bus_set_sync_handler(bus_, nullptr, nullptr, nullptr);
    gst_object_unref(bus_);
  }
  g_signal_handlers_disconnect_by_data(playbin_, this);
  gst_object_unref(playbin_);
  gst_object_unref(audioSink_);
  if (audioFilter_) gst_object_unref(audioFilter_);
}

void Playbin::LetGo(std::unique_ptr<Playbin> playbin, Clock::time_point deadline) noexcept {
  if (!playbin) return;
  {
    std::lock_guard<std::mutex> lock(playbin->hooksMutex_);
    playbin->hooks_ = Hooks{};
  }
  Playbin* self = playbin.release();
  std::unique_lock<std::mutex> lock(self->jobsMutex_);
  self->quitting_ = true;
  self->jobsChanged_.notify_all();
  self->jobsChanged_.wait_until(lock, deadline, [self] { return self->finished_; });
  if (!self->finished_) {
    // Detached before the thread can see abandoned_, which it reads under
    // this lock: it frees itself, and its std::thread must not be joinable
    // by then.
    self->thread_.detach();
    self->abandoned_ = true;
    leftStuck.fetch_add(1);
    return;
  }
  lock.unlock();
  delete self;
}

void Playbin::Loop() {
  // The state changes made here can start a synthesiser too.
  LeadOpenMpTeamsAlone();
  for (;;) {
    std::function<void()> job;
    {
      std::unique_lock<std::mutex> lock(jobsMutex_);
      jobsChanged_.wait(lock, [this] { return !jobs_.empty() || quitting_; });
      if (jobs_.empty()) break;
      job = std::move(jobs_.front());
      jobs_.pop_front();
    }
    job();
    job = nullptr;  // what it holds goes here, not under the lock
    std::lock_guard<std::mutex> lock(jobsMutex_);
    ++done_;
    jobsChanged_.notify_all();
  }
  gst_element_set_state(playbin_, GST_STATE_NULL);
  std::unique_lock<std::mutex> lock(jobsMutex_);
  finished_ = true;
  jobsChanged_.notify_all();
  if (abandoned_) {
    lock.unlock();
    delete this;
    leftStuck.fetch_sub(1);
  }
}

void Playbin::Post(std::function<void()> job) {
  std::lock_guard<std::mutex> lock(jobsMutex_);
  if (quitting_) return;
  jobs_.push_back(std::move(job));
  ++queued_;  // counted, so that Run's tickets still follow the queue
  jobsChanged_.notify_all();
}

bool Playbin::Run(std::function<void()> job, Clock::time_point deadline) {
  std::unique_lock<std::mutex> lock(jobsMutex_);
  jobs_.push_back(std::move(job));
  const std::uint64_t ticket = ++queued_;
  jobsChanged_.notify_all();
  if (jobsChanged_.wait_until(lock, deadline, [this, ticket] { return done_ >= ticket; })) return true;
  stuck_ = true;
  return false;
}

std::uint64_t Playbin::Prerolls() const {
  std::lock_guard<std::mutex> lock(busMutex_);
  return prerolls_;
}

Playbin::Wait Playbin::WaitForPreroll(std::uint64_t since, Clock::time_point deadline) {
  std::unique_lock<std::mutex> lock(busMutex_);
  busChanged_.wait_until(lock, deadline, [this, since] { return failed_ || prerolls_ > since; });
  if (failed_) return Wait::Failed;
  return prerolls_ > since ? Wait::Done : Wait::TimedOut;
}

bool Playbin::Ended() const {
  std::lock_guard<std::mutex> lock(busMutex_);
  return ended_;
}

bool Playbin::Failed() const {
  std::lock_guard<std::mutex> lock(busMutex_);
  return failed_;
}

std::string Playbin::ErrorText() const {
  std::lock_guard<std::mutex> lock(busMutex_);
  return errorText_;
}

bool Playbin::OutputFailed() const {
  std::lock_guard<std::mutex> lock(busMutex_);
  return outputFailed_;
}

void Playbin::ClearEnded() {
  std::lock_guard<std::mutex> lock(busMutex_);
  ended_ = false;
  if (!failed_) endCalled_ = false;
}

void Playbin::Reset() {
  std::lock_guard<std::mutex> lock(busMutex_);
  ended_ = false;
  failed_ = false;
  outputFailed_ = false;
  endCalled_ = false;
  nextPending_ = false;
  nextFailed_ = false;
  errorText_.clear();
}

void Playbin::SetPlaying(bool playing) {
  std::lock_guard<std::mutex> lock(busMutex_);
  playing_ = playing;
}

void Playbin::ReplaceLostClock() {
  {
    std::lock_guard<std::mutex> lock(busMutex_);
    if (!playing_ || ended_ || failed_) return;
  }
  if (gst_element_set_state(playbin_, GST_STATE_PAUSED) != GST_STATE_CHANGE_FAILURE)
    gst_element_set_state(playbin_, GST_STATE_PLAYING);
}

namespace {

// Whether `object` is an element made by the factory `name`.
bool MadeBy(GstObject* object, const char* name) {
  if (!object || !GST_IS_ELEMENT(object)) return false;
  GstElementFactory* factory = gst_element_get_factory(GST_ELEMENT(object));
  return factory && g_strcmp0(GST_OBJECT_NAME(factory), name) == 0;
}

// One line on stderr: the warning's text and the name of the element that
// gave it. Not playsink's "no volume control" (a stream error "not
// implemented"): playbin's software volume is off on purpose (the gain is
// the device's own volume element), and a sink without a volume of its own
// (the fake sinks, or autoaudiosink's fallback) draws it at every start.
void LogWarning(GstMessage* message) {
  GError* error = nullptr;
  gst_message_parse_warning(message, &error, nullptr);
  GstObject* source = GST_MESSAGE_SRC(message);
  const bool noVolume = g_error_matches(error, GST_STREAM_ERROR, GST_STREAM_ERROR_NOT_IMPLEMENTED) &&
                        MadeBy(source, "playsink");
  std::string text = error && error->message ? error->message : "";
  g_clear_error(&error);
  if (noVolume) return;
  for (char& c : text)
    if (c == '\n' || c == '\r') c = ' ';
  std::fprintf(stderr, "tandemia: aviso de GStreamer (%s): %s\n", source ? GST_OBJECT_NAME(source) : "?",
               text.c_str());
}

}  // namespace

void Playbin::OnMessage(GstMessage* message) {
  bool ending = false;
  bool clockLost = false;
  {
    std::lock_guard<std::mutex> lock(busMutex_);
    switch (GST_MESSAGE_TYPE(message)) {
      case GST_MESSAGE_ERROR: {
        // pulsesink, inside autoaudiosink, when the sound server goes away.
        GstObject* source = GST_MESSAGE_SRC(message);
        const bool output = source && (source == GST_OBJECT(audioSink_) ||
                                       gst_object_has_as_ancestor(source, GST_OBJECT(audioSink_)));
        // The file set at about-to-finish failed before its stream started:
        // the error is that file's, not the one that still plays.
        if (nextPending_ && !output) {
          nextFailed_ = true;
          break;
        }
        if (!failed_) {
          GError* error = nullptr;
          gst_message_parse_error(message, &error, nullptr);
          errorText_ = error && error->message ? error->message : "";
          g_clear_error(&error);
          failed_ = true;
          outputFailed_ = output;
        }
        ending = playing_ && !endCalled_;
        busChanged_.notify_all();
        break;
      }
      case GST_MESSAGE_STREAM_START: nextPending_ = false; break;
      case GST_MESSAGE_EOS:
        ended_ = true;
        ending = playing_ && !endCalled_;
        break;
      case GST_MESSAGE_ASYNC_DONE:
        ++prerolls_;
        busChanged_.notify_all();
        break;
      case GST_MESSAGE_CLOCK_LOST: clockLost = playing_; break;
      default: break;
    }
    endCalled_ = endCalled_ || ending;
  }
  if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_WARNING) LogWarning(message);
  // Not here: a state change waits on the streaming threads, this one among
  // them. ReplaceLostClock looks at playing_ again when it runs.
  if (clockLost) {
    try {
      Post([this] { ReplaceLostClock(); });
    } catch (...) {  // no memory for the job: the clock stays lost
    }
  }
  if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_STREAM_START) {
    std::lock_guard<std::mutex> lock(hooksMutex_);
    if (hooks_.onStreamStart) hooks_.onStreamStart();
    return;
  }
  // Marked first, so that whoever the hook tells finds the end already.
  if (!ending) return;
  std::lock_guard<std::mutex> lock(hooksMutex_);
  if (hooks_.onEnd) hooks_.onEnd();
}

void Playbin::OnElementSetup(GstElement* element) {
  std::lock_guard<std::mutex> lock(hooksMutex_);
  if (hooks_.onElement) hooks_.onElement(element);
}

void Playbin::OnAboutToFinish() {
  std::lock_guard<std::mutex> lock(hooksMutex_);
  if (!hooks_.onAboutToFinish || !hooks_.onAboutToFinish(playbin_)) return;
  std::lock_guard<std::mutex> busLock(busMutex_);
  nextPending_ = true;
}

bool Playbin::NextFailed() const {
  std::lock_guard<std::mutex> lock(busMutex_);
  return nextFailed_;
}
