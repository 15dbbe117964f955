// The media device over GStreamer: one playbin, reused for every file, so that
// a start (Close, FileName, Open, Rewind, Length, Play) stays well under 100 ms
// on a local file. Every wait on it is bounded by the deadlines of
// media_device.h: a playbin that misses one (its file's read never returns)
// is given up and the next file gets a fresh one.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "playback/core/media_device.h"

struct _GstElement;
class Playbin;

// A failure of the system's sound output (its server went away or does not
// answer), not of the file: the next file would fail the same way.
class SoundOutputError : public MediaOutputError {
 public:
  using MediaOutputError::MediaOutputError;
};

class GstMediaDevice : public MediaDevice {
 public:
  // Where the sound goes. Auto is the program's: the system's sound output.
  // The fake sinks are for tests: FakeSync plays in real time into nothing,
  // FakeNoSync as fast as the files decode.
  enum class Sink { Auto, FakeSync, FakeNoSync };

  // Receives a warning for the shop owner (UTF-8); playback goes on.
  using WarningHandler = std::function<void(const std::string& text)>;

  // The one format every file reaches the sink in, whatever it decodes to,
  // so that a hand-over never sets the sink up anew (see MakeAudioFilter).
  struct OutputFormat {
    static constexpr const char* SampleFormat = "S16LE";
    static constexpr int Rate = 44100;
    static constexpr int Channels = 2;
  };

  // The warning given, once per outage, when the system's sound output cannot
  // be reached and the files would play into nothing.
  static constexpr const char* NoSoundServerText =
      "No se puede reproducir sonido: no se encuentra el servidor de sonido del sistema. "
      "Compruebe la salida de audio.";

  // The beginning of a SoundOutputError's text; GStreamer's or the sound
  // server's own words follow, after ": ".
  static constexpr const char* SoundOutputLostText = "Se ha perdido la salida de sonido del sistema";

  // Initialises GStreamer when that has not been done, and puts the mpg123
  // decoder before libav's for MP3 in this process. Throws MediaError when
  // playbin or the chosen sink is not installed.
  explicit GstMediaDevice(Sink sink = Sink::Auto);
  ~GstMediaDevice() override;
  GstMediaDevice(const GstMediaDevice&) = delete;
  GstMediaDevice& operator=(const GstMediaDevice&) = delete;

  // The handler is called from inside Open, in the caller's thread, once per
  // outage of the sound output: when a file that opened would play into
  // nothing and the file opened before it (if any) had a real output. Only
  // with Sink::Auto.
  void SetWarningHandler(WarningHandler handler);

  // The pipelines given up in this process whose thread is still held in a
  // call that never returned (a read of a file on a dead share).
  static int StuckPipelines();

  // The General MIDI sound font given to the MIDI synthesiser; empty when none
  // was found (MIDI files then open but play silently).
  const std::string& SoundFont() const { return soundFont_; }

  void SetTimeFormatMilliseconds() override;
  void Close() noexcept override;
  void SetFileName(const std::string& path) override;
  const std::string& FileName() const override;
  // Prerolls the file (PAUSED) and learns its length. Fails with the
  // GStreamer error text followed by the file's name, or with a text that
  // says it did not open in time; the device is then closed and ready for
  // the next file. A failure of the sound output (an error from the audio
  // sink, or, with Sink::Auto, an output found gone once the file failed)
  // throws SoundOutputError instead, with SoundOutputLostText and the
  // output's words, and without the file's name. A MIDI file returns once its song is read, when a sound
  // font was found: its synthesiser goes on loading the font meanwhile, and
  // a failure there shows as a file that does not play.
  void Open() override;
  void Rewind() override;
  std::int32_t Length() override;
  void Play() override;
  // Playing after Play until the end of the file or an error while playing,
  // then Stopped (also after Open and Stop); NotReady with no file open. The
  // end is known as soon as GStreamer posts it.
  MediaMode Mode() noexcept override;
  // Pauses where it is.
  void Stop() override;
  std::int32_t Position() override;
  // An accurate flushing seek, clamped to 0 below; returns once the new
  // position has prerolled.
  void SetPosition(std::int32_t milliseconds) override;
  void SetEndHandler(std::function<void()> handler) override;
  // The gain of a volume element in the playbin's audio filter chain, set
  // before the file prerolls.
  void SetGain(double factor) override;
  void SetOpenWait(std::chrono::milliseconds wait) override { openWait_ = wait; }
  // The queued file is set on the playbin as its stream is about to end, and
  // takes over when its own stream starts; its gain is set as that start
  // passes the volume element, ahead of its first sample, so the file before
  // ends at its own gain.
  bool QueueNext(const std::string& path, double gain) override;
  bool QueueAlso(const std::string& path, double gain) override;
  std::size_t KeepQueued(std::size_t count) override;
  bool TakeOver() override;
  bool LengthKnown() override;

  // Whether the last failure was the sound output's: the last Open's, or,
  // while a file is open (and for the file closed last), the error that
  // stopped it while playing. Ask before the next Open. Never fails.
  bool LastFailureWasOutput() const override;
  // With Sink::Auto: SoundOutputLostText and the output's words when a new
  // connection to the system's output finds none (or none that answers by
  // `deadline`); nothing when it finds one. The fake sinks always take sound.
  std::optional<std::string> OutputTrouble(std::chrono::steady_clock::time_point deadline) override;
  // With Sink::Auto: the file that opened last found no real output.
  bool PlaysIntoNothing() const override;
  // The error that stopped the file while it played: the output's words
  // (as sound_output::Words gives them) or GStreamer's text.
  std::string PlayFailure() const override;

 private:
  bool OutputMayBeLost() const;
  void NeedOpenFile() const;
  // The playbin, made afresh when the last one was given up.
  Playbin& Pipeline();
  // Gives the playbin up without waiting for it.
  void GiveUpPipeline() noexcept;
  // Whether the playbin can still be asked anything.
  bool Usable() const;
  void Seek(std::int64_t nanoseconds);
  void CheckSoundOutput();
  void OnElement(_GstElement* element);
  void OnEnd();
  bool OnAboutToFinish(_GstElement* playbin);
  bool PlayedOutBeforeFailedNext();
  void OnStreamStart();
  // Lets go of the synthesisers made for the files before file number
  // `before` (all of them by default).
  void ReleaseSynthesisers(std::uint64_t before = std::numeric_limits<std::uint64_t>::max()) noexcept;
  struct Synthesiser;
  static void Release(const std::vector<Synthesiser>& synthesisers) noexcept;

  Sink sink_;
  std::unique_ptr<Playbin> playbin_;
  // The playbin's volume element and the gain it takes at the next stream's
  // start, shared with its streaming threads.
  struct GainSwitch;
  std::shared_ptr<GainSwitch> gainSwitch_;
  double gain_ = 1.0;  // the next Open's
  std::chrono::milliseconds openWait_{MediaOpenWaitMilliseconds};
  std::string soundFont_;
  WarningHandler warningHandler_;
  std::mutex endMutex_;  // held while the end handler runs
  std::function<void()> endHandler_;
  // The MIDI synthesisers playbin made since the last Close, each with the
  // number of the file it was made for (0: the file opened; then one more for
  // each file set for the hand-over), and the thread that lets go of those
  // of the files before.
  struct Synthesiser {
    _GstElement* element;  // our own reference
    std::uint64_t file;
  };
  std::mutex synthesisersMutex_;
  std::vector<Synthesiser> synthesisers_;
  std::thread releaser_;
  bool silent_ = false;         // the last file that opened played into nothing
  bool outputFailure_ = false;  // the last Open, or the file closed last, failed in the output

  // The hand-over, shared with the streaming threads: the files queued, in
  // order, those set on the playbin whose streams have yet to start (a file
  // read to its end before it starts, as a MIDI file's few bytes or a 1 s
  // spot are, has the next one set behind it), and those that started since
  // TakeOver was last asked, oldest first.
  std::mutex queueMutex_;
  struct QueuedFile {
    std::string path;
    double gain = 1.0;
  };
  std::deque<QueuedFile> queued_;
  std::deque<std::string> switchingPaths_;
  struct TookOver {
    std::string path;
    std::uint64_t file;  // its number, as fileStarted_ counts them
  };
  std::deque<TookOver> tookOver_;
  // The number of the last file set on the playbin (read by the streaming
  // thread that makes its elements), and of the last whose stream started.
  std::atomic<std::uint64_t> filesSet_{0};
  std::uint64_t fileStarted_ = 0;

  // The length of the file that took over, looked for on a thread of its own.
  struct LengthLook;
  std::unique_ptr<LengthLook> lengthLook_;

  std::string fileName_;
  bool open_ = false;
  bool playing_ = false;  // Play was the last of Play, Stop, Open, Close
  bool atStart_ = false;  // opened, and neither played nor moved since
  std::int32_t length_ = 0;
  std::int32_t lastPosition_ = 0;
  // Once the file set to follow has failed: the position last seen, and
  // since when it has stayed there. It has played out when that lasts
  // PlayedOutQuietMilliseconds.
  static constexpr int PlayedOutQuietMilliseconds = 300;
  std::int32_t drainedAt_ = -1;
  std::chrono::steady_clock::time_point drainedSince_{};
};
