/*
 * Asks gettext for Spanish and, where messages are untranslated, moves LC_MESSAGES to a locale
 * that allows it.
 */
#include "shell/startup/device_language.h"

#include <clocale>
#include <cstdlib>
#include <cstring>

#include "shell/process/users_environment.h"

void AskForSpanishMessages() { SetForThisProcessOnly("LANGUAGE", "es"); }

std::string LetMessagesBeTranslated() {
  const char* now = std::setlocale(LC_MESSAGES, nullptr);
  const bool untranslated = !now || std::strcmp(now, "C") == 0 || std::strcmp(now, "POSIX") == 0;
  if (untranslated) {
    // A name the system lacks changes nothing, so the next is tried; if all fail, the old locale
    // stays.
    for (const char* name : {"C.UTF-8", "C.utf8", "es_ES.UTF-8", "es_ES.utf8"}) {
      if (std::setlocale(LC_MESSAGES, name)) break;
    }
  }
  now = std::setlocale(LC_MESSAGES, nullptr);
  return now ? now : "";
}
