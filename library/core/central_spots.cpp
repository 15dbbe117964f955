/*
 * Looks at a folder of spots, decides which files have stopped changing, and brings the
 * announcement list in line with them. The names pass from LookAtSpotsFolder through
 * SettledSpots::Look to FollowSpots, which joins them to the folder. Only SettledSpots remembers
 * anything between looks, so the same object has to be given each look in turn.
 */
#include "library/core/central_spots.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <set>

#include "library/core/removal.h"
#include "library/core/state_files.h"
#include "text/core/file_path.h"

namespace {

// `suffix` must be in lower case: only the characters of `name` are folded.
bool EndsWithFolded(std::string_view name, std::string_view suffix) {
  if (name.size() < suffix.size()) return false;
  const std::string_view end = name.substr(name.size() - suffix.size());
  return std::equal(end.begin(), end.end(), suffix.begin(), [](char a, char b) {
    return std::tolower(static_cast<unsigned char>(a)) == static_cast<unsigned char>(b);
  });
}

std::int64_t Nanoseconds(const struct timespec& time) {
  return static_cast<std::int64_t>(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
}

}  // namespace

bool SpotFileName(std::string_view name) {
  if (name.empty() || name.front() == '.' || name.front() == '~') return false;
  if (name.find(".sync-conflict-") != std::string_view::npos) return false;
  if (!ListFileCanHold(std::string(name))) return false;
  return EndsWithFolded(name, ".wav") || EndsWithFolded(name, ".mp3") || EndsWithFolded(name, ".wma");
}

std::optional<std::vector<SeenFile>> LookAtSpotsFolder(const std::string& folder, std::string* error) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // Once fdopendir succeeds, the stream owns `fd`: closedir closes it, and fstatat may use it
  // until then. When it fails, `fd` is still ours to close.
  DIR* directory = fd < 0 ? nullptr : ::fdopendir(fd);
  if (!directory) {
    // The text is taken before close, which may change errno.
    if (error) *error = std::strerror(errno);
    if (fd >= 0) ::close(fd);
    return std::nullopt;
  }
  std::vector<SeenFile> files;
  for (;;) {
    // readdir returns null both at the end and on an error, and only errno tells them apart. A
    // failed fstatat on the previous entry may have left it set, so it is cleared before each
    // call.
    errno = 0;
    const dirent* entry = ::readdir(directory);
    if (!entry) break;
    if (!SpotFileName(entry->d_name)) continue;
    struct stat info {};
    // A sub-folder, a link to one, and a file gone since the listing are left out.
    if (::fstatat(fd, entry->d_name, &info, 0) != 0 || !S_ISREG(info.st_mode)) continue;
    files.push_back({entry->d_name, static_cast<std::uint64_t>(info.st_size), Nanoseconds(info.st_mtim)});
  }
  const int readError = errno;
  ::closedir(directory);
  if (readError != 0) {
    if (error) *error = std::strerror(readError);
    return std::nullopt;
  }
  std::sort(files.begin(), files.end(), [](const SeenFile& a, const SeenFile& b) { return a.Name < b.Name; });
  return files;
}

std::vector<std::string> SettledSpots::Look(const std::vector<SeenFile>& files, Clock::time_point now,
                                            std::int64_t wallNowNs) {
  const auto settleNs = std::chrono::duration_cast<std::chrono::nanoseconds>(SpotSettleTime).count();
  // Built afresh from this look, so a file that has gone is forgotten; if it comes back, it has to
  // settle again.
  std::map<std::string, Seen> seen;
  std::vector<std::string> taken;
  nextLookDue_.reset();
  for (const SeenFile& file : files) {
    Seen entry;
    const auto before = seen_.find(file.Name);
    if (before != seen_.end()) {
      entry = before->second;
      // Any difference restarts the wait, even a smaller size or an older time. `taken` is left as
      // it was.
      if (entry.size != file.Size || entry.modifiedNs != file.ModifiedNs) entry.sameSince = now;
    } else {
      entry.sameSince = now;
    }
    entry.size = file.Size;
    entry.modifiedNs = file.ModifiedNs;
    // Old enough by its own time, or seen the same for long enough by ours
    // (a share's clock may run ahead of the shop's).
    if (!entry.taken && (wallNowNs - file.ModifiedNs >= settleNs || now - entry.sameSince >= SpotSettleTime))
      entry.taken = true;
    if (entry.taken) {
      taken.push_back(file.Name);
    } else {
      // A file first seen at 100 s is due at 105 s if it stays the same. The earliest of these
      // times is kept.
      const Clock::time_point due = entry.sameSince + SpotSettleTime;
      if (!nextLookDue_ || due < *nextLookDue_) nextLookDue_ = due;
    }
    seen.emplace(file.Name, entry);
  }
  seen_ = std::move(seen);
  std::sort(taken.begin(), taken.end());
  return taken;
}

bool FollowSpots(PlayList& list, const std::string& spotsFolder, const std::vector<std::string>& names,
                 RemovalListener& listener) {
  std::set<std::string> wanted;
  for (const std::string& name : names) wanted.insert(JoinPath(spotsFolder, name));
  std::set<std::string> kept;
  std::vector<bool> out(list.RowCount(), false);
  bool anyOut = false;
  for (std::size_t row = 0; row < list.RowCount(); ++row) {
    const std::string& path = list.Row(row).SubItems[0];
    // `kept` gets a path at its first wanted row; a second row of it fails the insert and goes
    // out.
    if (wanted.count(path) == 0 || !kept.insert(path).second) out[row] = anyOut = true;
  }
  if (anyOut) RemoveSelectedRows(list, out, list.RowCount(), listener);
  std::vector<ListEntry> added;
  for (const std::string& name : names) {
    ListEntry row;
    row.SubItems[0] = JoinPath(spotsFolder, name);
    // `kept` now holds the paths that have a row, so a name given twice is added once.
    if (kept.insert(row.SubItems[0]).second) added.push_back(std::move(row));
  }
  const bool anyAdded = !added.empty();
  if (anyAdded) list.Append(std::move(added));
  return anyOut || anyAdded;
}
