/*
 * Builds the fixed half of the pipeline once and grows the rest as it runs: each pad parsebin adds
 * gets a fakesink, whose handoff signal carries buffers to the frame handler. RunUntil works in
 * the caller's thread while both handlers run in streaming threads, so data they share with the
 * caller needs its own locking.
 */
#include "playback/gst/parse_pipeline.h"

#include <algorithm>
#include <utility>

ParsePipeline::ParsePipeline(const char* name, const std::string& path, StreamHandler onStream,
                             FrameHandler onFrame)
    : onStream_(std::move(onStream)),
      onFrame_(std::move(onFrame)) {
  GstElement* pipeline = gst_pipeline_new(name);
  GstElement* source = gst_element_factory_make("filesrc", nullptr);
  GstElement* parser = gst_element_factory_make("parsebin", nullptr);
  if (!pipeline || !source || !parser) {
    // No bin owns these yet, so each is released separately.
    if (source) gst_object_unref(source);
    if (parser) gst_object_unref(parser);
    if (pipeline) gst_object_unref(pipeline);
    return;
  }
  g_object_set(source, "location", path.c_str(), nullptr);
  gst_bin_add_many(GST_BIN(pipeline), source, parser, nullptr);
  gst_element_link(source, parser);
  g_signal_connect(parser, "pad-added", G_CALLBACK(&ParsePipeline::OnPadAdded), this);
  pipeline_ = pipeline;
}

ParsePipeline::~ParsePipeline() {
  if (!pipeline_) return;
  // Stops the streaming threads while the handlers they call through `this` still exist.
  gst_element_set_state(pipeline_, GST_STATE_NULL);
  gst_object_unref(pipeline_);
}

GstMessageType ParsePipeline::RunUntil(GstState state, GstMessageType types, Clock::time_point deadline) {
  if (!pipeline_ || gst_element_set_state(pipeline_, state) == GST_STATE_CHANGE_FAILURE)
    return GST_MESSAGE_UNKNOWN;
  const auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(deadline - Clock::now());
  GstBus* bus = gst_element_get_bus(pipeline_);
  // Messages of other types popped on the way are discarded. A deadline 5 ms past gives -5000000,
  // raised to 0, which only polls; cast unsigned, it would wait for centuries.
  GstMessage* message = gst_bus_timed_pop_filtered(
      bus, static_cast<GstClockTime>(std::max<std::int64_t>(left.count(), 0)), types);
  gst_object_unref(bus);
  if (!message) return GST_MESSAGE_UNKNOWN;
  const GstMessageType type = GST_MESSAGE_TYPE(message);
  gst_message_unref(message);
  return type;
}

void ParsePipeline::OnPadAdded(GstElement*, GstPad* pad, gpointer data) {
  auto* self = static_cast<ParsePipeline*>(data);
  if (self->onStream_) self->onStream_(pad);
  GstElement* sink = gst_element_factory_make("fakesink", nullptr);
  if (!sink) return;
  g_object_set(sink, "sync", FALSE, nullptr);
  if (self->onFrame_) {
    // fakesink emits handoff only with this set.
    g_object_set(sink, "signal-handoffs", TRUE, nullptr);
    g_signal_connect(sink, "handoff", G_CALLBACK(&ParsePipeline::OnHandoff), self);
  }
  gst_bin_add(GST_BIN(self->pipeline_), sink);
  GstPad* sinkPad = gst_element_get_static_pad(sink, "sink");
  gst_pad_link(pad, sinkPad);
  gst_object_unref(sinkPad);
  // An element added to a running bin stays in NULL until told to follow it.
  gst_element_sync_state_with_parent(sink);
}

void ParsePipeline::OnHandoff(GstElement*, GstBuffer* buffer, GstPad*, gpointer data) {
  static_cast<ParsePipeline*>(data)->onFrame_(buffer);
}
