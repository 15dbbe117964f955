// One playbin and the thread that changes its state.
//
// A change of state of a pipeline whose streaming thread sits in a read()
// that never returns (a file on a dead network share, a failing USB stick)
// waits for that read, forever. Every call that may wait on the streams is
// therefore run by a thread of the playbin's own, and its caller waits for it
// only until a deadline. A playbin that missed one is stuck: it is let go of
// (LetGo), and its thread brings it down and frees it whenever the read
// returns, while the device goes on with a fresh one.
//
// The bus is read by a handler in the thread that posts, so the end of the
// stream and an error are known the moment they happen. A clock lost while
// playing (an audio sink that provided it went away) is replaced as
// GStreamer's own player does, by PAUSED and PLAYING again, in the playbin's
// thread; a warning is written to stderr.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

struct _GstElement;
struct _GstBus;
struct _GstMessage;

class Playbin {
 public:
  using Clock = std::chrono::steady_clock;

  // Called from GStreamer's threads, never after LetGo has returned; they
  // must not wait on anything.
  struct Hooks {
    // The stream ended, or failed, while SetPlaying(true) was in force; at
    // most once until the next Reset or seek.
    std::function<void()> onEnd;
    // playbin made an element (its element-setup signal).
    std::function<void(_GstElement*)> onElement;
    // The stream is about to end (about-to-finish): the next file may be set
    // now, on the element given, to follow without a gap; returns whether
    // one was.
    std::function<bool(_GstElement*)> onAboutToFinish;
    // A stream has started (STREAM_START), the first of a file or one that
    // took over without a gap.
    std::function<void()> onStreamStart;
  };

  // Makes a playbin that plays into `audioSink` through `audioFilter` (both
  // floating references, which it takes; no filter when null) and starts its
  // thread. Throws MediaError when GStreamer has no playbin.
  static std::unique_ptr<Playbin> Make(_GstElement* audioSink, _GstElement* audioFilter, Hooks hooks);

  // Lets go of a playbin: its hooks are not called any more once this
  // returns; its thread runs what was queued, sets it to NULL and frees it.
  // Waits for that until `deadline` at most, and leaves it to its thread after.
  static void LetGo(std::unique_ptr<Playbin> playbin, Clock::time_point deadline) noexcept;

  // Only for a playbin that was never let go of, which waits for its thread
  // without a bound: use LetGo.
  ~Playbin();
  Playbin(const Playbin&) = delete;
  Playbin& operator=(const Playbin&) = delete;

  _GstElement* Element() const { return playbin_; }
  _GstElement* AudioSink() const { return audioSink_; }
  _GstElement* AudioFilter() const { return audioFilter_; }

  // The playbin's thread runs `job` after those queued before it; the caller
  // waits until it has run, or until `deadline`. False when it has not: the
  // playbin is stuck from then on, and the job runs whenever the thread gets
  // to it, so it must own what it uses.
  bool Run(std::function<void()> job, Clock::time_point deadline);
  bool Stuck() const { return stuck_.load(); }
  // The playbins let go of whose thread has not yet come back from a call
  // (a read of a file that never returns), in the whole process.
  static int LeftStuck();

  // For jobs: the number of prerolls so far (ASYNC_DONE messages), and a wait
  // until there have been more than `since` or until an error, at most until
  // `deadline`.
  enum class Wait { Done, Failed, TimedOut };
  std::uint64_t Prerolls() const;
  Wait WaitForPreroll(std::uint64_t since, Clock::time_point deadline);

  // What the bus said since the last Reset: the end of the stream (cleared by
  // ClearEnded, after a seek), an error and its text (UTF-8, GError's message,
  // never the debug text), and whether the error came from the audio sink or
  // one of its children (the sound output, not the file).
  bool Ended() const;
  bool Failed() const;
  std::string ErrorText() const;
  bool OutputFailed() const;
  // Whether the file set at about-to-finish failed before its stream
  // started (an error not of the sound output): that error is kept apart,
  // not taken for the failure of the file that plays, and playbin then
  // posts no end for the file that plays.
  bool NextFailed() const;
  void ClearEnded();
  void Reset();
  // Whether the end of the stream or an error is passed on to onEnd.
  void SetPlaying(bool playing);

 private:
  Playbin() = default;

  friend struct PlaybinSignals;  // GStreamer's callbacks, in playbin.cpp

  void Loop();
  // Queues `job` for the thread without waiting for it; nothing once the
  // playbin is being let go of.
  void Post(std::function<void()> job);
  void OnMessage(_GstMessage* message);
  // A job: PAUSED and PLAYING again, so that the pipeline selects a new
  // clock, while the stream is meant to play and has neither ended nor
  // failed.
  void ReplaceLostClock();
  void OnElementSetup(_GstElement* element);
  void OnAboutToFinish();

  _GstElement* playbin_ = nullptr;
  _GstElement* audioSink_ = nullptr;    // our own reference
  _GstElement* audioFilter_ = nullptr;  // our own reference, or none
  _GstBus* bus_ = nullptr;

  std::mutex hooksMutex_;  // held while a hook runs, so LetGo waits for it
  Hooks hooks_;

  mutable std::mutex busMutex_;
  std::condition_variable busChanged_;
  std::uint64_t prerolls_ = 0;
  bool ended_ = false;
  bool failed_ = false;
  bool outputFailed_ = false;
  bool playing_ = false;
  bool endCalled_ = false;
  bool nextPending_ = false;  // a next file was set, its stream not yet started
  bool nextFailed_ = false;
  std::string errorText_;

  std::mutex jobsMutex_;
  std::condition_variable jobsChanged_;
  std::deque<std::function<void()>> jobs_;
  std::uint64_t queued_ = 0;
  std::uint64_t done_ = 0;
  bool quitting_ = false;
  bool finished_ = false;   // the thread has left its loop
  bool abandoned_ = false;  // the thread frees the playbin when it ends
  std::atomic<bool> stuck_{false};
  std::thread thread_;
};
