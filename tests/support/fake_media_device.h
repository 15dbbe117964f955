// A scriptable media device for tests: lengths per path, paths that fail to
// open, a mode the test sets, and a log of the calls in order.
#pragma once

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "playback/core/media_device.h"

class FakeMediaDevice : public MediaDevice {
 public:
  // Script.
  std::map<std::string, std::int32_t> lengths;      // missing paths: 1000 ms
  std::map<std::string, std::string> openFailures;  // path -> device text
  std::int32_t position = 0;
  // Set by Play, cleared by Stop and Close; a test ends a file with Finish(),
  // or with End() as the real device does: Finish() and the end handler.
  bool playing = false;
  bool open = false;
  std::vector<std::string> calls;

  std::function<void()> endHandler;

  void Finish() { playing = false; }
  void End() {
    const bool wasPlaying = playing;
    Finish();
    if (wasPlaying && endHandler) endHandler();
  }
  void ClearCalls() { calls.clear(); }

  void SetTimeFormatMilliseconds() override { calls.push_back("TimeFormat"); }
  void Close() noexcept override {
    calls.push_back("Close");
    open = false;
    playing = false;
  }
  void SetFileName(const std::string& path) override {
    calls.push_back("FileName=" + path);
    fileName_ = path;
  }
  const std::string& FileName() const override { return fileName_; }
  void Open() override {
    calls.push_back("Open");
    open = false;
    playing = false;
    auto failure = openFailures.find(fileName_);
    if (failure != openFailures.end()) throw MediaError(failure->second);
    open = true;
    openedPath = fileName_;
    position = 0;
  }
  void Rewind() override {
    calls.push_back("Rewind");
    Need();
    position = 0;
  }
  std::int32_t Length() override {
    calls.push_back("Length");
    Need();
    auto it = lengths.find(openedPath);
    return it == lengths.end() ? 1000 : it->second;
  }
  void Play() override {
    calls.push_back("Play");
    Need();
    playing = true;
  }
  MediaMode Mode() noexcept override {
    calls.push_back("Mode");
    if (!open) return MediaMode::NotReady;
    return playing ? MediaMode::Playing : MediaMode::Stopped;
  }
  void Stop() override {
    calls.push_back("Stop");
    Need();
    playing = false;
  }
  std::int32_t Position() override {
    calls.push_back("Position");
    return open ? position : 0;
  }
  void SetPosition(std::int32_t ms) override {
    calls.push_back("Position=" + std::to_string(ms));
    Need();
    position = ms;
  }
  // Not in the log of calls: the scheduler's orders never include it.
  void SetEndHandler(std::function<void()> handler) override { endHandler = std::move(handler); }

  // Calls other than Mode, which every tick reads.
  std::vector<std::string> CallsWithoutMode() const {
    std::vector<std::string> out;
    for (const auto& c : calls)
      if (c != "Mode") out.push_back(c);
    return out;
  }

  std::string openedPath;

 private:
  void Need() const {
    if (!open) throw MediaError(NoDeviceOpenText);
  }
  std::string fileName_;
};
