// A scriptable media engine for tests: lengths, tags and failures per path, a
// log of the calls in order, and the events it owes held until the test
// delivers them, as the real engine's reach the window's thread only once
// its event loop gets to them.
#pragma once

#include <deque>
#include <map>
#include <string>
#include <vector>

#include "playback/core/media_engine.h"

class FakeMediaEngine : public MediaEngine {
 public:
  // Script.
  std::map<std::string, std::int32_t> lengths;       // missing paths: 1000 ms
  std::map<std::string, std::string> openFailures;   // path -> the engine's text
  std::map<std::string, std::string> failureCauses;  // path -> the cause its failure names
  std::map<std::string, TagBytes> tags;              // missing paths: the file's own
  std::int32_t position = 0;
  // Paths whose sound goes to no output: their Started says so.
  std::map<std::string, bool> silent;
  // Set by a start that worked, cleared by Stop, a later Start and the end.
  bool playing = false;
  // "Start=path" (with "@ms" for a resume), "Stop", "Position".
  mutable std::vector<std::string> calls;
  // What was started last, and its request.
  EngineStart current;
  std::string openedPath;
  // The events owed, oldest first.
  std::deque<EngineEvent> owed;
  // Every event goes to the handler at once, from the thread that caused it,
  // instead of being owed.
  bool autoDeliver = false;
  // Takes queued items over at the end of the one that plays, as a gapless
  // engine does; without it Queue is ignored.
  bool handOvers = false;
  // What was queued last (item 0: nothing), and every Queue in order; what
  // a QueueTwo queued behind it, and every such item in order.
  EngineStart queued;
  std::vector<std::string> queuedPaths;
  EngineStart queuedAfter;
  std::vector<std::string> queuedAfterPaths;

  bool HasHandler() const { return static_cast<bool>(handler_); }

  void ClearCalls() { calls.clear(); }

  // The item that plays reaches its end: Ended is owed. With a queued item
  // that opens, it takes over: Ended with handedOver, then its Started; one
  // that does not open is dropped.
  // With a `failure`, the item stops with that error before its end (cause
  // "output" for a lost sound output) at `position`, and nothing takes over.
  void End(const std::string& failure = {}, const std::string& cause = {}) {
    if (!playing) return;
    playing = false;
    EngineEvent event;
    event.kind = EngineEvent::Kind::Ended;
    event.item = current.item;
    event.position = failure.empty() ? LengthOf(current.path) : position;
    event.text = failure;
    event.cause = failure.empty() ? std::string() : cause;
    if (!failure.empty()) {
      queued = queuedAfter = EngineStart{};
      Owe(event);
      return;
    }
    const EngineStart next = queued;
    queued = queuedAfter;
    queuedAfter = EngineStart{};
    if (next.item == 0 || openFailures.count(next.path) != 0) {
      Owe(event);
      return;
    }
    event.handedOver = true;
    Owe(event);
    calls.push_back("TakeOver=" + next.path);
    Begin(next);
  }

  // An item that has started already (it took over before the Queue came)
  // is not queued again, as the device engine does.
  void Queue(const EngineStart& next) override {
    if (!handOvers) return;
    queued = next.item == current.item ? EngineStart{} : next;
    queuedAfter = EngineStart{};
    if (next.item != 0) queuedPaths.push_back(next.path);
  }
  void QueueTwo(const EngineStart& next, const EngineStart& after) override {
    if (!handOvers) return;
    Queue(next);
    if (queued.item == 0) {
      queued = after;
      return;
    }
    queuedAfter = after;
    if (after.item != 0) queuedAfterPaths.push_back(after.path);
  }

  // The item that plays stops moving: Stalled is owed.
  void Stall(const std::string& text, const std::string& cause = {}) {
    if (!playing) return;
    playing = false;
    EngineEvent event;
    event.kind = EngineEvent::Kind::Stalled;
    event.item = current.item;
    event.text = text;
    event.cause = cause;
    event.position = position;
    Owe(event);
  }

  std::int32_t LengthOf(const std::string& path) const {
    auto it = lengths.find(path);
    return it == lengths.end() ? 1000 : it->second;
  }

  void SetEventHandler(EventHandler handler) override { handler_ = std::move(handler); }

  void Start(const EngineStart& start) override {
    calls.push_back("Start=" + start.path + (start.seek ? "@" + std::to_string(start.fromMilliseconds) : ""));
    queued = queuedAfter = EngineStart{};
    Begin(start);
  }

  void Stop() override {
    calls.push_back("Stop");
    playing = false;
    queued = queuedAfter = EngineStart{};
  }

  std::int32_t Position() const override {
    calls.push_back("Position");
    return position;
  }

 private:
  void Begin(const EngineStart& start) {
    current = start;
    playing = false;
    openedPath.clear();
    EngineEvent event;
    event.item = start.item;
    if (start.readTag) {
      auto tag = tags.find(start.path);
      event.tag = tag != tags.end() ? tag->second : ReadTagTrailer(start.path);
    }
    auto failure = openFailures.find(start.path);
    if (failure != openFailures.end()) {
      event.kind = EngineEvent::Kind::Failed;
      event.text = failure->second;
      auto cause = failureCauses.find(start.path);
      if (cause != failureCauses.end()) event.cause = cause->second;
    } else {
      event.kind = EngineEvent::Kind::Started;
      event.length = LengthOf(start.path);
      event.silent = silent.count(start.path) != 0 && silent.at(start.path);
      playing = true;
      openedPath = start.path;
      position = start.seek ? start.fromMilliseconds : 0;
    }
    Owe(event);
  }

 public:
  // Hands the oldest owed event to the handler; false when none is owed.
  bool DeliverOne() {
    if (owed.empty()) return false;
    EngineEvent event = owed.front();
    owed.pop_front();
    if (handler_) handler_(event);
    return true;
  }

  // What the tag reader gives for a file without a tag.
  static TagBytes Untagged() { return ReadTagTrailer(""); }

 private:
  void Owe(const EngineEvent& event) {
    if (autoDeliver) {
      if (handler_) handler_(event);
      return;
    }
    owed.push_back(event);
  }

  EventHandler handler_;
};
