#include "library/core/state_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <random>
#include <system_error>
#include <utility>
#include <vector>

#include "library/core/int_conversion.h"

namespace {

constexpr const char* LineEnd = "\r\n";
constexpr char EndOfFileByte = '\x1A';

std::string JoinPath(const std::string& directory, const char* name) {
  if (directory.empty()) return name;
  if (directory.back() == '/') return directory + name;
  return directory + "/" + name;
}

std::string DirectoryOrCurrent(const std::string& directory) {
  return directory.empty() ? std::string(".") : directory;
}

[[noreturn]] void Fail(const std::string& path, int error) {
  throw StateFileError(path + ": " + std::system_category().message(error));
}

// Temporaries are hidden files named after the file they will replace, so a
// save killed half-way leaves nothing that looks like state, and the next save
// of the same file can recognise and remove what was left.
std::string TemporaryPrefix(const char* name) { return std::string(".") + name + ".saving-"; }

void RemoveLeftoverTemporaries(const std::string& directory, const char* name) {
  const std::string prefix = TemporaryPrefix(name);
  DIR* dir = opendir(DirectoryOrCurrent(directory).c_str());
  if (!dir) return;  // the save itself will report what is wrong with the folder
  std::vector<std::string> leftovers;
  while (const dirent* entry = readdir(dir)) {
    if (std::strncmp(entry->d_name, prefix.c_str(), prefix.size()) == 0) leftovers.emplace_back(entry->d_name);
  }
  closedir(dir);
  for (const std::string& leftover : leftovers) unlink(JoinPath(directory, leftover.c_str()).c_str());
}

// The temporary file being written; removed unless it was put in place.
class TemporaryFile {
 public:
  TemporaryFile(const std::string& directory, const char* name, const std::string& target) : target_(target) {
    static std::mt19937_64 generator{std::random_device{}()};
    const std::string prefix = JoinPath(directory, TemporaryPrefix(name).c_str());
    for (int attempt = 0; attempt < 100; ++attempt) {
      path_ = prefix + std::to_string(getpid()) + "-" + std::to_string(generator() % 1000000000ull);
      // 0666 under the umask: the same permissions a newly created file gets.
      fd_ = open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
      if (fd_ >= 0) return;
      if (errno != EEXIST) Fail(target_, errno);
    }
    Fail(target_, EEXIST);
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;
  ~TemporaryFile() {
    if (fd_ >= 0) close(fd_);
    if (!placed_) unlink(path_.c_str());
  }

  void Write(const std::string& bytes) {
    const char* data = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
      const ssize_t written = ::write(fd_, data, left);
      if (written < 0) {
        if (errno == EINTR) continue;
        Fail(target_, errno);
      }
      data += written;
      left -= static_cast<std::size_t>(written);
    }
  }

  void SyncAndClose() {
    if (fsync(fd_) != 0) Fail(target_, errno);
    const int fd = std::exchange(fd_, -1);
    if (close(fd) != 0) Fail(target_, errno);
  }

  void PutInPlace() {
    if (rename(path_.c_str(), target_.c_str()) != 0) Fail(target_, errno);
    placed_ = true;
  }

 private:
  std::string target_;
  std::string path_;
  int fd_ = -1;
  bool placed_ = false;
};

void SyncDirectory(const std::string& directory) {
  const std::string path = DirectoryOrCurrent(directory);
  const int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) Fail(path, errno);
  // Some file systems cannot sync a directory; the rename is then as durable
  // as they make it.
  if (fsync(fd) != 0 && errno != EINVAL) {
    const int error = errno;
    close(fd);
    Fail(path, error);
  }
  close(fd);
}

// Replaces directory/name with `content` whole: the old file stays as it was
// until the new one is complete and synced.
void ReplaceFile(const std::string& directory, const char* name, const std::string& content) {
  const std::string target = JoinPath(directory, name);
  RemoveLeftoverTemporaries(directory, name);
  TemporaryFile file(directory, name, target);
  file.Write(content);
  file.SyncAndClose();
  file.PutInPlace();
  SyncDirectory(directory);
}

std::string ConfigText(const ScheduleSettings& settings) {
  std::string text;
  for (int i = 0; i < 3; ++i) text += std::string("1") + LineEnd;
  text += std::to_string(settings.TracksBetweenBreaks()) + LineEnd;
  text += std::to_string(settings.AnnouncementsPerBreak()) + LineEnd;
  text += std::string(settings.RandomOrder() ? "1" : "0") + LineEnd;
  return text;
}

std::string ListText(const PlayList& list) {
  std::size_t size = 0;
  for (const ListEntry& row : list.Rows()) size += row.Caption.size() + row.SubItems[0].size() + 4;
  std::string text;
  text.reserve(size);
  for (const ListEntry& row : list.Rows()) {
    text += row.Caption;
    text += LineEnd;
    text += row.SubItems[0];
    text += LineEnd;
  }
  return text;
}

// The bytes of a state file up to its end-of-file byte, or nothing when it
// cannot be opened. Only the opening is checked: a read that fails later ends
// the data there.
std::optional<std::string> ReadStateFile(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return std::nullopt;
  struct stat info {};
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    close(fd);
    return std::nullopt;
  }
  std::string data;
  data.reserve(static_cast<std::size_t>(info.st_size));
  char buffer[65536];
  for (;;) {
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    data.append(buffer, static_cast<std::size_t>(got));
  }
  close(fd);
  const std::size_t end = data.find(EndOfFileByte);
  if (end != std::string::npos) data.resize(end);
  return data;
}

// Lines end at LF or CR LF; a lone CR is part of the line. Past the end every
// line reads as empty.
class LineReader {
 public:
  explicit LineReader(const std::string& data) : data_(data) {}
  bool AtEnd() const { return pos_ >= data_.size(); }
  std::string Next() {
    if (AtEnd()) return {};
    const std::size_t first = pos_;
    const std::size_t lf = data_.find('\n', first);
    if (lf == std::string::npos) {
      pos_ = data_.size();
      return data_.substr(first);
    }
    pos_ = lf + 1;
    const std::size_t end = lf > first && data_[lf - 1] == '\r' ? lf - 1 : lf;
    return data_.substr(first, end - first);
  }

 private:
  const std::string& data_;
  std::size_t pos_ = 0;
};

std::int32_t ConvertLine(const std::string& line) {
  const std::optional<std::int32_t> value = ParseInteger(line);
  if (!value) throw ConversionError("'" + line + "' is not a valid integer value");
  return *value;
}

void LoadList(const std::string& path, PlayList& list, LoadReport& report) {
  const std::optional<std::string> data = ReadStateFile(path);
  if (!data) return;
  const std::size_t room = MaxListRows - std::min(MaxListRows, list.RowCount());
  std::vector<ListEntry> rows;
  LineReader reader(*data);
  while (!reader.AtEnd()) {
    if (rows.size() == room) {
      report.listTruncated = true;
      break;
    }
    ListEntry row;
    row.Caption = reader.Next();
    row.SubItems[0] = reader.Next();
    rows.push_back(std::move(row));
  }
  if (!rows.empty()) list.Append(std::move(rows));
}

}  // namespace

bool ListFileCanHold(const std::string& path) {
  return path.find_first_of(std::string("\n\r") + EndOfFileByte) == std::string::npos;
}

void SaveState(const std::string& directory, const ScheduleSettings& settings, const PlayList& tracks,
               const PlayList& announcements) {
  ReplaceFile(directory, ConfigFileName, ConfigText(settings));
  if (!tracks.Empty()) ReplaceFile(directory, TrackListFileName, ListText(tracks));
  if (!announcements.Empty()) ReplaceFile(directory, AnnouncementListFileName, ListText(announcements));
}

LoadReport LoadState(const std::string& directory, PlaybackState& state, EditableSettings& settings,
                     PlayList& tracks, PlayList& announcements) {
  LoadReport report;
  if (const std::optional<std::string> config = ReadStateFile(JoinPath(directory, ConfigFileName))) {
    LineReader reader(*config);
    reader.Next();
    state.ConfigLoaded = 1;
    reader.Next();
    reader.Next();
    settings.SetTracksBetweenBreaks(ConvertLine(reader.Next()));
    settings.SetAnnouncementsPerBreak(ConvertLine(reader.Next()));
    settings.SetRandomOrder(reader.Next() == "1");
  }
  LoadList(JoinPath(directory, TrackListFileName), tracks, report);
  LoadList(JoinPath(directory, AnnouncementListFileName), announcements, report);
  return report;
}
