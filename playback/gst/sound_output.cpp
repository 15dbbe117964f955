#include "playback/gst/sound_output.h"

#include <gst/gst.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace sound_output {

bool PlaysIntoNothing(GstElement* sink) {
  bool silent = false;
  GstIterator* children = gst_bin_iterate_elements(GST_BIN(sink));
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
      default: done = true; break;
    }
  }
  g_value_unset(&item);
  gst_iterator_free(children);
  return silent;
}

// pulsesink's texts are never translated: a fixed English beginning ("Failed
// to connect stream", "Disconnected", "pa_stream_write() failed") and the
// server's words after ": ".
std::string Words(const std::string& message) {
  const std::size_t colon = message.find(": ");
  if (colon == std::string::npos) return message;
  const std::string head = message.substr(0, colon);
  const std::string rest = message.substr(colon + 2);
  const bool untranslated =
      head == "Disconnected" || head.rfind("Failed to ", 0) == 0 || head.rfind("pa_", 0) == 0;
  if (!untranslated || rest.empty() || rest == "(null)") return message;
  return rest;
}

namespace {

struct Probe {
  std::mutex mutex;
  std::condition_variable done;
  bool answered = false;
  std::optional<std::string> reason;
};

// Runs in the probe's thread: a connection to a sound server that hangs holds
// it up for as long as the server does.
void RunProbe(const std::shared_ptr<Probe>& probe) {
  std::optional<std::string> reason;
  GstElement* sink = gst_element_factory_make("autoaudiosink", "tandemia-output-probe");
  if (sink) {
    GstBus* bus = gst_bus_new();
    gst_element_set_bus(sink, bus);
    if (gst_element_set_state(sink, GST_STATE_READY) == GST_STATE_CHANGE_FAILURE || PlaysIntoNothing(sink)) {
      // autoaudiosink passes the first output's error on as a warning.
      std::string words;
      GstMessage* message = gst_bus_pop_filtered(bus, GST_MESSAGE_WARNING);
      if (message) {
        GError* error = nullptr;
        gst_message_parse_warning(message, &error, nullptr);
        if (error && error->message) words = Words(error->message);
        g_clear_error(&error);
        gst_message_unref(message);
      }
      reason = words;
    }
    gst_element_set_state(sink, GST_STATE_NULL);
    gst_element_set_bus(sink, nullptr);
    gst_object_unref(bus);
    gst_object_unref(sink);
  }
  std::lock_guard<std::mutex> lock(probe->mutex);
  probe->answered = true;
  probe->reason = std::move(reason);
  probe->done.notify_all();
}

}  // namespace

namespace {

// The attempt made last. While it waits on a server that hangs, the next
// caller waits on it too instead of leaving one more thread behind.
std::mutex lastProbeMutex;
std::shared_ptr<Probe> lastProbe;

std::shared_ptr<Probe> CurrentProbe() {
  std::lock_guard<std::mutex> guard(lastProbeMutex);
  if (lastProbe) {
    std::lock_guard<std::mutex> lock(lastProbe->mutex);
    if (!lastProbe->answered) return lastProbe;
  }
  auto probe = std::make_shared<Probe>();
  try {
    // Not a BoundedCall: a probe that hangs is shared by the next caller, so it is never more than one
    // thread.
    std::thread([probe] { RunProbe(probe); }).detach();
  } catch (...) {  // no thread to be had: nothing is known
    return nullptr;
  }
  lastProbe = probe;
  return probe;
}

}  // namespace

std::optional<std::string> LostReason(std::chrono::steady_clock::time_point deadline) {
  // Less time than this says nothing about a server that does not answer.
  const bool enough = deadline - std::chrono::steady_clock::now() >= std::chrono::milliseconds(250);
  const std::shared_ptr<Probe> probe = CurrentProbe();
  if (!probe) return std::nullopt;
  std::unique_lock<std::mutex> lock(probe->mutex);
  if (!probe->done.wait_until(lock, deadline, [&probe] { return probe->answered; })) {
    if (!enough) return std::nullopt;
    return std::string("El servidor de sonido no responde");
  }
  return probe->reason;
}

}  // namespace sound_output
