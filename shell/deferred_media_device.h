// A media device made when it is first needed rather than at start-up, so
// that setting up the sound library does not hold up the first window.
// Prepare makes it as soon as the windows are up; any call before that makes
// it then, so a click on play works at once. While there is none no file is
// open, and the calls answer as a device with no file open does.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "playback/core/media_device.h"

class DeferredMediaDevice : public MediaDevice {
 public:
  using Factory = std::function<std::unique_ptr<MediaDevice>()>;

  explicit DeferredMediaDevice(Factory factory);

  // Makes the device when it has not been made. Throws what the factory threw;
  // a device that could not be made is tried once only, and every call that
  // may fail then fails with that text as a MediaError.
  void Prepare();
  bool Prepared() const { return device_ != nullptr; }

  void SetTimeFormatMilliseconds() override;
  void Close() noexcept override;
  void SetFileName(const std::string& path) override;
  const std::string& FileName() const override;
  void Open() override;
  void Rewind() override;
  std::int32_t Length() override;
  void Play() override;
  MediaMode Mode() noexcept override;
  void Stop() override;
  std::int32_t Position() override;
  void SetPosition(std::int32_t milliseconds) override;
  // Kept until the device is made, and handed to it then.
  void SetEndHandler(std::function<void()> handler) override;

 private:
  MediaDevice& Device();
  MediaDevice& OpenDevice();

  Factory factory_;
  std::unique_ptr<MediaDevice> device_;
  bool tried_ = false;
  std::string failure_;
  std::string fileName_;              // until the device is made
  std::function<void()> endHandler_;  // until the device is made
};
