#include "library/core/state_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <system_error>
#include <utility>
#include <vector>

#include "library/core/int_conversion.h"
#include "library/core/safe_replace.h"
#include "text/core/file_path.h"
#include "text/core/windows1252.h"

namespace {

constexpr const char* LineEnd = "\r\n";
constexpr char EndOfFileByte = '\x1A';

// Replaces directory/name with `content` whole.
void ReplaceFile(const std::string& directory, const char* name, const std::string& content) {
  try {
    ReplaceFileWhole(JoinPath(directory, name), content);
  } catch (const FileReplaceError& e) {
    throw StateFileError(e.what());
  }
}

std::string ConfigText(const ScheduleSettings& settings) {
  std::string text;
  for (int i = 0; i < 3; ++i) text += std::string("1") + LineEnd;
  text += std::to_string(settings.TracksBetweenBreaks) + LineEnd;
  text += std::to_string(settings.AnnouncementsPerBreak) + LineEnd;
  text += std::string(settings.RandomOrder ? "1" : "0") + LineEnd;
  return text;
}

// The rows of the list, then the rows the load kept hidden, then what the file
// held from its end-of-file byte on.
std::string ListText(const PlayList& list, const std::vector<ListEntry>& hidden, const std::string& tail) {
  std::size_t size = tail.size();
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
  text += tail;
  return text;
}

std::string SystemText(int error) { return std::system_category().message(error); }

// A state file as the load found it: its bytes up to its end-of-file byte,
// and in `tail` the bytes from that byte on; or none, with the system's text
// when the file is there but could not be read.
struct StateFileData {
  std::optional<std::string> bytes;
  std::string failure = {};
  std::string tail = {};
};

StateFileData ReadStateFile(const std::string& path) {
  WholeFile file = ReadFileAsLoaded(path);
  if (!file.bytes) return {std::nullopt, std::move(file.failure)};
  std::string data = std::move(*file.bytes);
  std::string tail;
  const std::size_t end = data.find(EndOfFileByte);
  if (end != std::string::npos) {
    tail = data.substr(end);
    data.resize(end);
  }
  return {std::move(data), {}, std::move(tail)};
}

// The data of `name` in `directory`; a file that is there but cannot be read
// is noted in `report`. The bytes from the end-of-file byte on go to `tail`
// when it is given.
std::optional<std::string> ReadStateFile(const std::string& directory, const char* name, LoadReport& report,
                                         std::string* tail = nullptr) {
  StateFileData file = ReadStateFile(JoinPath(directory, name));
  if (!file.failure.empty()) report.unreadable.push_back({name, std::move(file.failure)});
  if (tail) *tail = std::move(file.tail);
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

// Rows beyond what the list takes go to `hidden`, in file order, and what the
// file holds from its end-of-file byte on to `tail`.
void LoadList(const std::string& directory, const char* name, PlayList& list, std::vector<ListEntry>& hidden,
              std::string& tail, LoadReport& report) {
  const std::optional<std::string> data = ReadStateFile(directory, name, report, &tail);
  if (!data) return;
  const std::size_t room = MaxListRows - std::min(MaxListRows, list.RowCount());
  std::vector<ListEntry> rows;
  // Two lines a row: the rows are placed once, never moved by a growth.
  rows.reserve(
      std::min(room, static_cast<std::size_t>(std::count(data->begin(), data->end(), '\n')) / 2 + 1));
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

WholeFile ReadFileAsLoaded(const std::string& path) {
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
    return {std::nullopt,
            S_ISDIR(info.st_mode) ? SystemText(EISDIR) : std::string("no es un archivo normal")};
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
  return {std::move(data)};
}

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
    ReplaceFile(directory, TrackListFileName, ListText(tracks, loaded.hiddenTracks, loaded.tracksTail));
  if (!announcements.Empty() && !loaded.LeftAsItWas(AnnouncementListFileName))
    ReplaceFile(directory, AnnouncementListFileName,
                ListText(announcements, loaded.hiddenAnnouncements, loaded.announcementsTail));
}

void ClearHiddenMarkers(LoadReport& loaded) {
  for (std::vector<ListEntry>* rows : {&loaded.hiddenTracks, &loaded.hiddenAnnouncements})
    for (ListEntry& row : *rows) row.Caption.clear();
}

std::string HiddenRowsMessage(const LoadReport& loaded, const PlayList& tracks,
                              const PlayList& announcements) {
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

LoadReport LoadState(const std::string& directory, ScheduleSettings& settings, PlayList& tracks,
                     PlayList& announcements) {
  LoadReport report = LoadConfigAndTracks(directory, settings, tracks);
  LoadAnnouncements(directory, announcements, report);
  return report;
}

LoadReport LoadConfigAndTracks(const std::string& directory, ScheduleSettings& settings, PlayList& tracks) {
  LoadReport report;
  if (const std::optional<std::string> config = ReadStateFile(directory, ConfigFileName, report)) {
    LineReader reader(*config);
    reader.Next();
    settings.ConfigLoaded = 1;
    reader.Next();
    reader.Next();
    settings.TracksBetweenBreaks = ConvertLine(reader.Next());
    settings.AnnouncementsPerBreak = ConvertLine(reader.Next());
    settings.RandomOrder = reader.Next() == "1";
  }
  LoadList(directory, TrackListFileName, tracks, report.hiddenTracks, report.tracksTail, report);
  return report;
}

void LoadAnnouncements(const std::string& directory, PlayList& announcements, LoadReport& report) {
  LoadList(directory, AnnouncementListFileName, announcements, report.hiddenAnnouncements,
           report.announcementsTail, report);
}
