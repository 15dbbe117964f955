// The system's sound output as the device sees it: whether a sink plays into
// nothing, what an output's error says, and whether the output can still be
// reached after a file failed to open.
#pragma once

#include <chrono>
#include <optional>
#include <string>

struct _GstElement;

namespace sound_output {

// Whether autoaudiosink `sink` chose its fake sink: no output could be opened.
bool PlaysIntoNothing(_GstElement* sink);

// GStreamer's words for a failure of the output, without the untranslated
// English that PulseAudio's sink puts before the server's own (translated)
// words: "Disconnected: Conexión finalizada" gives "Conexión finalizada".
// Anything else is kept whole.
std::string Words(const std::string& message);

// Asks a new autoaudiosink for an output, waiting at most until `deadline`
// (the attempt goes on in a thread of its own when it takes longer). Nothing
// when a real output was found; else why not, as Words gives it, or a text
// that says the output did not answer (only when it had 250 ms at least).
// While an attempt waits on a server that hangs, a later call waits on that
// attempt instead of making one more.
std::optional<std::string> LostReason(std::chrono::steady_clock::time_point deadline);

}  // namespace sound_output
