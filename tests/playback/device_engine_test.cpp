// The engine over a scripted device: starts and stops return at once, the
// events name their items, a stalled item is given up, and a file system
// whose files do not answer is passed over until one of them answers.
#include "playback/core/device_engine.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <condition_variable>
#include <deque>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <tuple>

namespace {

using namespace std::chrono_literals;

// A device whose calls may be held up, as a file on a dead share holds up
// its reader; every call is written down.
class HeldDevice : public MediaDevice {
 public:
  struct Script {
    std::mutex mutex;
    std::condition_variable changed;
    bool holdOpen = false;       // Open waits until released
    bool holdClose = false;      // Close waits until released
    bool openTimesOut = false;   // Open fails as a file that did not answer
    bool positionMoves = true;   // Position advances at every look
    bool ended = false;          // Mode no longer reports playing
    bool intoNothing = false;    // the files play into no output
    std::string failure;         // with `ended`: the error that stopped it
    bool outputFailure = false;  // that error was the output's
    // What the output says when asked; nothing: it takes sound.
    std::optional<std::string> outputTrouble;
    std::vector<std::string> opened;
    std::vector<std::string> queued;                   // the paths given for a hand-over
    std::vector<std::chrono::milliseconds> openWaits;  // SetOpenWait's, in order
    std::function<void()> endHandler;

    void Release() {
      std::lock_guard lock(mutex);
      holdOpen = false;
      holdClose = false;
      changed.notify_all();
    }
  };

  explicit HeldDevice(std::shared_ptr<Script> script) : script_(std::move(script)) {}

  void SetTimeFormatMilliseconds() override {}
  void Close() noexcept override {
    std::unique_lock lock(script_->mutex);
    script_->changed.wait(lock, [this] { return !script_->holdClose; });
    open_ = false;
  }
  void SetFileName(const std::string& path) override { name_ = path; }
  const std::string& FileName() const override { return name_; }
  void Open() override {
    std::unique_lock lock(script_->mutex);
    script_->opened.push_back(name_);
    script_->changed.wait(lock, [this] { return !script_->holdOpen; });
    if (script_->openTimesOut) throw MediaTimeoutError("no se ha podido abrir en 5 segundos");
    if (name_.find("missing") != std::string::npos) throw MediaError("Recurso no encontrado");
    open_ = true;
    position_ = 0;
    script_->ended = false;
  }
  void Rewind() override { position_ = 0; }
  std::int32_t Length() override { return 4000; }
  void Play() override {}
  MediaMode Mode() noexcept override {
    std::lock_guard lock(script_->mutex);
    return open_ && !script_->ended ? MediaMode::Playing : MediaMode::Stopped;
  }
  void Stop() override {}
  std::int32_t Position() override {
    std::lock_guard lock(script_->mutex);
    if (script_->positionMoves) position_ += 10;
    return position_;
  }
  void SetPosition(std::int32_t milliseconds) override { position_ = milliseconds; }
  void SetEndHandler(std::function<void()> handler) override {
    std::lock_guard lock(script_->mutex);
    script_->endHandler = std::move(handler);
  }
  bool PlaysIntoNothing() const override {
    std::lock_guard lock(script_->mutex);
    return script_->intoNothing;
  }
  std::string PlayFailure() const override {
    std::lock_guard lock(script_->mutex);
    return script_->ended ? script_->failure : std::string();
  }
  bool LastFailureWasOutput() const override {
    std::lock_guard lock(script_->mutex);
    return script_->outputFailure;
  }
  std::optional<std::string> OutputTrouble(std::chrono::steady_clock::time_point) override {
    std::lock_guard lock(script_->mutex);
    return script_->outputTrouble;
  }
  void SetOpenWait(std::chrono::milliseconds wait) override {
    std::lock_guard lock(script_->mutex);
    script_->openWaits.push_back(wait);
  }
  bool QueueNext(const std::string& path, double) override {
    std::lock_guard lock(script_->mutex);
    if (!path.empty()) script_->queued.push_back(path);
    return true;
  }

 private:
  std::shared_ptr<Script> script_;
  std::string name_;
  bool open_ = false;
  std::int32_t position_ = 0;
};

class DeviceEngineTest : public ::testing::Test {
 protected:
  DeviceEngineTest() {
    options.tagDeadline = 200ms;
    options.stallAfter = 300ms;
    options.retryShareEvery = 400ms;
    options.pollEvery = 10ms;
    options.fileLookDeadline = 200ms;
    options.outputAskEvery = 50ms;
    options.mountPoints = [] { return std::vector<std::string>{"/", "/nas", "/local"}; };
    // A read left behind in a hung call may still be leaving the gate when
    // the fixture is gone: it holds the gate itself, never the fixture.
    options.readTag = [gate = tags](const std::string& path) {
      std::unique_lock lock(gate->mutex);
      gate->reads.push_back(path);
      gate->changed.wait(lock, [&] { return !gate->hold; });
      return ReadTagTrailer("");
    };
  }
  ~DeviceEngineTest() override {
    script->Release();
    std::lock_guard lock(tags->mutex);
    tags->hold = false;
    tags->changed.notify_all();
  }

  std::unique_ptr<DeviceEngine> Make() {
    auto engine =
        std::make_unique<DeviceEngine>([this] { return std::make_unique<HeldDevice>(script); }, options);
    engine->SetEventHandler([this](EngineEvent event) {
      std::lock_guard lock(eventMutex);
      events.push_back(std::move(event));
      eventChanged.notify_all();
    });
    return engine;
  }

  // The next event, within `limit`; Kind::Ended with item 0 when none came.
  EngineEvent Next(std::chrono::milliseconds limit = 3000ms) {
    std::unique_lock lock(eventMutex);
    if (!eventChanged.wait_for(lock, limit, [&] { return !events.empty(); })) return EngineEvent{};
    EngineEvent event = events.front();
    events.pop_front();
    return event;
  }

  static EngineStart Request(PlayItemId item, const std::string& path, bool readTag = true) {
    EngineStart start;
    start.item = item;
    start.path = path;
    start.readTag = readTag;
    return start;
  }

  DeviceEngine::Options options;
  std::shared_ptr<HeldDevice::Script> script = std::make_shared<HeldDevice::Script>();
  // Tag reads wait here while `hold` is set.
  struct TagGate {
    std::mutex mutex;
    std::condition_variable changed;
    bool hold = false;
    std::vector<std::string> reads;
  };
  std::shared_ptr<TagGate> tags = std::make_shared<TagGate>();
  std::mutex eventMutex;
  std::condition_variable eventChanged;
  std::deque<EngineEvent> events;
};

TEST_F(DeviceEngineTest, AStartIsAnsweredAndItsEndIsToldWithItsItem) {
  auto engine = Make();
  engine->Start(Request(7, "/local/a.mp3"));
  EngineEvent started = Next();
  EXPECT_EQ(started.kind, EngineEvent::Kind::Started);
  EXPECT_EQ(started.item, 7u);
  EXPECT_EQ(started.length, 4000);
  {
    std::lock_guard lock(script->mutex);
    script->ended = true;
  }
  EngineEvent ended = Next();
  EXPECT_EQ(ended.kind, EngineEvent::Kind::Ended);
  EXPECT_EQ(ended.item, 7u);

  engine->Start(Request(8, "/local/missing.mp3"));
  EngineEvent failed = Next();
  EXPECT_EQ(failed.kind, EngineEvent::Kind::Failed);
  EXPECT_EQ(failed.item, 8u);
  EXPECT_EQ(failed.text, "Recurso no encontrado");
}

// What the log needs of an item: whether it plays into nothing, where it
// stopped, and whether the output was lost on the way.
TEST_F(DeviceEngineTest, ItsEventsTellWhatNobodyHeardAndWhereItStopped) {
  auto engine = Make();
  {
    std::lock_guard lock(script->mutex);
    script->intoNothing = true;
  }
  engine->Start(Request(1, "/local/a.mp3"));
  EXPECT_TRUE(Next().silent);
  {
    std::lock_guard lock(script->mutex);
    script->ended = true;
  }
  EngineEvent ended = Next();
  EXPECT_EQ(ended.kind, EngineEvent::Kind::Ended);
  EXPECT_EQ(ended.position, 4000) << "an end is at the length";
  EXPECT_TRUE(ended.text.empty());

  {
    std::lock_guard lock(script->mutex);
    script->intoNothing = false;
  }
  engine->Start(Request(2, "/local/b.mp3"));
  EngineEvent started = Next();
  EXPECT_EQ(started.kind, EngineEvent::Kind::Started);
  EXPECT_FALSE(started.silent);
  std::this_thread::sleep_for(100ms);  // it plays a little
  {
    std::lock_guard lock(script->mutex);
    script->failure = "Conexión finalizada";
    script->outputFailure = true;
    script->ended = true;
  }
  ended = Next();
  EXPECT_EQ(ended.kind, EngineEvent::Kind::Ended);
  EXPECT_EQ(ended.text, "Conexión finalizada");
  EXPECT_EQ(ended.cause, "output");
  EXPECT_GT(ended.position, 0);
  EXPECT_LT(ended.position, 4000);
}

// The caller's thread never waits on the file: Start, Stop and the engine's
// end all return while the device is held up in an open.
TEST_F(DeviceEngineTest, StartStopAndTheEndReturnAtOnceWhileAnOpenIsHeldUp) {
  script->holdOpen = true;
  const auto begin = std::chrono::steady_clock::now();
  {
    auto engine = Make();
    engine->Start(Request(1, "/nas/a.mp3", false));
    engine->Start(Request(2, "/nas/b.mp3", false));
    engine->Stop();
    EXPECT_EQ(Next(100ms).item, 0u) << "an event came while the open was held up";
  }
  EXPECT_LT(std::chrono::steady_clock::now() - begin, 2500ms);
  script->Release();
}

// The stall is told at once, not after the device has let go of the file,
// which on a file that does not answer takes the device's own deadlines.
TEST_F(DeviceEngineTest, AStallIsToldBeforeTheDeviceLetsGoOfTheFile) {
  auto engine = Make();
  engine->Start(Request(1, "/nas/a.mp3"));
  ASSERT_EQ(Next().kind, EngineEvent::Kind::Started);
  {
    std::lock_guard lock(script->mutex);
    script->holdClose = true;
    script->positionMoves = false;
  }
  const EngineEvent stalled = Next();
  EXPECT_EQ(stalled.kind, EngineEvent::Kind::Stalled) << "the stall waited for the device's close";
  EXPECT_EQ(stalled.item, 1u);
  script->Release();
}

TEST_F(DeviceEngineTest, AnItemWhosePositionStopsMovingStallsAndItsShareIsPassedOver) {
  auto engine = Make();
  engine->Start(Request(1, "/nas/a.mp3"));
  ASSERT_EQ(Next().kind, EngineEvent::Kind::Started);
  {
    std::lock_guard lock(script->mutex);
    script->positionMoves = false;
  }
  EngineEvent stalled = Next();
  EXPECT_EQ(stalled.kind, EngineEvent::Kind::Stalled);
  EXPECT_EQ(stalled.item, 1u);
  EXPECT_EQ(stalled.text, DeviceEngine::StalledText("/nas/a.mp3"));
  EXPECT_EQ(stalled.cause, "share /nas") << "the share's files that follow fail for the same cause";

  // Another file of the same share is passed over without a try; one
  // elsewhere plays.
  engine->Start(Request(2, "/nas/b.mp3"));
  EngineEvent passed = Next();
  EXPECT_EQ(passed.kind, EngineEvent::Kind::Failed);
  EXPECT_EQ(passed.text, DeviceEngine::ShareText("/nas"));
  EXPECT_EQ(passed.cause, "share /nas") << "every file of the share fails for one cause";
  engine->Start(Request(3, "/local/c.mp3"));
  EXPECT_EQ(Next().kind, EngineEvent::Kind::Started);
  std::lock_guard lock(script->mutex);
  EXPECT_THAT(script->opened, ::testing::ElementsAre("/nas/a.mp3", "/local/c.mp3"));
}

TEST_F(DeviceEngineTest, ATagReadThatHangsFailsInTimeAndTheShareIsTriedAgainLater) {
  auto engine = Make();
  {
    std::lock_guard lock(tags->mutex);
    tags->hold = true;
  }
  const auto begin = std::chrono::steady_clock::now();
  engine->Start(Request(1, "/nas/a.mp3"));
  EngineEvent failed = Next();
  EXPECT_EQ(failed.kind, EngineEvent::Kind::Failed);
  EXPECT_EQ(failed.text, DeviceEngine::ShareText("/nas"));
  EXPECT_LT(std::chrono::steady_clock::now() - begin, 2000ms);
  EXPECT_EQ(engine->StuckThreads(), 1);

  // Passed over at once, without a new read, until the retry interval.
  engine->Start(Request(2, "/nas/b.mp3"));
  EXPECT_EQ(Next().text, DeviceEngine::ShareText("/nas"));
  {
    std::lock_guard lock(tags->mutex);
    EXPECT_EQ(tags->reads.size(), 1u);
    // The share answers again; the stuck read returns.
    tags->hold = false;
    tags->changed.notify_all();
  }
  std::this_thread::sleep_for(options.retryShareEvery + 100ms);
  engine->Start(Request(3, "/nas/c.mp3"));
  EXPECT_EQ(Next().kind, EngineEvent::Kind::Started);
  EXPECT_EQ(engine->StuckThreads(), 0);
  engine->Start(Request(4, "/nas/d.mp3"));
  EXPECT_EQ(Next().kind, EngineEvent::Kind::Started) << "the share answered: its files are tried again";
}

// No more threads are spent on a dead share than the cap allows: with the
// cap reached, even the retry is not made.
TEST_F(DeviceEngineTest, NoRetryWhileTheCapOfStuckThreadsIsReached) {
  options.maxStuck = 1;
  auto engine = Make();
  {
    std::lock_guard lock(tags->mutex);
    tags->hold = true;
  }
  engine->Start(Request(1, "/nas/a.mp3"));
  ASSERT_EQ(Next().kind, EngineEvent::Kind::Failed);
  std::this_thread::sleep_for(options.retryShareEvery + 100ms);
  engine->Start(Request(2, "/nas/b.mp3"));
  EXPECT_EQ(Next().text, DeviceEngine::ShareText("/nas"));
  std::lock_guard lock(tags->mutex);
  EXPECT_EQ(tags->reads.size(), 1u);
}

// While one share does not answer, the first open on another share not yet
// known to answer waits the short deadline (its files may hang only past
// their tag); a local disc, and a share that has answered, get the whole one.
TEST_F(DeviceEngineTest, TheFirstOpenOnAnotherShareWhileOneHangsWaitsTheShortDeadline) {
  options.mountPoints = [] { return std::vector<std::string>{"/", "/nas", "/nas2", "/local"}; };
  options.remoteMountPoints = [] { return std::vector<std::string>{"/nas", "/nas2"}; };
  options.firstLookDeadline = 300ms;
  // Not the device's own deadline, so that the engine's option is seen.
  options.openDeadline = 700ms;
  auto engine = Make();
  {
    std::lock_guard lock(tags->mutex);
    tags->hold = true;
  }
  engine->Start(Request(1, "/nas/a.mp3"));
  EXPECT_EQ(Next().text, DeviceEngine::ShareText("/nas"));
  {
    std::lock_guard lock(tags->mutex);
    tags->hold = false;
    tags->changed.notify_all();
  }
  const std::chrono::milliseconds whole = options.openDeadline;
  for (const auto& [item, path, wait] :
       {std::tuple{2, "/nas2/b.mp3", options.firstLookDeadline}, std::tuple{3, "/local/c.mp3", whole},
        std::tuple{4, "/nas2/d.mp3", whole}}) {
    SCOPED_TRACE(path);
    engine->Start(Request(item, path));
    ASSERT_EQ(Next().kind, EngineEvent::Kind::Started);
    std::lock_guard lock(script->mutex);
    ASSERT_FALSE(script->openWaits.empty());
    EXPECT_EQ(script->openWaits.back(), wait);
  }
}

TEST_F(DeviceEngineTest, AnOpenThatTimesOutMarksItsShare) {
  script->openTimesOut = true;
  auto engine = Make();
  engine->Start(Request(1, "/nas/a.mp3", false));
  EngineEvent failed = Next();
  EXPECT_EQ(failed.kind, EngineEvent::Kind::Failed);
  EXPECT_EQ(failed.text, DeviceEngine::ShareText("/nas"));
  script->openTimesOut = false;
  engine->Start(Request(2, "/nas/b.mp3", false));
  EXPECT_EQ(Next().text, DeviceEngine::ShareText("/nas"));
}

}  // namespace

namespace {

// A link on a local disc that leads onto a share: the share is the one that
// does not answer, and the local disc's other files go on playing.
TEST_F(DeviceEngineTest, ALinkIntoAShareThatHangsBlamesTheShareNotTheDiscOfTheLink) {
  char pattern[] = "/tmp/device-engine-link.XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string root = pattern;
  const std::string local = root + "/local", nas = root + "/nas";
  ASSERT_EQ(mkdir(local.c_str(), 0755), 0);
  ASSERT_EQ(mkdir(nas.c_str(), 0755), 0);
  std::ofstream(nas + "/a.mp3") << "x";
  std::ofstream(local + "/b.mp3") << "x";
  ASSERT_EQ(symlink((nas + "/a.mp3").c_str(), (local + "/link.mp3").c_str()), 0);
  options.mountPoints = [root] { return std::vector<std::string>{"/", root + "/nas"}; };
  options.readTag = [gate = tags](const std::string& path) {
    std::unique_lock lock(gate->mutex);
    gate->reads.push_back(path);
    // Reads through the link wait, as reads of the dead share do.
    gate->changed.wait(lock, [&] { return !gate->hold || path.find("/link.mp3") == std::string::npos; });
    return ReadTagTrailer("");
  };
  {
    std::lock_guard lock(tags->mutex);
    tags->hold = true;
  }
  auto engine = Make();
  engine->Start(Request(1, local + "/link.mp3"));
  EngineEvent failed = Next();
  EXPECT_EQ(failed.kind, EngineEvent::Kind::Failed);
  EXPECT_EQ(failed.text, DeviceEngine::ShareText(nas));
  engine->Start(Request(2, local + "/b.mp3"));
  const EngineEvent second = Next();
  EXPECT_EQ(second.kind, EngineEvent::Kind::Started)
      << "the local disc was taken for the share: " << second.text;
  {
    std::lock_guard lock(tags->mutex);
    tags->hold = false;
    tags->changed.notify_all();
  }
  engine.reset();
  std::filesystem::remove_all(root);
}

}  // namespace

namespace {

// The sound output, not the file, stops an item: a server that hangs, or one
// that has gone away. The files here are real local ones, whose first bytes
// are read when the engine looks at them.
class DeviceEngineOutputTest : public DeviceEngineTest {
 protected:
  DeviceEngineOutputTest() {
    char pattern[] = "/tmp/device-engine-output.XXXXXX";
    if (mkdtemp(pattern)) folder = pattern;
    for (const char* name : {"a.wav", "b.wav", "c.wav"}) std::ofstream(folder + "/" + name) << "RIFF....WAVE";
    options.mountPoints = [] { return std::vector<std::string>{"/"}; };
  }
  ~DeviceEngineOutputTest() override {
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
  }
  std::string File(const char* name) const { return folder + "/" + name; }
  void Set(bool HeldDevice::Script::*flag, bool value) {
    std::lock_guard lock(script->mutex);
    (*script).*flag = value;
  }
  void SetTrouble(std::optional<std::string> text) {
    std::lock_guard lock(script->mutex);
    script->outputTrouble = std::move(text);
  }

  std::string folder;
};

// A stall is the output's when the file still answers, and whenever the
// output is lost; either way the file's disc is not marked, and its next
// file plays.
TEST_F(DeviceEngineOutputTest, AStallThatIsTheOutputsMarksNoFileSystem) {
  struct Case {
    const char* name;
    bool intoNothing;
    std::optional<std::string> trouble;
    std::string text;
  };
  const Case cases[] = {
      {"a server that hangs", false, "Se ha perdido la salida de sonido del sistema: no responde",
       "Se ha perdido la salida de sonido del sistema: no responde"},
      {"a server that hangs and answers again", false, std::nullopt, DeviceEngine::OutputStalledText},
      {"no output at all", true, "sin servidor", "sin servidor"},
  };
  PlayItemId item = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto engine = Make();
    Set(&HeldDevice::Script::intoNothing, c.intoNothing);
    SetTrouble(c.trouble);
    Set(&HeldDevice::Script::positionMoves, true);
    engine->Start(Request(++item, File("a.wav")));
    ASSERT_EQ(Next().kind, EngineEvent::Kind::Started);
    Set(&HeldDevice::Script::positionMoves, false);
    EngineEvent stalled = Next();
    EXPECT_EQ(stalled.kind, EngineEvent::Kind::Stalled);
    EXPECT_EQ(stalled.cause, "output");
    EXPECT_EQ(stalled.text, c.text);
    Set(&HeldDevice::Script::positionMoves, true);
    engine->Start(Request(++item, File("b.wav")));
    EXPECT_EQ(Next().kind, EngineEvent::Kind::Started) << "the disc of the file was taken for one that hangs";
  }
}

// An open held up as long as a dead share holds one, of a file that answers:
// the server hangs. The start fails as the output's, and the disc's files
// are still tried.
TEST_F(DeviceEngineOutputTest, AnOpenThatTimesOutWhileItsFileAnswersFailsAsTheOutputs) {
  SetTrouble("Se ha perdido la salida de sonido del sistema: El servidor de sonido no responde");
  Set(&HeldDevice::Script::openTimesOut, true);
  auto engine = Make();
  engine->Start(Request(1, File("a.wav"), false));
  EngineEvent failed = Next();
  EXPECT_EQ(failed.kind, EngineEvent::Kind::Failed);
  EXPECT_EQ(failed.cause, "output");
  EXPECT_EQ(failed.text, "Se ha perdido la salida de sonido del sistema: El servidor de sonido no responde");
  Set(&HeldDevice::Script::openTimesOut, false);
  engine->Start(Request(2, File("b.wav"), false));
  EXPECT_EQ(Next().kind, EngineEvent::Kind::Started);
}

// A look at the next file that hangs, let go of by a stop, a jump or the end
// of the item that plays before its deadline, still counts against the cap
// once its deadline has passed, and no longer once its read comes back.
TEST_F(DeviceEngineOutputTest, AHungQueueLookLetGoOfBeforeItsDeadlineStillCountsAsStuck) {
  struct Case {
    const char* name;
    std::function<void(DeviceEngine&)> letGo;
  };
  const Case cases[] = {
      {"a stop", [](DeviceEngine& engine) { engine.Stop(); }},
      {"a jump", [this](DeviceEngine& engine) { engine.Start(Request(3, File("c.wav"), false)); }},
      {"the end of a short item", [this](DeviceEngine&) { Set(&HeldDevice::Script::ended, true); }},
  };
  options.tagDeadline = 400ms;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto engine = Make();
    engine->Start(Request(1, File("a.wav"), false));
    ASSERT_EQ(Next().kind, EngineEvent::Kind::Started);
    {
      std::lock_guard lock(tags->mutex);
      tags->hold = true;
      tags->reads.clear();
    }
    engine->Queue(Request(2, File("b.wav")));
    bool reading = false;
    for (int i = 0; i < 200 && !reading; ++i) {
      std::this_thread::sleep_for(10ms);
      std::lock_guard lock(tags->mutex);
      reading = !tags->reads.empty();
    }
    ASSERT_TRUE(reading) << "the look never reached the tag";
    c.letGo(*engine);
    std::this_thread::sleep_for(options.tagDeadline + 200ms);
    EXPECT_EQ(engine->StuckThreads(), 1) << "a look left in its read is not counted";
    {
      std::lock_guard lock(tags->mutex);
      tags->hold = false;
      tags->changed.notify_all();
    }
    for (int i = 0; i < 200 && engine->StuckThreads() != 0; ++i) std::this_thread::sleep_for(10ms);
    EXPECT_EQ(engine->StuckThreads(), 0) << "a look that came back still counts";
    engine.reset();
    std::lock_guard lock(eventMutex);
    events.clear();
  }
}

// An item that plays into no output hands nothing over (the next item would
// follow it into nothing), and ends as soon as the output takes sound again,
// so that the next item starts on it.
TEST_F(DeviceEngineOutputTest, AnItemIntoNothingHandsNothingOverAndEndsWhenTheOutputIsBack) {
  Set(&HeldDevice::Script::intoNothing, true);
  SetTrouble("sin servidor");
  auto engine = Make();
  engine->Start(Request(1, File("a.wav")));
  EngineEvent started = Next();
  ASSERT_EQ(started.kind, EngineEvent::Kind::Started);
  EXPECT_TRUE(started.silent);
  engine->Queue(Request(2, File("b.wav")));
  std::this_thread::sleep_for(300ms);
  {
    std::lock_guard lock(script->mutex);
    EXPECT_TRUE(script->queued.empty()) << "a hand-over onto no output was queued";
  }
  EXPECT_EQ(Next(100ms).item, 0u) << "the item ended while the output was still lost";

  SetTrouble(std::nullopt);
  EngineEvent ended = Next();
  EXPECT_EQ(ended.kind, EngineEvent::Kind::Ended);
  EXPECT_EQ(ended.item, 1u);
  EXPECT_FALSE(ended.handedOver);
  EXPECT_EQ(ended.cause, "output");
  EXPECT_EQ(ended.text, DeviceEngine::OutputBackText);

  // With the output back, the next item is handed over as ever.
  Set(&HeldDevice::Script::intoNothing, false);
  engine->Start(Request(3, File("b.wav")));
  ASSERT_EQ(Next().kind, EngineEvent::Kind::Started);
  engine->Queue(Request(4, File("c.wav")));
  for (int i = 0; i < 100; ++i) {
    {
      std::lock_guard lock(script->mutex);
      if (!script->queued.empty()) break;
    }
    std::this_thread::sleep_for(10ms);
  }
  std::lock_guard lock(script->mutex);
  EXPECT_THAT(script->queued, ::testing::ElementsAre(File("c.wav")));
}

}  // namespace
