#include "playback/core/hung_shares.h"

#include <fstream>
#include <sstream>

namespace {

// The mount table writes a blank, a tab, a line end and a backslash as an
// octal escape ("\040").
std::string Unescape(const std::string& field) {
  std::string out;
  for (std::size_t i = 0; i < field.size(); ++i) {
    if (field[i] == '\\' && i + 3 < field.size()) {
      const std::string digits = field.substr(i + 1, 3);
      if (digits.size() == 3 && digits.find_first_not_of("01234567") == std::string::npos) {
        out += static_cast<char>(std::stoi(digits, nullptr, 8));
        i += 3;
        continue;
      }
    }
    out += field[i];
  }
  return out;
}

}  // namespace

std::vector<std::string> ReadMountPoints() {
  std::vector<std::string> points;
  std::ifstream table("/proc/self/mountinfo");
  std::string line;
  while (std::getline(table, line)) {
    // id, parent id, major:minor, root, mount point, ...
    std::istringstream fields(line);
    std::string id, parent, device, root, point;
    if (fields >> id >> parent >> device >> root >> point) points.push_back(Unescape(point));
  }
  return points;
}

std::string FileSystemOf(const std::string& path, const std::vector<std::string>& mountPoints) {
  std::string best = "/";
  for (const std::string& point : mountPoints) {
    if (point.size() <= best.size() || point.size() > path.size()) continue;
    if (path.compare(0, point.size(), point) != 0) continue;
    // "/mnt/a" holds "/mnt/a" and "/mnt/a/x", not "/mnt/ab".
    if (path.size() == point.size() || path[point.size()] == '/' || point.back() == '/') best = point;
  }
  return best;
}

void HungShares::MarkHung(const std::string& fileSystem, Clock::time_point now) { hung_[fileSystem] = now; }

void HungShares::MarkAnswered(const std::string& fileSystem) { hung_.erase(fileSystem); }

bool HungShares::MayTry(const std::string& fileSystem, Clock::time_point now, bool mayTry) {
  auto hung = hung_.find(fileSystem);
  if (hung == hung_.end()) return true;
  if (!mayTry || now - hung->second < retryEvery_) return false;
  hung->second = now;
  return true;
}
