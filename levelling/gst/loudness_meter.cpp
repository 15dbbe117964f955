#include "levelling/gst/loudness_meter.h"

#include <ebur128.h>
#include <gst/app/gstappsink.h>
#include <gst/audio/audio.h>
#include <gst/gst.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cmath>
#include <memory>
#include <thread>

#include "playback/gst/openmp_teams.h"
#include "playback/gst/sound_font.h"

namespace {

// A task pool whose threads run at the lowest priority. GStreamer's own pool
// takes its threads from GLib's shared pool, which makes them at the normal
// priority and hands them on to playback's pipelines afterwards: the
// measuring pipeline's streaming threads are its own instead.
struct LowTaskPool {
  GstTaskPool parent;
};
struct LowTaskPoolClass {
  GstTaskPoolClass parent_class;
};

G_DEFINE_TYPE(LowTaskPool, low_task_pool, GST_TYPE_TASK_POOL)

void LowPoolPrepare(GstTaskPool*, GError**) {}
void LowPoolCleanup(GstTaskPool*) {}

gpointer LowPoolPush(GstTaskPool*, GstTaskPoolFunction function, gpointer data, GError** error) {
  try {
    // Not a BoundedCall: a streaming thread made at GStreamer's ask, which it joins.
    return new std::thread([function, data] {
      ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), 19);
      function(data);
    });
  } catch (...) {
    g_set_error(error, GST_CORE_ERROR, GST_CORE_ERROR_FAILED, "no hay hilos disponibles");
    return nullptr;
  }
}

void LowPoolJoin(GstTaskPool*, gpointer id) {
  auto* thread = static_cast<std::thread*>(id);
  if (!thread) return;
  if (thread->joinable()) thread->join();
  delete thread;
}

void low_task_pool_class_init(LowTaskPoolClass* klass) {
  GstTaskPoolClass* pool = GST_TASK_POOL_CLASS(klass);
  pool->prepare = LowPoolPrepare;
  pool->cleanup = LowPoolCleanup;
  pool->push = LowPoolPush;
  pool->join = LowPoolJoin;
}

void low_task_pool_init(LowTaskPool*) {}

// Every task of the pipeline is given the pool before it starts, and each of
// its threads leads OpenMP teams alone as it starts (a MIDI file's
// synthesiser).
GstBusSyncReply OnSyncMessage(GstBus*, GstMessage* message, gpointer pool) {
  if (GST_MESSAGE_TYPE(message) != GST_MESSAGE_STREAM_STATUS) return GST_BUS_PASS;
  LeadOpenMpTeamsAloneOnEnter(message);
  GstStreamStatusType type;
  GstElement* owner = nullptr;
  gst_message_parse_stream_status(message, &type, &owner);
  if (type != GST_STREAM_STATUS_TYPE_CREATE) return GST_BUS_PASS;
  const GValue* value = gst_message_get_stream_status_object(message);
  if (value && G_VALUE_HOLDS_OBJECT(value) && GST_IS_TASK(g_value_get_object(value)))
    gst_task_set_pool(GST_TASK(g_value_get_object(value)), static_cast<GstTaskPool*>(pool));
  return GST_BUS_PASS;
}

// A MIDI file's synthesiser gets the sound font that playback gives it, so
// that it is measured as it will sound.
void OnElementAdded(GstBin*, GstBin*, GstElement* element, gpointer font) {
  GstElementFactory* factory = gst_element_get_factory(element);
  if (factory && g_strcmp0(GST_OBJECT_NAME(factory), "fluiddec") == 0)
    g_object_set(element, "soundfont", static_cast<const std::string*>(font)->c_str(), nullptr);
}

struct StateDeleter {
  void operator()(ebur128_state* state) const { ebur128_destroy(&state); }
};

std::string Trimmed(std::string text) {
  while (!text.empty() && (text.back() == '.' || text.back() == ' ')) text.pop_back();
  return text;
}

constexpr GstClockTime PullWait = 200 * GST_MSECOND;
constexpr int GiveUpAfterEmptyPulls = 100;  // 20 s without a sample

}  // namespace

MeterOutcome MeasureLoudness(const std::string& path, std::atomic<std::uint64_t>& progress) {
  // Not only when gst_is_initialized() says it is not: another thread may be
  // in the middle of it (its registry not yet loaded), and gst_init waits for it.
  gst_init(nullptr, nullptr);
  // The state changes made on this thread can start a synthesiser too.
  LeadOpenMpTeamsAlone();
  MeterOutcome outcome;
  GError* error = nullptr;
  gchar* uri = gst_filename_to_uri(path.c_str(), &error);
  if (!uri) {
    outcome.error = error ? error->message : "nombre de archivo no válido";
    g_clear_error(&error);
    return outcome;
  }
  GstElement* pipeline = gst_parse_launch(
      "uridecodebin name=source caps=audio/x-raw ! audioconvert ! "
      "audio/x-raw,format=F32LE,layout=interleaved ! appsink name=sink sync=false max-buffers=8",
      &error);
  if (!pipeline || error) {
    outcome.error = error ? error->message : "falta un elemento de GStreamer";
    g_clear_error(&error);
    if (pipeline) gst_object_unref(pipeline);
    g_free(uri);
    return outcome;
  }
  GstElement* source = gst_bin_get_by_name(GST_BIN(pipeline), "source");
  g_object_set(source, "uri", uri, nullptr);
  gst_object_unref(source);
  g_free(uri);
  GstElement* sinkElement = gst_bin_get_by_name(GST_BIN(pipeline), "sink");
  GstAppSink* sink = GST_APP_SINK(sinkElement);

  static const std::string soundFont = FindSoundFont();
  if (!soundFont.empty())
    g_signal_connect(pipeline, "deep-element-added", G_CALLBACK(OnElementAdded),
                     const_cast<std::string*>(&soundFont));
  GstTaskPool* pool = GST_TASK_POOL(g_object_new(low_task_pool_get_type(), nullptr));
  GstBus* bus = gst_element_get_bus(pipeline);
  gst_bus_set_sync_handler(bus, OnSyncMessage, pool, nullptr);

  std::unique_ptr<ebur128_state, StateDeleter> state;
  unsigned channels = 0;
  if (gst_element_set_state(pipeline, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE)
    outcome.error = "no se puede abrir el archivo";
  int emptyPulls = 0;
  while (outcome.error.empty()) {
    GstSample* sample = gst_app_sink_try_pull_sample(sink, PullWait);
    if (!sample) {
      if (GstMessage* message = gst_bus_pop_filtered(bus, GST_MESSAGE_ERROR)) {
        GError* failure = nullptr;
        gst_message_parse_error(message, &failure, nullptr);
        outcome.error = Trimmed(failure ? failure->message : "error al descodificar");
        g_clear_error(&failure);
        gst_message_unref(message);
        break;
      }
      if (gst_app_sink_is_eos(sink)) break;
      if (++emptyPulls >= GiveUpAfterEmptyPulls) outcome.error = "el archivo no da sonido";
      continue;
    }
    emptyPulls = 0;
    ++progress;
    GstAudioInfo info;
    GstBuffer* buffer = gst_sample_get_buffer(sample);
    if (!state) {
      if (!gst_audio_info_from_caps(&info, gst_sample_get_caps(sample)) || info.channels <= 0 ||
          info.rate <= 0) {
        outcome.error = "formato de sonido desconocido";
        gst_sample_unref(sample);
        break;
      }
      channels = static_cast<unsigned>(info.channels);
      state.reset(ebur128_init(channels, static_cast<unsigned long>(info.rate),
                               EBUR128_MODE_I | EBUR128_MODE_TRUE_PEAK));
      if (!state) {
        outcome.error = "no se puede medir este formato";
        gst_sample_unref(sample);
        break;
      }
      // A mono file sounds from both speakers.
      if (channels == 1) ebur128_set_channel(state.get(), 0, EBUR128_DUAL_MONO);
    }
    GstMapInfo map;
    if (buffer && gst_buffer_map(buffer, &map, GST_MAP_READ)) {
      const std::size_t frames = map.size / (sizeof(float) * channels);
      if (frames > 0) ebur128_add_frames_float(state.get(), reinterpret_cast<const float*>(map.data), frames);
      gst_buffer_unmap(buffer, &map);
    }
    gst_sample_unref(sample);
  }
  gst_element_set_state(pipeline, GST_STATE_NULL);
  gst_bus_set_sync_handler(bus, nullptr, nullptr, nullptr);
  gst_object_unref(bus);
  gst_object_unref(sinkElement);
  gst_object_unref(pipeline);
  gst_object_unref(pool);
  if (!outcome.error.empty()) return outcome;
  if (!state) {
    outcome.error = "el archivo no tiene sonido";
    return outcome;
  }
  LoudnessMeasurement measured;
  if (ebur128_loudness_global(state.get(), &measured.loudness) != EBUR128_SUCCESS) {
    outcome.error = "no se ha podido medir";
    return outcome;
  }
  double peak = 0;
  for (unsigned channel = 0; channel < channels; ++channel) {
    double channelPeak = 0;
    if (ebur128_true_peak(state.get(), channel, &channelPeak) == EBUR128_SUCCESS)
      peak = std::max(peak, channelPeak);
  }
  measured.truePeak = peak > 0 ? 20.0 * std::log10(peak) : -HUGE_VAL;
  if (!std::isfinite(measured.loudness)) measured.loudness = -HUGE_VAL;
  outcome.measured = measured;
  return outcome;
}
