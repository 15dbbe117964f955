#include "playback/gst/decodable.h"

#include <gst/gst.h>

#include <atomic>

#include "playback/gst/parse_pipeline.h"

namespace {

// Whether a parsed stream of these caps is raw audio, or audio that a decoder
// which playbin would choose (of a rank it plugs) takes.
bool PlayableAudio(GstCaps* caps) {
  if (!caps || gst_caps_is_empty(caps) || gst_caps_is_any(caps)) return false;
  const gchar* type = gst_structure_get_name(gst_caps_get_structure(caps, 0));
  if (g_str_has_prefix(type, "audio/x-raw")) return true;
  GList* decoders = gst_element_factory_list_get_elements(
      GST_ELEMENT_FACTORY_TYPE_DECODER | GST_ELEMENT_FACTORY_TYPE_MEDIA_AUDIO, GST_RANK_MARGINAL);
  GList* taking = gst_element_factory_list_filter(decoders, caps, GST_PAD_SINK, FALSE);
  const bool found = taking != nullptr;
  gst_plugin_feature_list_free(taking);
  gst_plugin_feature_list_free(decoders);
  return found;
}

}  // namespace

bool FileDecodes(const std::string& path, std::chrono::steady_clock::time_point deadline) {
  gst_init(nullptr, nullptr);
  std::atomic<bool> audio{false};
  ParsePipeline look("tandemia-decodable", path, [&audio](GstPad* pad) {
    GstCaps* caps = gst_pad_get_current_caps(pad);
    if (!caps) caps = gst_pad_query_caps(pad, nullptr);
    if (PlayableAudio(caps)) audio = true;
    if (caps) gst_caps_unref(caps);
  });
  // Prerolled: every stream has reached its sink, the file's first frames
  // parsed. An error (its type not found, a demuxer that gives up) comes
  // instead.
  const GstMessageType last = look.RunUntil(
      GST_STATE_PAUSED, static_cast<GstMessageType>(GST_MESSAGE_ASYNC_DONE | GST_MESSAGE_ERROR), deadline);
  return last == GST_MESSAGE_ASYNC_DONE && audio.load();
}
