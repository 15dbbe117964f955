/*
 * Turns measurement records into the text of a cache and back, and carries that text to and from
 * disk. Formatting writes a header, one line per record and an end line over all of it; parsing
 * starts from that end line and goes through the records only once count and checksum have been
 * read and the checksum agrees. The two must change together, since field order, escaping and the
 * bytes under the checksum have to match. Reading turns every failure into an empty list, while a
 * failed write reaches the caller as an exception.
 */
#include "levelling/core/loudness_cache.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

#include "library/core/safe_replace.h"
#include "text/core/file_path.h"

namespace {

// Compared byte for byte when parsing, so changing this text makes existing caches unreadable and
// their files are measured again.
constexpr const char* Header = "tandemia-niveles 1\n";
constexpr const char* EndTag = "fin ";
// A cache of 65,535 rows in each list is a few megabytes; a file far larger
// is not one of ours.
constexpr std::size_t MaxCacheBytes = 64u << 20;

std::uint64_t Checksum(const char* data, std::size_t size) {
  std::uint64_t hash = 14695981039346656037ull;  // FNV-1a, 64 bits
  for (std::size_t i = 0; i < size; ++i) {
    // The cast matters where char is signed: a byte such as 0xE9 would otherwise be sign-extended
    // and flip the upper bits of the hash as well.
    hash ^= static_cast<unsigned char>(data[i]);
    hash *= 1099511628211ull;
  }
  return hash;
}

// A path on one line: backslash, line feed, carriage return and NUL escaped.
void AppendEscaped(std::string& out, const std::string& path) {
  for (const char c : path) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\0': out += "\\0"; break;
      default: out += c;
    }
  }
}

// Undoes AppendEscaped. An unknown escape, or a backslash with nothing after it, gives nullopt,
// and the caller then refuses the whole cache.
std::optional<std::string> Unescape(std::string_view text) {
  std::string path;
  path.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') {
      path += text[i];
      continue;
    }
    if (++i == text.size()) return std::nullopt;
    switch (text[i]) {
      case '\\': path += '\\'; break;
      case 'n': path += '\n'; break;
      case 'r': path += '\r'; break;
      case '0': path += '\0'; break;
      default: return std::nullopt;
    }
  }
  return path;
}

// Three decimals whatever the locale: -23.04567 is written as -23.046. Minus infinity, the level
// of silence, has its own spelling, which ParseLevel looks for.
void AppendNumber(std::string& out, double value) {
  if (std::isinf(value) && value < 0) {
    out += "-inf";
    return;
  }
  char buffer[32];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 3);
  out.append(buffer, result.ptr);
}

// The next field of `line` up to a space; false when there is none.
bool NextField(std::string_view& line, std::string_view& field) {
  const std::size_t space = line.find(' ');
  if (space == std::string_view::npos) return false;
  field = line.substr(0, space);
  line.remove_prefix(space + 1);
  return true;
}

template <typename Number>
bool ParseWhole(std::string_view field, Number& value) {
  // from_chars stops at the first character it can't use, so the end is compared too: "12x" is
  // refused, as are an empty field and a number too large for the type.
  const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value);
  return error == std::errc() && end == field.data() + field.size() && !field.empty();
}

bool ParseLevel(std::string_view field, double& value) {
  if (field == "-inf") {
    value = -std::numeric_limits<double>::infinity();
    return true;
  }
  const auto [end, error] =
      std::from_chars(field.data(), field.data() + field.size(), value, std::chars_format::fixed);
  // from_chars also accepts "inf" and "nan"; isfinite refuses them, leaving "-inf" as the one
  // spelling without a finite value.
  return error == std::errc() && end == field.data() + field.size() && !field.empty() && std::isfinite(value);
}

}  // namespace

std::string FormatLoudnessCache(const std::vector<LoudnessRecord>& records) {
  std::string text = Header;
  for (const LoudnessRecord& record : records) {
    text += std::to_string(record.stamp.size);
    text += ' ';
    text += std::to_string(record.stamp.modifiedNanoseconds);
    text += ' ';
    AppendNumber(text, record.measured.loudness);
    text += ' ';
    AppendNumber(text, record.measured.truePeak);
    text += ' ';
    // The path goes last because it may hold spaces: the parser takes four fields and keeps the
    // rest of the line as the path.
    AppendEscaped(text, record.path);
    text += '\n';
  }
  char end[64];
  // The checksum is taken before the end line is added, so it covers the header and the records up
  // to their last line feed.
  std::snprintf(end, sizeof end, "%s%zu %016llx\n", EndTag, records.size(),
                static_cast<unsigned long long>(Checksum(text.data(), text.size())));
  return text + end;
}

std::optional<std::vector<LoudnessRecord>> ParseLoudnessCache(const std::string& text) {
  const std::string_view all(text);
  // The search starts before the final line feed. With a header alone it finds none, npos + 1
  // wraps to 0, and the header fails the EndTag test below; past that test, lastStart is never
  // inside the header.
  if (!all.starts_with(Header) || all.empty() || all.back() != '\n') return std::nullopt;
  // The last line: "fin <count> <checksum>".
  const std::size_t lastStart = all.rfind('\n', all.size() - 2) + 1;
  std::string_view last = all.substr(lastStart, all.size() - lastStart - 1);
  if (!last.starts_with(EndTag)) return std::nullopt;
  last.remove_prefix(std::string_view(EndTag).size());
  std::string_view countField;
  std::size_t count = 0;
  std::uint64_t checksum = 0;
  // Once the count is taken off, exactly the 16 hexadecimal digits written by "%016llx" must
  // remain.
  if (!NextField(last, countField) || !ParseWhole(countField, count) || last.size() != 16)
    return std::nullopt;
  const auto [end, error] = std::from_chars(last.data(), last.data() + last.size(), checksum, 16);
  if (error != std::errc() || end != last.data() + last.size()) return std::nullopt;
  if (Checksum(text.data(), lastStart) != checksum) return std::nullopt;

  std::vector<LoudnessRecord> records;
  std::size_t lines = 0;
  std::string_view body =
      all.substr(std::string_view(Header).size(), lastStart - std::string_view(Header).size());
  while (!body.empty()) {
    // Always found: the body ends just after a line feed, or is empty when there are no records.
    const std::size_t lineEnd = body.find('\n');
    std::string_view line = body.substr(0, lineEnd);
    body.remove_prefix(lineEnd + 1);
    LoudnessRecord record;
    std::string_view field;
    if (!NextField(line, field) || !ParseWhole(field, record.stamp.size)) return std::nullopt;
    if (!NextField(line, field) || !ParseWhole(field, record.stamp.modifiedNanoseconds)) return std::nullopt;
    if (!NextField(line, field) || !ParseLevel(field, record.measured.loudness)) return std::nullopt;
    if (!NextField(line, field) || !ParseLevel(field, record.measured.truePeak)) return std::nullopt;
    std::optional<std::string> path = Unescape(line);
    if (!path || path->empty()) return std::nullopt;
    record.path = std::move(*path);
    // Counted before the plausibility test, because the end line counts written lines: with 3
    // lines and one implausible record, 3 matches the count and 2 records are returned.
    ++lines;
    // The checksum only tells that the file is whole: numbers that no file
    // can give are not taken, and their file is measured again.
    if (PlausibleMeasurement(record.measured)) records.push_back(std::move(record));
  }
  if (lines != count) return std::nullopt;
  return records;
}

std::vector<LoudnessRecord> ReadLoudnessCache(const std::string& folder) {
  const std::string path = JoinPath(folder, LoudnessCacheFileName);
  // O_NONBLOCK keeps the open from waiting for a writer if the name belongs to a FIFO; the S_ISREG
  // test then turns it away.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return {};
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) ||
      static_cast<std::uint64_t>(info.st_size) > MaxCacheBytes) {
    ::close(fd);
    return {};
  }
  std::string text;
  text.reserve(static_cast<std::size_t>(info.st_size));
  char buffer[65536];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      ::close(fd);
      return {};
    }
    if (got == 0) break;
    text.append(buffer, static_cast<std::size_t>(got));
    // The file may have grown since fstat, so the limit is checked again here, and the text
    // exceeds it by at most one buffer.
    if (text.size() > MaxCacheBytes) break;
  }
  ::close(fd);
  std::optional<std::vector<LoudnessRecord>> records = ParseLoudnessCache(text);
  return records ? std::move(*records) : std::vector<LoudnessRecord>{};
}

void WriteLoudnessCache(const std::string& folder, const std::vector<LoudnessRecord>& records) {
  ReplaceFileWhole(JoinPath(folder, LoudnessCacheFileName), FormatLoudnessCache(records));
}
