// The media device's error texts are GStreamer's, which come through gettext:
// they reach the user in Spanish whatever the user's locale, as the rest of
// the program speaks Spanish. GStreamer ships the Spanish catalogues.
//
// gettext takes the language from LANGUAGE, but ignores it while the locale
// of messages is "C" (or "POSIX"); then the messages' locale becomes
// "C.UTF-8", which every Debian system has without generating it, and which
// changes nothing else (numbers, dates, character classes keep theirs).
#pragma once

#include <string>

// LANGUAGE=es for gettext, in this process only: the programs the player
// opens get the user's own value (users_environment.h). Call it at the top of
// main, before any thread runs: the environment is not safe to change beside
// one.
void AskForSpanishMessages();

// Call it after the application object has set the locale from the
// environment, and before the media device is made. Returns the locale of
// messages now in force.
std::string LetMessagesBeTranslated();
