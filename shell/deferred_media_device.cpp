/*
 * Forwards calls to a device that the factory makes, holding the file name and end handler until
 * then. Prepare, Open and SetTimeFormatMilliseconds make the device; the calls that go through
 * OpenDevice never do, and throw a MediaError while there is none. Close, Mode and Position do
 * without one instead of throwing.
 */
#include "shell/deferred_media_device.h"

#include <exception>
#include <utility>

DeferredMediaDevice::DeferredMediaDevice(Factory factory) : factory_(std::move(factory)) {}

void DeferredMediaDevice::Prepare() {
  if (device_ || tried_) {
    if (!device_) throw MediaError(failure_);
    return;
  }
  // Set before the factory runs, so that a throw counts as the one attempt and later calls fail at
  // once with the stored text.
  tried_ = true;
  try {
    device_ = factory_();
  } catch (const std::exception& e) {
    failure_ = e.what();
    throw;
  }
  if (!device_) {
    failure_ = "No se ha podido preparar el dispositivo de sonido";
    throw MediaError(failure_);
  }
  // Handed over once, here; from now on SetFileName, FileName and SetEndHandler go straight to the
  // device, and the kept name is no longer read.
  if (!fileName_.empty()) device_->SetFileName(fileName_);
  if (endHandler_) device_->SetEndHandler(std::move(endHandler_));
  endHandler_ = nullptr;
}

MediaDevice& DeferredMediaDevice::Device() {
  if (!device_) {
    try {
      Prepare();
    } catch (const MediaError&) {
      throw;
    } catch (const std::exception&) {
      // Another exception type from the factory becomes a MediaError here; Prepare has already
      // stored its text.
      throw MediaError(failure_);
    }
  }
  return *device_;
}

// Without a device no file can be open.
MediaDevice& DeferredMediaDevice::OpenDevice() {
  if (!device_) throw MediaError(NoDeviceOpenText);
  return *device_;
}

void DeferredMediaDevice::SetTimeFormatMilliseconds() {
  try {
    Device().SetTimeFormatMilliseconds();
  } catch (const std::exception&) {
    // No device: nothing will be opened, so the format has nothing to apply to.
  }
}

void DeferredMediaDevice::Close() noexcept {
  if (device_) device_->Close();
}

void DeferredMediaDevice::SetFileName(const std::string& path) {
  if (device_)
    device_->SetFileName(path);
  else
    fileName_ = path;
}

const std::string& DeferredMediaDevice::FileName() const { return device_ ? device_->FileName() : fileName_; }

void DeferredMediaDevice::Open() { Device().Open(); }

void DeferredMediaDevice::Rewind() { OpenDevice().Rewind(); }

std::int32_t DeferredMediaDevice::Length() { return OpenDevice().Length(); }

void DeferredMediaDevice::Play() { OpenDevice().Play(); }

MediaMode DeferredMediaDevice::Mode() noexcept { return device_ ? device_->Mode() : MediaMode::NotReady; }

void DeferredMediaDevice::Stop() { OpenDevice().Stop(); }

std::int32_t DeferredMediaDevice::Position() { return device_ ? device_->Position() : 0; }

void DeferredMediaDevice::SetPosition(std::int32_t milliseconds) { OpenDevice().SetPosition(milliseconds); }

void DeferredMediaDevice::SetEndHandler(std::function<void()> handler) {
  if (device_)
    device_->SetEndHandler(std::move(handler));
  else
    endHandler_ = std::move(handler);
}
