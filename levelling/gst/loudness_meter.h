// The measurement of a file's loudness: GStreamer decodes it (uridecodebin,
// audioconvert, appsink, 32-bit float samples) and libebur128 measures the
// integrated loudness and the true peak of what comes out. Its streaming
// threads run at the lowest priority, as the thread that calls it should.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "levelling/core/leveller.h"

// Measures `path`, adding one to `progress` for every block of samples.
// A file that gives no samples for 20 s is given up. Initialises GStreamer
// when that has not been done. May block in the file's reads (a share that
// stopped answering): the caller bounds it (Leveller does).
MeterOutcome MeasureLoudness(const std::string& path, std::atomic<std::uint64_t>& progress);
