#include "shell/startup_warmup.h"

#include <fontconfig/fontconfig.h>

#include <thread>

#include "common/ui/pictures.h"

namespace {

struct FontSetUp {
  std::thread thread;

  ~FontSetUp() { Join(); }
  void Join() {
    if (thread.joinable()) thread.join();
  }
};

FontSetUp& Fonts() {
  static FontSetUp fonts;
  return fonts;
}

}  // namespace

void StartWarmUp() {
  FontSetUp& fonts = Fonts();
  // fontconfig's set-up is safe from any thread; Qt's own FcInit later finds
  // it done.
  if (!fonts.thread.joinable()) fonts.thread = std::thread([] { FcInit(); });
  StartDecodingPictures();
}

void FinishWarmUp() {
  Fonts().Join();
  FinishDecodingPictures();
}
