// `tandemia --estado CARPETA` at the head office: one line per shop of the
// central folder, from its `registros/<tienda>/estado.csv` (shop_status.h):
// its name, its last state and how old that is. The age is the file's
// modification time against the head office's clock (the synchronisation
// keeps the time the shop wrote it). A shop is marked "SIN NOTICIAS" when its
// status is older than the limit (5 minutes) or cannot be read, and "SIN
// SONIDO" when it says that nothing sounds for want of an output or of files.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

inline constexpr std::chrono::seconds StatusAgeLimit{300};
inline constexpr const char* NoNewsMark = "SIN NOTICIAS";
inline constexpr const char* NoSoundMark = "SIN SONIDO";

struct ShopStatusLine {
  std::string shop;  // UTF-8
  std::string state;
  std::string playing;
  std::string lastFault;
  std::string written;                      // "dd/mm/aaaa hh:mm:ss" as the shop wrote it
  std::optional<std::chrono::seconds> age;  // none: no readable status
  std::string mark;                         // empty, NoNewsMark or NoSoundMark
};

// The mark of a shop whose status says `state` and is `age` old.
std::string StatusMark(const std::string& state, std::optional<std::chrono::seconds> age,
                       std::chrono::seconds limit);

// "hace 40 s", "hace 3 min", "hace 2 h", "hace 4 d" (an age below zero, a
// clock ahead of this one, is "ahora").
std::string AgeText(std::chrono::seconds age);

// One shop's line: "Centro: sonando, hace 40 s", with " SIN NOTICIAS" or " SIN
// SONIDO" after it when marked.
std::string StatusLineText(const ShopStatusLine& line);

// Every shop of `central`/registros, sorted by name. Throws
// std::runtime_error with the text for the user when that folder cannot be
// listed.
std::vector<ShopStatusLine> ReadChainStatus(const std::string& central,
                                            std::chrono::system_clock::time_point now,
                                            std::chrono::seconds limit = StatusAgeLimit);
