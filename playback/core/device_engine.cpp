#include "playback/core/device_engine.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "system/core/bounded_call.h"
#include "system/core/file_check.h"
#include "system/core/hung_shares.h"
#include "system/core/mount_table.h"
#include "text/core/windows1252.h"

namespace {

using Clock = std::chrono::steady_clock;

// A path for a message: UTF-8 as it is, anything else decoded as the lists
// decode it.
std::string ForMessage(const std::string& path) { return PathToUtf8(path); }

// Whether the file's first bytes can be read: the read that the stream it
// is queued for would make first, so that a file whose read blocks holds up
// this look and not the stream that plays. What the system keeps of the file
// in memory is let go of first, so that the bytes come from the file itself
// and a share that no longer answers is not taken for one that does.
bool FirstBytesArrive(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return false;
  ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
  char buffer[4096];
  const ssize_t got = ::read(fd, buffer, sizeof buffer);
  ::close(fd);
  return got >= 0;
}

// Asks the device's sound output whether it takes sound, waiting half a
// second at most (a server that hangs answers nothing).
std::optional<std::string> AskOutput(MediaDevice& device) {
  return device.OutputTrouble(Clock::now() + std::chrono::milliseconds(500));
}

// What a bounded look at a file found: written by the thread that looks;
// the tag is read by the worker only once that thread has answered, the
// path with its links followed as soon as it is there.
struct Looked {
  TagBytes tag{};

  void Resolve(const std::string& path) {
    if (char* real = ::realpath(path.c_str(), nullptr)) {
      resolvedPath_ = real;
      std::free(real);
    } else {
      resolvedPath_ = path;
    }
    resolved_.store(true, std::memory_order_release);
  }
  std::optional<std::string> Resolved() const {
    if (!resolved_.load(std::memory_order_acquire)) return std::nullopt;
    return resolvedPath_;
  }

 private:
  std::string resolvedPath_;
  std::atomic<bool> resolved_{false};
};

}  // namespace

std::string DeviceEngine::StalledText(const std::string& displayPath) {
  return "El archivo ha dejado de responder: " + displayPath;
}

std::string DeviceEngine::ShareText(const std::string& displayFolder) {
  return "La carpeta \"" + displayFolder +
         "\" no responde: sus archivos se pasan por alto y se volverá a intentar cada minuto";
}

struct DeviceEngine::Shared {
  DeviceFactory factory;
  Options options;

  std::mutex mutex;
  std::condition_variable wake;
  // The last command: a start (with its request) or a stop, numbered.
  std::uint64_t commands = 0;
  std::optional<EngineStart> wanted;
  // The items to queue for the hand-over, in order, when they changed since
  // the worker looked.
  std::vector<EngineStart> toQueue;
  bool queueChanged = false;
  bool prepare = false;
  bool ending = false;
  bool finished = false;     // the worker has left its loop
  bool deviceEnded = false;  // the device's end handler has run since the last look

  std::mutex handlerMutex;  // held while a handler runs
  EventHandler onEvent;
  std::function<void(const std::string&)> onUnavailable;

  std::atomic<std::int32_t> position{0};
  std::shared_ptr<LeftBehind> stuck = std::make_shared<LeftBehind>();

  void Post(EngineEvent event) {
    std::lock_guard lock(handlerMutex);
    if (onEvent) onEvent(std::move(event));
  }

  int Stuck() const {
    int count = stuck->Count();
    if (options.stuckInDevices) count += options.stuckInDevices();
    return count;
  }

  static void Run(const std::shared_ptr<Shared>& self);
};

namespace {

// The worker's own state: what it owns and plays.
class Worker {
 public:
  explicit Worker(std::shared_ptr<DeviceEngine::Shared> self) : self_(self), shared_(*self) {}

  ~Worker() {
    if (device_) device_->SetEndHandler(nullptr);
  }

  MediaDevice* Device();
  void Start(const EngineStart& start, std::uint64_t command);
  void Stop();
  void Poll();
  void Queue(std::vector<EngineStart> wanted);
  bool Playing() const { return playing_; }
  void Release() {
    Stop();
    if (device_) device_->SetEndHandler(nullptr);
    device_.reset();
  }

 private:
  bool Superseded(std::uint64_t command) {
    std::lock_guard lock(shared_.mutex);
    return shared_.commands != command || shared_.ending;
  }
  void Fail(const EngineStart& start, const std::string& text, const TagBytes& tag,
            const std::string& cause = {}) {
    EngineEvent event;
    event.kind = EngineEvent::Kind::Failed;
    event.item = start.item;
    event.text = text;
    event.tag = tag;
    event.cause = cause;
    shared_.Post(std::move(event));
  }
  void FailShare(const EngineStart& start, const std::string& fileSystem, const TagBytes& tag) {
    Fail(start, DeviceEngine::ShareText(ForMessage(fileSystem)), tag, "share " + fileSystem);
  }
  // Whether a file of `fileSystem` may be tried now, within the cap of
  // threads left in reads.
  bool MayTry(const std::string& fileSystem, Clock::time_point now) {
    return hung_.MayTry(fileSystem, now, shared_.Stuck() < shared_.options.maxStuck, MayHang(fileSystem));
  }
  // A network or FUSE file system, whose reads may never return.
  bool MayHang(const std::string& fileSystem) const {
    const auto remote = shared_.options.remoteMountPoints ? shared_.options.remoteMountPoints()
                                                          : RemoteMountPoints(ReadMountTable());
    return std::find(remote.begin(), remote.end(), fileSystem) != remote.end();
  }
  // The first look at a share not yet known to answer, while another one
  // does not: every wait on it is the short one. A local disc (a stick
  // that wakes up slowly, a busy machine) always gets the whole deadline.
  bool FirstLookAmongHung(const std::string& fileSystem) const {
    return hung_.FirstLookAmongHung(fileSystem) && MayHang(fileSystem);
  }
  std::chrono::milliseconds LookDeadline(const std::string& fileSystem) const {
    return FirstLookAmongHung(fileSystem) ? shared_.options.firstLookDeadline : shared_.options.tagDeadline;
  }
  std::string FileSystem(const std::string& path) const {
    const auto points =
        shared_.options.mountPoints ? shared_.options.mountPoints() : MountPoints(ReadMountTable());
    const std::string point = MountPointOf(path, points);
    return point.empty() ? std::string("/") : point;
  }

  // A look at the files to queue, one after the other, made on a thread of
  // its own so that the worker goes on playing meanwhile; the thread wakes
  // the worker when done.
  struct QueueLook {
    static constexpr std::size_t MaxFiles = 2;
    struct File {
      bool playable = false;  // it can be read and, when that is asked, decoded
      TagBytes tag{};
      Looked where;
    };
    std::atomic<std::size_t> looked{0};  // the files looked at so far
    File files[MaxFiles];
  };
  void FinishQueueLook();
  // Whether the file's first bytes are read within the file look's
  // deadline; the thread of a look that does not come back is left to it.
  bool FileAnswers(const std::string& path, std::chrono::milliseconds deadline);
  // The item that plays ends for its output: `kind` Ended or Stalled, with
  // `text`; no file system is marked.
  void EndForOutput(EngineEvent::Kind kind, std::string text);
  // The Started of the item that took over, when not told yet.
  void PostPendingStart();

  std::shared_ptr<DeviceEngine::Shared> self_;
  DeviceEngine::Shared& shared_;
  std::vector<EngineStart> looking_;  // the items the look is for
  std::shared_ptr<QueueLook> look_;
  // The look's thread: let go of by a stop, a jump or an end, it still counts
  // as stuck past its deadline until it comes back.
  BoundedCall lookCall_;
  Clock::time_point lookDue_{};
  std::unique_ptr<MediaDevice> device_;
  bool tried_ = false;
  std::string unavailable_;
  HungShares hung_{shared_.options.retryShareEvery};

  bool playing_ = false;
  // What the device has been given to take over, in order, with the tags.
  struct Queued {
    EngineStart start;
    TagBytes tag{};
  };
  std::deque<Queued> queued_;
  // The items started since the last Start (that one too), the latest last:
  // a Queue that comes after one of them took over does not queue it again.
  std::deque<PlayItemId> started_;
  void NoteStarted(PlayItemId item) {
    started_.push_back(item);
    if (started_.size() > 4) started_.pop_front();
  }
  bool HasStarted(PlayItemId item) const {
    return std::find(started_.begin(), started_.end(), item) != started_.end();
  }
  std::optional<EngineEvent> pendingStart_;
  PlayItemId item_ = 0;
  std::string path_;
  std::string fileSystem_;
  std::int32_t lastPosition_ = 0;
  std::int32_t lastLength_ = 0;  // the length of the item that plays
  Clock::time_point lastMove_{};
  bool silent_ = false;  // the item that plays goes to no output
  Clock::time_point lastOutputAsk_{};
};

MediaDevice* Worker::Device() {
  if (device_ || tried_) return device_.get();
  tried_ = true;
  try {
    device_ = shared_.factory();
    if (!device_) unavailable_ = "No se ha podido preparar el dispositivo de sonido";
  } catch (const std::exception& e) {
    unavailable_ = e.what();
  }
  if (!device_) {
    std::lock_guard lock(shared_.handlerMutex);
    if (shared_.onUnavailable) shared_.onUnavailable(unavailable_);
    return nullptr;
  }
  device_->SetTimeFormatMilliseconds();
  DeviceEngine::Shared* shared = &shared_;
  device_->SetEndHandler([shared] {
    std::lock_guard lock(shared->mutex);
    shared->deviceEnded = true;
    shared->wake.notify_all();
  });
  return device_.get();
}

void Worker::Stop() {
  playing_ = false;
  queued_.clear();
  started_.clear();
  pendingStart_.reset();
  looking_.clear();
  look_.reset();
  lookCall_ = BoundedCall();
  item_ = 0;
  shared_.position = 0;
  if (!device_) return;
  try {
    device_->Stop();
  } catch (const std::exception&) {
  }
  device_->Close();
}

void Worker::Start(const EngineStart& start, std::uint64_t command) {
  Stop();
  TagBytes tag = ReadTagTrailer("");
  MediaDevice* device = Device();
  if (!device) {
    Fail(start, unavailable_, tag);
    return;
  }
  std::string fileSystem = FileSystem(start.path);
  const auto now = Clock::now();
  if (!MayTry(fileSystem, now)) {
    FailShare(start, fileSystem, tag);
    return;
  }
  // Where the file really is (a link may lead onto another disc or share),
  // then its tag: both read on a thread that may be left to a read that never
  // returns. A link into a share that does not answer is passed over as the
  // share's own files are.
  auto looked = std::make_shared<Looked>();
  looked->tag = tag;
  const bool resolved = BoundedCall::Run(
      shared_.stuck, [looked, path = start.path] { looked->Resolve(path); }, now + LookDeadline(fileSystem));
  if (const std::optional<std::string> real = looked->Resolved()) {
    const std::string realSystem = FileSystem(*real);
    if (realSystem != fileSystem && !MayTry(realSystem, Clock::now())) {
      FailShare(start, realSystem, tag);
      return;
    }
    fileSystem = realSystem;
  }
  // Decided before the tag answers, which makes the share known to answer:
  // a share whose files hang only past their tag holds the open up instead.
  const bool shortWaits = FirstLookAmongHung(fileSystem);
  bool answered = resolved;
  if (answered && start.readTag) {
    auto reader = shared_.options.readTag;
    answered = BoundedCall::Run(
        shared_.stuck, [looked, reader, path = start.path] { looked->tag = reader(path); },
        Clock::now() + LookDeadline(fileSystem));
  }
  if (!answered) {
    hung_.MarkHung(fileSystem, Clock::now());
    FailShare(start, fileSystem, tag);
    return;
  }
  hung_.MarkAnswered(fileSystem);
  tag = looked->tag;
  if (Superseded(command)) return;
  std::int32_t length = 0;
  try {
    device->SetFileName(start.path);
    device->SetGain(start.gain);
    device->SetOpenWait(shortWaits ? shared_.options.firstLookDeadline : shared_.options.openDeadline);
    device->Open();
    hung_.MarkAnswered(fileSystem);
    if (start.seek)
      device->SetPosition(start.fromMilliseconds);
    else
      device->Rewind();
    length = device->Length();
    if (Superseded(command)) {
      device->Close();
      return;
    }
    {
      std::lock_guard lock(shared_.mutex);
      shared_.deviceEnded = false;
    }
    device->Play();
  } catch (const MediaTimeoutError& e) {
    device->Close();
    // A sound server that hangs holds the open up as a file that hangs
    // does: the file is blamed only when it does not answer either.
    if (FileAnswers(start.path,
                    shortWaits ? shared_.options.firstLookDeadline : shared_.options.fileLookDeadline)) {
      const std::optional<std::string> trouble = AskOutput(*device);
      Fail(start, trouble ? *trouble : e.what(), tag, "output");
      return;
    }
    hung_.MarkHung(fileSystem, Clock::now());
    FailShare(start, fileSystem, tag);
    return;
  } catch (const MediaOutputError& e) {
    device->Close();
    Fail(start, e.what(), tag, "output");
    return;
  } catch (const std::exception& e) {
    device->Close();
    Fail(start, e.what(), tag);
    return;
  }
  playing_ = true;
  item_ = start.item;
  NoteStarted(start.item);
  path_ = start.path;
  fileSystem_ = fileSystem;
  lastPosition_ = start.seek ? start.fromMilliseconds : 0;
  shared_.position = lastPosition_;
  lastMove_ = Clock::now();
  EngineEvent event;
  event.kind = EngineEvent::Kind::Started;
  event.item = start.item;
  event.length = length;
  event.tag = tag;
  event.silent = device->PlaysIntoNothing();
  silent_ = event.silent;
  lastOutputAsk_ = lastMove_;
  lastLength_ = length;
  shared_.Post(std::move(event));
}

bool Worker::FileAnswers(const std::string& path, std::chrono::milliseconds deadline) {
  // No look is spent beyond the cap (the file's own read may be what is
  // stuck): the output is asked instead, and one that takes sound leaves
  // the file to blame.
  if (shared_.Stuck() >= shared_.options.maxStuck) return device_ && AskOutput(*device_).has_value();
  auto read = std::make_shared<std::atomic<bool>>(false);
  const bool answered = BoundedCall::Run(
      shared_.stuck, [path, read] { read->store(FileReadable(path) && FirstBytesArrive(path)); },
      Clock::now() + deadline);
  return answered && read->load();
}

void Worker::PostPendingStart() {
  if (!pendingStart_) return;
  EngineEvent started = std::move(*pendingStart_);
  pendingStart_.reset();
  started.length = device_->Length();
  started.silent = device_->PlaysIntoNothing();
  silent_ = started.silent;
  lastLength_ = started.length;
  shared_.Post(std::move(started));
}

void Worker::EndForOutput(EngineEvent::Kind kind, std::string text) {
  PostPendingStart();
  EngineEvent event;
  event.kind = kind;
  event.item = item_;
  event.position = lastPosition_;
  event.text = std::move(text);
  event.cause = "output";
  playing_ = false;
  queued_.clear();
  item_ = 0;
  shared_.position = 0;
  shared_.Post(std::move(event));
  device_->Close();
}

void Worker::Queue(std::vector<EngineStart> wanted) {
  if (!device_ || !playing_) return;
  looking_.clear();
  look_.reset();
  lookCall_ = BoundedCall();
  // One that has started already (it took over before this came) is not
  // queued again.
  while (!wanted.empty() && HasStarted(wanted.front().item)) wanted.erase(wanted.begin());
  // Those the device holds already, in order, stay as they are.
  std::size_t held = 0;
  while (held < wanted.size() && held < queued_.size() && queued_[held].start.item == wanted[held].item)
    ++held;
  if (held == 0) device_->QueueNext("", 1.0);
  const std::size_t kept = device_->KeepQueued(held);
  while (queued_.size() > kept) queued_.pop_back();
  // A file set to follow without a gap cannot be taken back: the items
  // wanted would not follow the one that plays, and nothing is queued.
  if (kept > held) return;
  wanted.erase(wanted.begin(), wanted.begin() + static_cast<std::ptrdiff_t>(queued_.size()));
  if (wanted.size() > QueueLook::MaxFiles) wanted.resize(QueueLook::MaxFiles);
  // The next item would follow on the same output, which is none: it starts
  // anew, and so reaches an output that has come back meanwhile.
  if (wanted.empty() || silent_) return;
  // A share that does not answer, or one that may not be tried now, is left
  // to the ordinary start, which says so; nothing is queued behind it.
  for (std::size_t i = 0; i < wanted.size(); ++i) {
    const std::string system = FileSystem(wanted[i].path);
    if (hung_.IsHung(system) || !MayTry(system, Clock::now())) {
      wanted.resize(i);
      break;
    }
  }
  if (wanted.empty()) return;
  // Looked at before the streaming thread is given them (a named pipe or a
  // file whose read blocks would hold the stream that plays), on a thread
  // that may be left to a read that never returns. A file that exists but
  // does not decode is not handed over either: its error would come while
  // the item before still plays, and stop it. The files are looked at in
  // order, within the one deadline; one that fails ends the look.
  auto look = std::make_shared<QueueLook>();
  auto reader = shared_.options.readTag;
  auto decodable = shared_.options.decodable;
  const auto decodeBy = Clock::now() + shared_.options.tagDeadline / 2;
  std::shared_ptr<DeviceEngine::Shared> shared = self_;
  const Clock::time_point due = Clock::now() + shared_.options.tagDeadline;
  BoundedCall call(
      shared_.stuck, due,
      [look, reader, decodable, decodeBy, wanted] {
        for (std::size_t i = 0; i < wanted.size(); ++i) {
          QueueLook::File& file = look->files[i];
          const std::string& path = wanted[i].path;
          file.where.Resolve(path);
          file.playable =
              FileReadable(path) && FirstBytesArrive(path) && (!decodable || decodable(path, decodeBy));
          if (file.playable && wanted[i].readTag) file.tag = reader(path);
          look->looked.store(i + 1, std::memory_order_release);
          if (!file.playable) break;
        }
      },
      [shared] {
        std::lock_guard lock(shared->mutex);
        shared->deviceEnded = true;
        shared->wake.notify_all();
      });
  if (!call.Started()) return;  // no thread to be had: nothing is queued
  looking_ = std::move(wanted);
  look_ = std::move(look);
  lookCall_ = std::move(call);
  lookDue_ = due;
}

void Worker::FinishQueueLook() {
  if (!look_) return;
  if (!lookCall_.Returned()) {
    if (Clock::now() < lookDue_) return;
    // Its read never returned: the share is not answering. The thread counts
    // as stuck until it comes back.
    const std::size_t at = std::min(look_->looked.load(std::memory_order_acquire), looking_.size() - 1);
    const std::optional<std::string> resolved = look_->files[at].where.Resolved();
    hung_.MarkHung(FileSystem(resolved ? *resolved : looking_[at].path), Clock::now());
    look_.reset();
    lookCall_ = BoundedCall();
    looking_.clear();
    return;
  }
  lookCall_ = BoundedCall();
  const std::shared_ptr<QueueLook> look = std::move(look_);
  const std::vector<EngineStart> wanted = std::move(looking_);
  looking_.clear();
  for (std::size_t i = 0; i < wanted.size(); ++i) {
    const QueueLook::File& file = look->files[i];
    const std::optional<std::string> resolved = file.where.Resolved();
    if (!file.playable || hung_.IsHung(FileSystem(resolved ? *resolved : wanted[i].path))) return;
    // Behind what the device holds; the first of all replaces what it had.
    const bool queued = queued_.empty() ? device_->QueueNext(wanted[i].path, wanted[i].gain)
                                        : device_->QueueAlso(wanted[i].path, wanted[i].gain);
    if (!queued) return;
    queued_.push_back(Queued{wanted[i], file.tag});
  }
}

void Worker::Poll() {
  if (!playing_ || !device_) return;
  FinishQueueLook();
  EngineEvent event;
  event.item = item_;
  if (!queued_.empty() && device_->TakeOver()) {
    // The item that took over last ended before its length was found: its
    // Started goes first, its length unknown (the device now tells the
    // next file's).
    if (pendingStart_) {
      shared_.Post(std::move(*pendingStart_));
      pendingStart_.reset();
    }
    // The queued file plays on the same output: the item before ended there.
    event.kind = EngineEvent::Kind::Ended;
    event.handedOver = true;
    event.position = lastLength_;
    shared_.Post(std::move(event));
    const EngineStart next = queued_.front().start;
    const TagBytes tag = queued_.front().tag;
    queued_.pop_front();
    item_ = next.item;
    NoteStarted(next.item);
    path_ = next.path;
    fileSystem_ = FileSystem(next.path);
    lastPosition_ = 0;
    shared_.position = 0;
    lastMove_ = Clock::now();
    // Its Started is told once its length is known (the marker and the end
    // line need it), which may take reading the file: the worker serves
    // Stop and Start meanwhile.
    pendingStart_ = EngineEvent{};
    pendingStart_->kind = EngineEvent::Kind::Started;
    pendingStart_->item = next.item;
    pendingStart_->tag = tag;
    lastLength_ = 0;
    if (device_->LengthKnown()) PostPendingStart();
    return;
  }
  if (pendingStart_ && device_->LengthKnown()) PostPendingStart();
  if (device_->Mode() != MediaMode::Playing) {
    PostPendingStart();
    playing_ = false;
    queued_.clear();
    event.kind = EngineEvent::Kind::Ended;
    event.text = device_->PlayFailure();
    // Played to its end: its length, or where it got to when that is unknown.
    event.position = event.text.empty() && lastLength_ > 0 ? lastLength_ : lastPosition_;
    if (!event.text.empty() && device_->LastFailureWasOutput()) event.cause = "output";
    shared_.Post(std::move(event));
    return;
  }
  const std::int32_t position = device_->Position();
  const auto now = Clock::now();
  if (silent_ && now - lastOutputAsk_ >= shared_.options.outputAskEvery) {
    lastOutputAsk_ = now;
    if (!AskOutput(*device_)) {
      lastPosition_ = position;
      EndForOutput(EngineEvent::Kind::Ended, DeviceEngine::OutputBackText);
      return;
    }
  }
  if (position != lastPosition_) {
    lastPosition_ = position;
    lastMove_ = now;
    shared_.position = position;
    return;
  }
  if (now - lastMove_ < shared_.options.stallAfter) return;
  // A sound server that hangs stops the position as a file that hangs does.
  // While the output is lost, and whenever the file still answers, the
  // output is to blame and no file system is marked.
  if (silent_ || FileAnswers(path_, shared_.options.fileLookDeadline)) {
    const std::optional<std::string> trouble = AskOutput(*device_);
    EndForOutput(EngineEvent::Kind::Stalled, trouble ? *trouble : DeviceEngine::OutputStalledText);
    return;
  }
  PostPendingStart();
  // Its streaming thread waits on the file for good: no end and no error
  // will come. That is told at once; then the device lets go of the file,
  // which takes its deadlines, as it gives up a pipeline that will not close.
  hung_.MarkHung(fileSystem_, now);
  playing_ = false;
  event.kind = EngineEvent::Kind::Stalled;
  event.position = lastPosition_;
  event.text = DeviceEngine::StalledText(ForMessage(path_));
  // The share's other files will fail for the same cause: one report.
  event.cause = "share " + fileSystem_;
  shared_.Post(std::move(event));
  // A pause would wait on the stuck stream for its whole deadline: the file
  // is closed straight away.
  queued_.clear();
  item_ = 0;
  shared_.position = 0;
  device_->Close();
}

}  // namespace

void DeviceEngine::Shared::Run(const std::shared_ptr<Shared>& self) {
  Worker worker(self);
  std::uint64_t seen = 0;
  std::unique_lock lock(self->mutex);
  for (;;) {
    const auto woken = [&] {
      return self->ending || self->commands != seen || self->prepare || self->deviceEnded ||
             self->queueChanged;
    };
    if (worker.Playing())
      self->wake.wait_for(lock, self->options.pollEvery, woken);
    else
      self->wake.wait(lock, woken);
    if (self->ending) break;
    self->deviceEnded = false;
    if (self->commands != seen) {
      seen = self->commands;
      self->queueChanged = false;
      self->toQueue.clear();
      std::optional<EngineStart> wanted = self->wanted;
      lock.unlock();
      if (wanted)
        worker.Start(*wanted, seen);
      else
        worker.Stop();
      lock.lock();
      continue;
    }
    const bool prepare = self->prepare;
    self->prepare = false;
    const bool queue = self->queueChanged;
    self->queueChanged = false;
    const std::vector<EngineStart> next = self->toQueue;
    lock.unlock();
    if (prepare) worker.Device();
    if (queue) worker.Queue(next);
    worker.Poll();
    lock.lock();
  }
  lock.unlock();
  worker.Release();
  lock.lock();
  self->finished = true;
  self->wake.notify_all();
}

DeviceEngine::DeviceEngine(DeviceFactory factory) : DeviceEngine(std::move(factory), Options{}) {}

DeviceEngine::DeviceEngine(DeviceFactory factory, Options options) : shared_(std::make_shared<Shared>()) {
  shared_->factory = std::move(factory);
  shared_->options = std::move(options);
  std::shared_ptr<Shared> shared = shared_;
  // Not a BoundedCall: the worker itself, which lives as long as the engine; its reads are bounded inside.
  std::thread([shared] { Shared::Run(shared); }).detach();
}

DeviceEngine::~DeviceEngine() {
  {
    std::lock_guard lock(shared_->handlerMutex);
    shared_->onEvent = nullptr;
    shared_->onUnavailable = nullptr;
  }
  std::unique_lock lock(shared_->mutex);
  shared_->ending = true;
  shared_->wake.notify_all();
  // The worker closes its device, whose own waits are bounded; one held up
  // by a file is left to finish by itself.
  shared_->wake.wait_for(lock, std::chrono::milliseconds(500), [this] { return shared_->finished; });
}

void DeviceEngine::SetUnavailableHandler(std::function<void(const std::string& text)> handler) {
  std::lock_guard lock(shared_->handlerMutex);
  shared_->onUnavailable = std::move(handler);
}

void DeviceEngine::Prepare() {
  std::lock_guard lock(shared_->mutex);
  shared_->prepare = true;
  shared_->wake.notify_all();
}

void DeviceEngine::SetEventHandler(EventHandler handler) {
  std::lock_guard lock(shared_->handlerMutex);
  shared_->onEvent = std::move(handler);
}

void DeviceEngine::Start(const EngineStart& start) {
  std::lock_guard lock(shared_->mutex);
  ++shared_->commands;
  shared_->wanted = start;
  shared_->position = start.seek ? start.fromMilliseconds : 0;
  shared_->wake.notify_all();
}

void DeviceEngine::Queue(const EngineStart& next) { QueueTwo(next, EngineStart{}); }

void DeviceEngine::QueueTwo(const EngineStart& next, const EngineStart& after) {
  std::lock_guard lock(shared_->mutex);
  shared_->toQueue.clear();
  if (next.item != 0) {
    shared_->toQueue.push_back(next);
    if (after.item != 0) shared_->toQueue.push_back(after);
  }
  shared_->queueChanged = true;
  shared_->wake.notify_all();
}

void DeviceEngine::Stop() {
  std::lock_guard lock(shared_->mutex);
  ++shared_->commands;
  shared_->wanted.reset();
  shared_->wake.notify_all();
}

std::int32_t DeviceEngine::Position() const { return shared_->position.load(); }

int DeviceEngine::StuckThreads() const { return shared_->stuck->Count(); }
