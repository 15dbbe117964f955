#include "shell/startup/startup_warmup.h"

#include <fontconfig/fontconfig.h>

#include <clocale>
#include <thread>

#include "common/ui/font_families.h"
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
  // fontconfig's set-up is safe from any thread, and Qt's own FcInit later
  // finds it done. The application object sets the process's locale
  // (setlocale) meanwhile, which must not happen while another thread reads
  // it: fontconfig reads its files in the C locale of this thread alone.
  if (!fonts.thread.joinable()) {
    // Not a BoundedCall: it reads the system's font configuration, never a user's file, and is joined.
    fonts.thread = std::thread([] {
      const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
      if (c) uselocale(c);
      FcInit();
      LookUpFamilies();
      if (c) {
        uselocale(LC_GLOBAL_LOCALE);
        freelocale(c);
      }
    });
  }
  StartDecodingPictures();
}

void FinishWarmUp() {
  Fonts().Join();
  FinishDecodingPictures();
}
