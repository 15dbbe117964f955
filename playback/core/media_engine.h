// The media engine: plays one item at a time without ever making its caller
// wait. Start and Stop return at once; what becomes of an item is told
// afterwards as an event that names the item, so that a late event of an
// item the caller has left behind is recognised and dropped.
//
// Everything that touches the file (the tag read, the open, the preroll, the
// seek, the close) happens on the engine's own threads, so a file on a share
// that stops answering holds up at most those threads, never the window.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "display/core/tag_reader.h"

// Names one start. The caller chooses them, new for every start; 0 is none.
using PlayItemId = std::uint64_t;

struct EngineEvent {
  enum class Kind {
    Started,  // the item plays: `length` and `tag` are known
    Failed,   // the item could not be started: `text` says why
    Ended,    // the item that played has reached its end, or stopped with an error (`text`)
    Stalled,  // the item that played has not moved for StallSeconds: `text` says so (with
              // the cause "output", its sound output stopped taking it)
  };
  Kind kind = Kind::Ended;
  PlayItemId item = 0;
  std::int32_t length = 0;  // Started: in milliseconds
  // Started and Failed, when the start asked for it: the file's tag trailer
  // as ReadTagTrailer gives it (the untagged record when it could not be read).
  TagBytes tag{};
  // Failed and Stalled: UTF-8. Ended: empty when the item reached its end,
  // else the device's text of the error that stopped it.
  std::string text;
  // Failed, Stalled and an Ended with a text: what the failure is told as.
  // Failures with the same key are one cause (a folder that does not answer,
  // a lost sound output: "output"), whatever their files; empty: the file's
  // own failure.
  std::string cause;
  // Started: its sound goes to no output (none could be reached), so
  // nobody hears it.
  bool silent = false;
  // Ended and Stalled: where the item was when it stopped, in milliseconds,
  // as last seen; its length when it reached its end.
  std::int32_t position = 0;
  // Ended: the queued item took over on the same output, without a gap; its
  // Started (or Failed) follows.
  bool handedOver = false;
};

// What a start asks for.
struct EngineStart {
  PlayItemId item = 0;
  std::string path;
  // With `seek`, it plays from `fromMilliseconds` (a resume); otherwise
  // from its start.
  bool seek = false;
  std::int32_t fromMilliseconds = 0;
  bool readTag = false;
  // The gain the item plays at, as a factor of the amplitude (1: as it is);
  // from its first sample, also after a hand-over.
  double gain = 1.0;
};

class MediaEngine {
 public:
  // Called on one of the engine's threads, or inside Start or Stop: it must
  // only hand the event on (post it to the caller's thread) and return.
  using EventHandler = std::function<void(EngineEvent)>;

  virtual ~MediaEngine() = default;

  // Set before the first Start; events of starts made before are lost.
  virtual void SetEventHandler(EventHandler handler) = 0;
  // Leaves what plays or starts, then starts `start`. Returns at once. Exactly
  // one Started or Failed follows for the item, and after a Started at most
  // one Ended or Stalled, unless a later Start or Stop comes first.
  virtual void Start(const EngineStart& start) = 0;
  // Stops what plays or starts, and what was queued. Returns at once; events
  // of the items before may still arrive, and are the caller's to drop.
  virtual void Stop() = 0;
  // What to play when the item that plays reaches its end, on the same
  // output stream, so that no silence comes between them; replaces what was
  // queued, and an item of 0 takes it back. Returns at once. At the switch
  // the item that played ends with `handedOver` and the queued one has its
  // Started or Failed; a queued item that cannot take over in time is
  // dropped without an event, and the end is an ordinary one. An engine
  // without hand-overs ignores it.
  virtual void Queue(const EngineStart& next) { (void)next; }
  // As Queue, with `after` queued behind `next`: it takes over at the end of
  // `next` as `next` does at the end of the item that plays. For a `next` so
  // short that its end comes before its Started could be answered with a
  // Queue of its own. An engine that queues one item queues `next` alone.
  virtual void QueueTwo(const EngineStart& next, const EngineStart& after) {
    (void)after;
    Queue(next);
  }
  // The position of the item that plays, in milliseconds, as last seen; 0
  // with none. Never waits.
  virtual std::int32_t Position() const = 0;
};
