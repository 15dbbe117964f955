// The shop's play logs sent back to the head office: every monthly log of the
// start folder (`registro-AAAA-MM.csv`) has its copy in the shop's own folder
// of the central folder, `registros/<tienda>/`, with the same name.
//
// Each copy is written whole through ReplaceFileWhole (a temporary renamed
// over it), never appended to. The copy then always holds whole lines that
// the shop's log held, even after a crash in the middle of a write, and the
// synchronisation (Syncthing) never sees a file growing under its scan nor
// sends half a line; a copy whose writes failed (the central folder on a
// share that is gone, a full disk) is simply written again, whole, at the
// next round, so nothing is lost and nothing is sent twice. A month's log is
// small (a megabyte at most for a shop that plays all day), and a block
// synchronisation sends only the blocks that changed. The lines are copied up
// to the last line end: a line the player is still writing waits for the next
// round.
#pragma once

#include <ctime>
#include <map>
#include <string>
#include <sys/types.h>

// The central folder's sub-folder in which each shop writes its own folder.
inline constexpr const char* ChainLogsFolderName = "registros";

// Whether `name` is a monthly log's: "registro-" AAAA "-" MM ".csv".
bool IsMonthLogName(const std::string& name);

// `central`/registros/`shop`.
std::string ShopReturnFolder(const std::string& central, const std::string& shop);

// Makes `central`/registros/`shop` where it is missing, never `central`
// itself: a central folder that is not there (a share not mounted) is not
// made on the local disk. Returns the empty text, or the path and the
// system's words.
std::string MakeShopReturnFolder(const std::string& central, const std::string& shop);

class LogReturn {
 public:
  // Copies every log of `startFolder` whose copy in `shopFolder` is missing or
  // is not what the last round wrote, or whose log has changed since. Returns
  // the empty text, or the first failure (the path and the system's words);
  // the logs that failed are tried again at the next round.
  std::string CatchUp(const std::string& startFolder, const std::string& shopFolder);

 private:
  struct Copied {
    off_t logSize = 0;
    std::timespec logTime{};
    off_t copySize = -1;
  };
  // By the copy's path.
  std::map<std::string, Copied> copied_;
};
