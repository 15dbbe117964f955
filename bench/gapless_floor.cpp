// The floor of the silence between items: a bare playbin that plays the
// files given in a row, each one set as the "uri" at the previous stream's
// "about-to-finish", so that playbin carries on into it on the same sink and
// the same sound server stream. What is left between two items here is what
// GStreamer itself leaves (decoders' delay and padding, a caps change at the
// sink), which no player built on playbin can go below.
//
// The playbin is set up as the player's device sets up its own: sound only,
// no software volume, autoaudiosink, and mpg123audiodec preferred for .mp3.
//
//   gapless_floor [--jump-every MS] FILE...
//
// With --jump-every, the baseline of a jump instead: every MS milliseconds the
// playing file is left for the next one as a player jumps, by READY, the new
// "uri" and PLAYING (what gst-play-1.0 does between files).
//
// Prints one "start MS PATH" line at each stream's start (milliseconds since
// the program's start, from STREAM_START), one "finishing MS" line at each
// "about-to-finish", and exits 0 at the end of the last
// file, 1 on an error.
#include <gst/gst.h>

#include <cstdio>

enum : guint {
  PlayFlagVideo = 1 << 0,
  PlayFlagAudio = 1 << 1,
  PlayFlagText = 1 << 2,
  PlayFlagVis = 1 << 3,
  PlayFlagSoftVolume = 1 << 4
};

struct State {
  char** files;
  int count;
  int next;     // the file to set at the next about-to-finish
  int started;  // how many streams have started
  GMutex lock;
  GMainLoop* loop;
  gint64 origin;
  int status;
  GstElement* playbin;
};

static gchar* UriOf(const char* path) {
  GError* error = nullptr;
  gchar* uri = gst_filename_to_uri(path, &error);
  if (!uri) {
    fprintf(stderr, "gapless_floor: %s: %s\n", path, error ? error->message : "no uri");
    g_clear_error(&error);
  }
  return uri;
}

// Runs in the streaming thread of the stream that is about to end.
static void OnAboutToFinish(GstElement* playbin, gpointer data) {
  auto* state = static_cast<State*>(data);
  g_mutex_lock(&state->lock);
  printf("finishing %.1f\n", (g_get_monotonic_time() - state->origin) / 1000.0);
  fflush(stdout);
  if (state->next < state->count) {
    gchar* uri = UriOf(state->files[state->next++]);
    if (uri) g_object_set(playbin, "uri", uri, nullptr);
    g_free(uri);
  }
  g_mutex_unlock(&state->lock);
}

static gboolean OnMessage(GstBus*, GstMessage* message, gpointer data) {
  auto* state = static_cast<State*>(data);

  switch (GST_MESSAGE_TYPE(message)) {
    case GST_MESSAGE_STREAM_START: {
      int index = state->started++;
      printf("start %.1f %s\n", (g_get_monotonic_time() - state->origin) / 1000.0,
             index < state->count ? state->files[index] : "?");
      fflush(stdout);
      break;
    }
    case GST_MESSAGE_EOS: g_main_loop_quit(state->loop); break;
    case GST_MESSAGE_ERROR: {
      GError* error = nullptr;
      gst_message_parse_error(message, &error, nullptr);
      fprintf(stderr, "gapless_floor: %s\n", error ? error->message : "error");
      g_clear_error(&error);
      state->status = 1;
      g_main_loop_quit(state->loop);
      break;
    }
    default: break;
  }
  return TRUE;
}

// Leaves the playing file for the next, as a jump does.
static gboolean OnJump(gpointer data) {
  auto* state = static_cast<State*>(data);
  g_mutex_lock(&state->lock);
  gchar* uri = state->next < state->count ? UriOf(state->files[state->next++]) : nullptr;
  g_mutex_unlock(&state->lock);
  if (!uri) {
    g_main_loop_quit(state->loop);
    return G_SOURCE_REMOVE;
  }
  gst_element_set_state(state->playbin, GST_STATE_READY);
  g_object_set(state->playbin, "uri", uri, nullptr);
  g_free(uri);
  gst_element_set_state(state->playbin, GST_STATE_PLAYING);
  return G_SOURCE_CONTINUE;
}

int main(int argc, char** argv) {
  gst_init(&argc, &argv);
  guint jumpEvery = 0;
  if (argc > 2 && g_strcmp0(argv[1], "--jump-every") == 0) {
    jumpEvery = static_cast<guint>(g_ascii_strtoull(argv[2], nullptr, 10));
    argv += 2;
    argc -= 2;
  }
  if (argc < 2) {
    fprintf(stderr, "usage: gapless_floor [--jump-every MS] FILE...\n");
    return 2;
  }
  GstPluginFeature* mpg123 = gst_registry_lookup_feature(gst_registry_get(), "mpg123audiodec");
  if (mpg123) {
    const guint rank = gst_plugin_feature_get_rank(mpg123);
    if (rank > GST_RANK_NONE && rank < GST_RANK_PRIMARY)
      gst_plugin_feature_set_rank(mpg123, GST_RANK_PRIMARY);
    gst_object_unref(mpg123);
  }

  State state = {argv + 1, argc - 1, 1, 0, {}, nullptr, g_get_monotonic_time(), 0, nullptr};
  g_mutex_init(&state.lock);
  state.loop = g_main_loop_new(nullptr, FALSE);
  GstElement* playbin = gst_element_factory_make("playbin", "floor");
  GstElement* sink = gst_element_factory_make("autoaudiosink", "floor-out");
  if (!playbin || !sink) {
    fprintf(stderr, "gapless_floor: playbin or autoaudiosink is missing\n");
    return 1;
  }
  guint flags = 0;
  g_object_get(playbin, "flags", &flags, nullptr);
  flags = (flags | PlayFlagAudio) & ~(PlayFlagVideo | PlayFlagText | PlayFlagVis | PlayFlagSoftVolume);
  gchar* uri = UriOf(state.files[0]);
  if (!uri) return 1;
  g_object_set(playbin, "flags", flags, "audio-sink", sink, "uri", uri, nullptr);
  g_free(uri);
  state.playbin = playbin;
  if (jumpEvery)
    g_timeout_add(jumpEvery, OnJump, &state);
  else
    g_signal_connect(playbin, "about-to-finish", G_CALLBACK(OnAboutToFinish), &state);
  GstBus* bus = gst_element_get_bus(playbin);
  gst_bus_add_watch(bus, OnMessage, &state);
  gst_object_unref(bus);

  if (gst_element_set_state(playbin, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
    fprintf(stderr, "gapless_floor: the playbin does not play\n");
    return 1;
  }
  g_main_loop_run(state.loop);
  gst_element_set_state(playbin, GST_STATE_NULL);
  gst_object_unref(playbin);
  g_main_loop_unref(state.loop);
  if (state.started < state.count) {
    fprintf(stderr, "gapless_floor: %d of %d files started\n", state.started, state.count);
    if (!state.status) state.status = 1;
  }
  return state.status;
}
