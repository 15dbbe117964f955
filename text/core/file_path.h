// Paths as the file system's own bytes.
#pragma once

#include <string>

// `name` in `folder`: the name alone when there is no folder, and one slash
// between the two otherwise.
inline std::string JoinPath(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  return folder.back() == '/' ? folder + name : folder + "/" + name;
}
