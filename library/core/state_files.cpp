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

#include "display/core/windows1252.h"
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

// The rows of the list, then the rows the load kept hidden.
std::string ListText(const PlayList& list, const std::vector<ListEntry>& hidden) {
  std::size_t size = 0;
  for (const auto* rows : {&list.Rows(), &hidden})
    for (const ListEntry& row : *rows) size += row.Caption.size() + row.SubItems[0].size() + 4;
  std::string text;
  text.reserve(size);
  for (const auto* rows : {&list.Rows(), &hidden}) {
    for (const ListEntry& row : *rows) {
      text += row.Caption;
      text += LineEnd;
      text += row.SubItems[0];
      text += LineEnd;
    }
  }
  return text;
}

std::string SystemText(int error) { return std::system_category().message(error); }

// A state file as the load found it: its bytes up to its end-of-file byte;
// or none, with the system's text when the file is there but could not be
// read (access denied, a folder of that name, a failing read), and without
// one when there is no such file.
struct StateFileData {
  std::optional<std::string> bytes;
  std::string failure;
};

StateFileData ReadStateFile(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    if (errno == ENOENT || errno == ENOTDIR) return {};
    return {std::nullopt, SystemText(errno)};
  }
  struct stat info {};
  if (fstat(fd, &info) != 0) {
    const int error = errno;
    close(fd);
    return {std::nullopt, SystemText(error)};
  }
  if (!S_ISREG(info.st_mode)) {
    close(fd);
    // A folder, a pipe or a device of that name: not a state file.
    return {std::nullopt, S_ISDIR(info.st_mode) ? SystemText(EISDIR) : std::string("no es un archivo normal")};
  }
  std::string data;
  data.reserve(static_cast<std::size_t>(info.st_size));
  char buffer[65536];
  for (;;) {
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      const int error = errno;
      close(fd);
      return {std::nullopt, SystemText(error)};
    }
    if (got == 0) break;
    data.append(buffer, static_cast<std::size_t>(got));
  }
  close(fd);
  const std::size_t end = data.find(EndOfFileByte);
  if (end != std::string::npos) data.resize(end);
  return {std::move(data), {}};
}

// The data of `name` in `directory`; a file that is there but cannot be read
// is noted in `report`.
std::optional<std::string> ReadStateFile(const std::string& directory, const char* name, LoadReport& report) {
  StateFileData file = ReadStateFile(JoinPath(directory, name));
  if (!file.failure.empty()) report.unreadable.push_back({name, std::move(file.failure)});
  return std::move(file.bytes);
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

// Rows beyond what the list takes go to `hidden`, in file order.
void LoadList(const std::string& directory, const char* name, PlayList& list, std::vector<ListEntry>& hidden,
              LoadReport& report) {
  const std::optional<std::string> data = ReadStateFile(directory, name, report);
  if (!data) return;
  const std::size_t room = MaxListRows - std::min(MaxListRows, list.RowCount());
  std::vector<ListEntry> rows;
  LineReader reader(*data);
  while (!reader.AtEnd()) {
    ListEntry row;
    row.Caption = reader.Next();
    row.SubItems[0] = reader.Next();
    (rows.size() < room ? rows : hidden).push_back(std::move(row));
  }
  if (!hidden.empty()) report.listTruncated = true;
  if (!rows.empty()) list.Append(std::move(rows));
}

std::string HiddenRowsLine(const char* name, const PlayList& list, const std::vector<ListEntry>& hidden) {
  return Windows1252ToUtf8(std::string(name) + " tiene " + std::to_string(list.RowCount() + hidden.size()) +
                           " elementos y la lista solo puede mostrar " + std::to_string(list.RowCount()) +
                           ": los " + std::to_string(hidden.size()) +
                           " \xFAltimos no se muestran ni se reproducen, pero se conservan en el archivo "
                           "al guardar, detr\xE1s de los dem\xE1s.");
}

}  // namespace

bool LoadReport::LeftAsItWas(const std::string& name) const {
  return std::any_of(unreadable.begin(), unreadable.end(),
                     [&name](const UnreadableFile& file) { return file.name == name; });
}

bool ListFileCanHold(const std::string& path) {
  return path.find_first_of(std::string("\n\r") + EndOfFileByte) == std::string::npos;
}

void SaveState(const std::string& directory, const ScheduleSettings& settings, const PlayList& tracks,
               const PlayList& announcements, const LoadReport& loaded) {
  if (!loaded.LeftAsItWas(ConfigFileName)) ReplaceFile(directory, ConfigFileName, ConfigText(settings));
  if (!tracks.Empty() && !loaded.LeftAsItWas(TrackListFileName))
    ReplaceFile(directory, TrackListFileName, ListText(tracks, loaded.hiddenTracks));
  if (!announcements.Empty() && !loaded.LeftAsItWas(AnnouncementListFileName))
    ReplaceFile(directory, AnnouncementListFileName, ListText(announcements, loaded.hiddenAnnouncements));
}

std::string HiddenRowsMessage(const LoadReport& loaded, const PlayList& tracks, const PlayList& announcements) {
  std::string text;
  if (!loaded.hiddenTracks.empty()) text = HiddenRowsLine(TrackListFileName, tracks, loaded.hiddenTracks);
  if (!loaded.hiddenAnnouncements.empty()) {
    if (!text.empty()) text += "\n";
    text += HiddenRowsLine(AnnouncementListFileName, announcements, loaded.hiddenAnnouncements);
  }
  return text;
}

std::string LeftAsTheyWereMessage(const LoadReport& loaded) {
  std::string text;
  for (const UnreadableFile& file : loaded.unreadable) {
    if (!text.empty()) text += "\n";
    // The system's text is shown as it comes; only the program's words are
    // decoded.
    text += file.name + Windows1252ToUtf8(" no se ha guardado: no se pudo leer al arrancar (") + file.reason +
            Windows1252ToUtf8(") y se ha dejado como estaba.");
  }
  return text;
}

LoadReport LoadState(const std::string& directory, PlaybackState& state, EditableSettings& settings,
                     PlayList& tracks, PlayList& announcements) {
  LoadReport report;
  if (const std::optional<std::string> config = ReadStateFile(directory, ConfigFileName, report)) {
    LineReader reader(*config);
    reader.Next();
    state.ConfigLoaded = 1;
    reader.Next();
    reader.Next();
    settings.SetTracksBetweenBreaks(ConvertLine(reader.Next()));
    settings.SetAnnouncementsPerBreak(ConvertLine(reader.Next()));
    settings.SetRandomOrder(reader.Next() == "1");
  }
  LoadList(directory, TrackListFileName, tracks, report.hiddenTracks, report);
  LoadList(directory, AnnouncementListFileName, announcements, report.hiddenAnnouncements, report);
  return report;
}
