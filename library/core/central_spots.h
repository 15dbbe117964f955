// The announcements of a shop that follows a central folder: while it does,
// its announcement list is the files of the folder's locuciones/ (every
// file of an announcement type, in name order, sub-folders ignored), taken
// only once whole. What the head office's synchronisation writes meanwhile
// is left alone: names beginning with '.' or '~' (Syncthing writes
// ".syncthing.<name>.tmp" and renames it when whole), Syncthing's conflict
// copies ("*.sync-conflict-*"), and a file whose size or time changed in the
// last few seconds, until it has stayed the same for as long.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lists/core/play_list.h"
#include "lists/core/removal_listener.h"

// The central folder's sub-folder of spots.
inline constexpr const char* CentralSpotsFolderName = "locuciones";

// What "Agregar locuci\xF3n" and "Quitar locuciones" say while the list
// follows a central folder (Windows-1252 bytes).
inline constexpr const char* FollowedListText =
    "La lista de locuciones sigue la carpeta central de la cadena: se a\xF1"
    "aden y se quitan locuciones en su carpeta locuciones.";

// How long a file's size and time must have stayed the same to be taken.
inline constexpr std::chrono::seconds SpotSettleTime{5};

// Whether a file of this name in locuciones/ may be one of the list's spots:
// an announcement type (.wav, .mp3, .wma, in any case), not a name the
// synchronisation writes while it works, and one a list file can hold.
bool SpotFileName(std::string_view name);

// One file of a folder, as a look at it saw it.
struct SeenFile {
  std::string Name;
  std::uint64_t Size = 0;
  // The modification time, in nanoseconds since the epoch.
  std::int64_t ModifiedNs = 0;

  bool operator==(const SeenFile&) const = default;
};

// The regular files of `folder` whose names SpotFileName takes, with their
// sizes and times, in name order; nothing, with the system's words in
// `error`, when the folder cannot be read. It reads the file system and may
// block for as long as a share does: call it on a thread that may be left
// behind.
std::optional<std::vector<SeenFile>> LookAtSpotsFolder(const std::string& folder, std::string* error);

// Which of the files seen are whole: a file is taken once its size and time
// have been the same for SpotSettleTime, counted from the look that first
// saw them so, or at once when its time is older than that. A file taken
// stays taken while it is there, whatever happens to it later, so that a
// spot being replaced keeps its row.
class SettledSpots {
 public:
  using Clock = std::chrono::steady_clock;

  // A look made at `now`, when the system's clock read `wallNowNs` (the
  // files' times are on that clock). Returns the names taken, in name order.
  std::vector<std::string> Look(const std::vector<SeenFile>& files, Clock::time_point now,
                                std::int64_t wallNowNs);

  // When the next look would take a file that is not taken yet; nothing when
  // every file seen is taken.
  std::optional<Clock::time_point> NextLookDue() const { return nextLookDue_; }

 private:
  struct Seen {
    std::uint64_t size = 0;
    std::int64_t modifiedNs = 0;
    Clock::time_point sameSince;
    bool taken = false;
  };
  std::map<std::string, Seen> seen_;
  std::optional<Clock::time_point> nextLookDue_;
};

// Makes `list` the spots `names` of `spotsFolder` (their paths are the
// folder joined with each name). The rows of any other path, and a second
// row of one path, are taken out as a user's removal takes them out
// (RemoveSelectedRows, without a question: the head office decided), with
// what that does to the markers and to the turn that `listener` keeps; then
// the names without a row become rows at the end, in the order given and
// without a marker. The rows that stay keep their order. Returns whether the
// list changed.
bool FollowSpots(PlayList& list, const std::string& spotsFolder, const std::vector<std::string>& names,
                 RemovalListener& listener);
