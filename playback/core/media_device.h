// The media device: plays one audio file at a time. The scheduler drives it and
// never waits for it beyond the deadlines below; the end of a file shows in
// Mode(), and the device also says so through its end handler.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>

// The modes a device reports; callers only test for Playing.
enum class MediaMode : int {
  NotReady = 0,
  Stopped = 1,
  Playing = 2,
  Recording = 3,
  Seeking = 4,
  Paused = 5,
  Open = 6,
};

// A failure of the device, with the device's own text.
class MediaError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A failure because the file did not answer in time (its read blocks, as on
// a network share that has stopped answering).
class MediaTimeoutError : public MediaError {
 public:
  using MediaError::MediaError;
};

// A failure of the sound output (its server went away), not of the file:
// the next file would fail the same way.
class MediaOutputError : public MediaError {
 public:
  using MediaError::MediaError;
};

// The text of the operations that need an open file when none is open.
inline constexpr const char* NoDeviceOpenText = "No MCI device open";

// The deadlines of a device. No call waits on the sound system longer than
// these, whatever the file does (a file whose read never returns, on a dead
// network share or a failing stick, included), so the window, Stop, the
// close and the end of the program are never held up for longer.
//
// Open: a file that is not ready to play (its first sound decoded and its
// length known) by then fails with a text that says so and names it. The
// engine's worker waits, not the window: a file on a share that is only slow
// (a read every 200 ms) is given time to open, while a track on a dead share
// is known sooner by its bounded tag read.
inline constexpr int MediaOpenWaitMilliseconds = 15000;
// Rewind and setting Position: a seek that has not come back by then is given
// up; the device then reports not playing.
inline constexpr int MediaSeekWaitMilliseconds = 5000;
// Play and Stop.
inline constexpr int MediaStopWaitMilliseconds = 1000;
// Close, also the one inside Open, and the device's destruction. A file that
// will not let go by then is left to itself and the device goes on without it.
inline constexpr int MediaCloseWaitMilliseconds = 1000;

class MediaDevice {
 public:
  virtual ~MediaDevice() = default;

  // Lengths and positions of every file opened later are in milliseconds.
  // Accepted with or without an open file; never fails.
  virtual void SetTimeFormatMilliseconds() = 0;
  // Closes the open file; does nothing when none is open; never fails.
  virtual void Close() noexcept = 0;
  // Only stored, for the next Open.
  virtual void SetFileName(const std::string& path) = 0;
  virtual const std::string& FileName() const = 0;
  // Closes an open file first, then opens FileName and returns when the file is
  // ready (its length known). Throws MediaError with the device's own text.
  virtual void Open() = 0;
  // Positions at the start; returns when done. Throws MediaError with
  // NoDeviceOpenText when no file is open.
  virtual void Rewind() = 0;
  // Length of the open file in milliseconds. Throws as Rewind.
  virtual std::int32_t Length() = 0;
  // Starts from the current position and returns at once. A file that will
  // not play is not reported. Throws as Rewind.
  virtual void Play() = 0;
  // The current mode; with no file open it does not report Playing. Never fails.
  virtual MediaMode Mode() noexcept = 0;
  // Stops where it is; returns when done. Throws as Rewind.
  virtual void Stop() = 0;
  // Current position in milliseconds; 0 with no file open.
  virtual std::int32_t Position() = 0;
  // Seeks there and returns when done; the next Play goes on from there. Throws
  // as Rewind.
  virtual void SetPosition(std::int32_t milliseconds) = 0;

  // The longest the next Opens may take, instead of MediaOpenWaitMilliseconds
  // (a file on a share not yet known to answer, tried while another share
  // does not). Only stored. A device without one ignores it.
  virtual void SetOpenWait(std::chrono::milliseconds wait) { (void)wait; }

  // The gain, as a factor of the amplitude (1: as it is), that the file the
  // next Open opens plays at. Only stored. A device without one ignores it.
  virtual void SetGain(double factor) { (void)factor; }

  // Without a gap: `path` plays when the open file reaches its end, on the
  // same output, without a Close, at `gain` (as SetGain's) from its first
  // sample on; empty takes it back. Returns at once; false when the device
  // cannot (the caller then opens the file as usual).
  virtual bool QueueNext(const std::string& path, double gain) {
    (void)path;
    (void)gain;
    return false;
  }
  // Queues `path` behind the files queued: it plays, as QueueNext's does,
  // when the one before it reaches its end. For a short file, whose end comes
  // before its own start is known. False when the device cannot.
  virtual bool QueueAlso(const std::string& path, double gain) {
    (void)path;
    (void)gain;
    return false;
  }
  // Keeps the first `count` files queued since the file that plays took over
  // (or opened), in order, and takes the others back; one already set to
  // follow without a gap cannot be taken back and stays. Returns how many
  // stay queued.
  virtual std::size_t KeepQueued(std::size_t count) {
    (void)count;
    return 0;
  }
  // Whether the open file's sound goes to no output (none could be reached
  // when it opened): it plays, and nobody hears it. Never fails.
  virtual bool PlaysIntoNothing() const { return false; }
  // Why the open file stopped before its end while it played; empty while it
  // plays or once it reached its end. Never fails.
  virtual std::string PlayFailure() const { return {}; }
  // Whether the last failure was the sound output's, not the file's. Never
  // fails.
  virtual bool LastFailureWasOutput() const { return false; }
  // Asks the system's sound output now whether it takes sound: nothing when
  // it does, else a text for the shop owner that says why not (the output's
  // own words, or that it does not answer). Waits at most until `deadline`,
  // and never makes a second attempt while one that did not answer still
  // waits on a server that hangs. A device that plays into no system output
  // (a fake sink) always takes sound. Never fails.
  virtual std::optional<std::string> OutputTrouble(std::chrono::steady_clock::time_point deadline) {
    (void)deadline;
    return std::nullopt;
  }

  // Whether the queued file has taken over since the last call (one call for
  // each file that took over, in order). When it has,
  // FileName and Position are the new file's, and it plays; its Length may
  // take reading the file (see LengthKnown). Returns within 100 ms.
  virtual bool TakeOver() { return false; }
  // Whether Length is known for the file that took over last: a length that
  // needs the file read is found where a read that never returns is left
  // behind, and Length is 0 until then. It is known, 0 if need be, once the
  // open's deadline has passed. Never fails.
  virtual bool LengthKnown() { return true; }

  // What is called when the file that plays reaches its end, or stops with
  // an error, while Play is in force: at most once for each Open or seek,
  // after Mode has stopped reporting Playing. It may be called from any
  // thread (GStreamer's own, for the device over it): it must return at once
  // and must not call the device; it hands the work to the caller's thread.
  // It is called too when a queued file has taken over. An empty handler:
  // nothing is called. Once this returns, the handler it replaced is no
  // longer called. Never fails.
  virtual void SetEndHandler(std::function<void()> handler) = 0;
};
