// A pipeline that reads a file and parses its streams without decoding them:
// filesrc ! parsebin, each stream that parsebin exposes ending in a fakesink
// of its own that does not wait for the clock. Its waits are bounded by a
// deadline; its destruction sets it to NULL, which waits for a read of the
// file that has not returned.
#pragma once

#include <gst/gst.h>

#include <chrono>
#include <functional>
#include <string>

class ParsePipeline {
 public:
  using Clock = std::chrono::steady_clock;
  // Called in a streaming thread for each stream parsebin exposes, with its
  // pad, before the pad is linked.
  using StreamHandler = std::function<void(GstPad* pad)>;
  // Called in a streaming thread for each parsed buffer; none when empty.
  using FrameHandler = std::function<void(GstBuffer* buffer)>;

  ParsePipeline(const char* name, const std::string& path, StreamHandler onStream, FrameHandler onFrame = {});
  ~ParsePipeline();
  ParsePipeline(const ParsePipeline&) = delete;
  ParsePipeline& operator=(const ParsePipeline&) = delete;

  // Sets `state` and waits, until `deadline` at most, for the first message
  // of `types`; returns its type. GST_MESSAGE_UNKNOWN when none came, when
  // the state change was refused or when an element is not installed.
  GstMessageType RunUntil(GstState state, GstMessageType types, Clock::time_point deadline);

 private:
  static void OnPadAdded(GstElement* parser, GstPad* pad, gpointer self);
  static void OnHandoff(GstElement* sink, GstBuffer* buffer, GstPad* pad, gpointer self);

  GstElement* pipeline_ = nullptr;  // null when an element is missing
  StreamHandler onStream_;
  FrameHandler onFrame_;
};
