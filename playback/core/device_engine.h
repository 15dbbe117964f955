// The media engine over a media device: the device's calls, each bounded by
// its own deadlines, are made on a worker thread of the engine's, so the
// caller never waits for them; the tag read is bounded too. While an item
// plays the worker watches that its position moves: one that has not moved
// for StallAfter has stalled (its share stopped answering mid-track, so no
// end and no error will ever come), and it is given up.
//
// An item whose position stops may also be held up by the sound output (a
// server that hangs): its file's first bytes are looked at, bounded, and only
// a look that does not come back blames the file. While an item plays into
// no output, it plays no hand-over, and the output is asked now and then
// whether it takes sound again: once it does, the item ends, so that the
// next one starts on the output as it is now.
//
// A file whose tag read, open or play hung marks its file system as not
// answering: its files are then passed over at once, without a thread of
// their own, until one of them answers again; one is tried once per retry
// interval, and only while fewer than MaxStuck threads are left in calls
// that never returned (the engine's, the device's and whatever else
// stuckInDevices counts). A network or FUSE file system none of whose files
// has answered yet is tried only while fewer than MaxStuck are left too:
// otherwise its files are passed over as a hung one's, until the count drops.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "playback/core/media_device.h"
#include "playback/core/media_engine.h"

class DeviceEngine : public MediaEngine {
 public:
  using DeviceFactory = std::function<std::unique_ptr<MediaDevice>()>;

  struct Options {
    std::chrono::milliseconds tagDeadline{5000};
    // The deadline of every wait (the tag read, the open, the look after an
    // open that timed out) at the first look at a network or FUSE file
    // system while another one does not answer: a dead server takes all its
    // shares with it, and each would otherwise cost a whole deadline of
    // silence. A share that is only slow gets the whole deadlines at its
    // retry.
    std::chrono::milliseconds firstLookDeadline{500};
    // The open's deadline (the device's preroll included).
    std::chrono::milliseconds openDeadline{MediaOpenWaitMilliseconds};
    std::chrono::milliseconds stallAfter{5000};
    std::chrono::milliseconds retryShareEvery{std::chrono::seconds(60)};
    // How often the position is looked at while an item plays.
    std::chrono::milliseconds pollEvery{200};
    int maxStuck = 4;
    // How long a look at a stalled item's file (or at one whose open did
    // not come back) may take before the file is taken for one that hangs.
    std::chrono::milliseconds fileLookDeadline{2000};
    // While an item plays into no output, how often the output is asked
    // whether it takes sound again.
    std::chrono::milliseconds outputAskEvery{1000};
    std::function<TagBytes(const std::string& path)> readTag = ReadTagTrailer;
    // The threads and pipelines the devices themselves have left in calls
    // that never returned; none when empty.
    std::function<int()> stuckInDevices;
    // The mount points; the process's mount table when empty.
    std::function<std::vector<std::string>()> mountPoints;
    // Whether a file can be played (its type known and a decoder for it),
    // asked of a queued file before it is handed over, on the thread of the
    // look at it, with a deadline half the tag deadline after the look began;
    // not asked when empty. A file it refuses is not queued: its own start
    // says what is wrong with it.
    std::function<bool(const std::string& path, std::chrono::steady_clock::time_point deadline)> decodable;
    // The mount points of network and FUSE file systems; the process's
    // mount table's when empty.
    std::function<std::vector<std::string>()> remoteMountPoints;
  };

  // The text of a file that stopped answering while it played, and of a
  // file passed over because its folder does not answer.
  static std::string StalledText(const std::string& displayPath);
  static std::string ShareText(const std::string& displayFolder);
  // The end of an item that played into no output, cut short once the
  // output takes sound again.
  static constexpr const char* OutputBackText = "Ha vuelto la salida de sonido del sistema";
  // An item whose output stopped taking its sound while its file answers,
  // when the output has no words of its own for it.
  static constexpr const char* OutputStalledText = "La salida de sonido del sistema ha dejado de responder";

  // The device is made by `factory` on the worker, at Prepare or at the first
  // start. A factory that throws is tried once: every start then fails with
  // its text, and the unavailable handler is told.
  explicit DeviceEngine(DeviceFactory factory);
  DeviceEngine(DeviceFactory factory, Options options);
  // Returns within half a second: a worker held up by a file is left behind.
  ~DeviceEngine() override;
  DeviceEngine(const DeviceEngine&) = delete;
  DeviceEngine& operator=(const DeviceEngine&) = delete;

  // Called once, on the worker, when the device could not be made.
  void SetUnavailableHandler(std::function<void(const std::string& text)> handler);
  // Makes the device now, on the worker; returns at once.
  void Prepare();

  void SetEventHandler(EventHandler handler) override;
  void Start(const EngineStart& start) override;
  void Stop() override;
  // The queued item's tag is read (bounded) and its file looked at before the
  // device is given it; one on a share that does not answer, or one that does
  // not decode, is not queued.
  void Queue(const EngineStart& next) override;
  // Both items are looked at, one after the other, within the one look's
  // deadline; `after` is queued only behind a `next` that is. An item the
  // device already holds (the `after` of the last QueueTwo, now `next`) stays
  // queued as it is; one that has already started is not queued again.
  void QueueTwo(const EngineStart& next, const EngineStart& after) override;
  std::int32_t Position() const override;

  // Threads left in calls that missed their deadline (tag reads).
  int StuckThreads() const;

  // What the engine shares with its worker thread, which may outlive it.
  struct Shared;

 private:
  std::shared_ptr<Shared> shared_;
};
