// What a shop of a chain tells the head office of itself, in its own folder
// of the central folder: `estado.csv`, rewritten every minute, one line after
// the header, as the play log is written (UTF-8 with a byte-order mark, `;`,
// CR LF, text fields through CsvField): the date and time it was written, the
// state, what plays and the last fault's text.
//
// The state follows the programme's events as the play log gets them, so
// that it says what the log says: a start that sounds is "sonando", one into
// no output "sin salida de sonido", Stop and the close "parado", the stop
// that the shop's closing time makes (the log's "fuera de horario") "fuera de
// horario", and the stop after a pass in which no file could be opened "sin
// archivos que reproducir".
#pragma once

#include <ctime>
#include <mutex>
#include <string>

#include "playback/core/play_event.h"

inline constexpr const char* ShopStatusFileName = "estado.csv";

namespace shop_states {
inline constexpr const char* Playing = "sonando";
inline constexpr const char* Stopped = "parado";
inline constexpr const char* OutOfHours = "fuera de horario";
inline constexpr const char* NoOutput = "sin salida de sonido";
inline constexpr const char* NothingToPlay = "sin archivos que reproducir";
}  // namespace shop_states

inline constexpr const char* ShopStatusHeader = "fecha;hora;estado;sonando;\xC3\xBAltimo fallo\r\n";

struct ShopStatus {
  std::string state = shop_states::Stopped;
  std::string playing;    // the path of what sounds (UTF-8); empty when nothing
  std::string lastFault;  // UTF-8; empty when nothing failed in this run

  bool operator==(const ShopStatus&) const = default;
};

// The state made from the programme's events. Record is called on the thread
// that runs the programme; Current on any other.
class ShopStatusTracker : public PlayLogSink {
 public:
  void Record(const PlayEvent& event) noexcept override;
  ShopStatus Current() const;

 private:
  mutable std::mutex mutex_;
  ShopStatus status_;
  // Starts that failed since the last one that sounded.
  int failedInARow_ = 0;
};

// The whole file for a status written at `local`.
std::string ShopStatusText(const std::tm& local, const ShopStatus& status);
