/*
 * Reads one folder with opendir, readdir and fstatat and sorts what it keeps into sub-folders and
 * regular files with a wanted suffix. ListFolder filters while it reads and orders both vectors
 * with ByName at the end, so a caller gets a complete listing or none, with the system's error
 * text. Each name is kept as raw bytes beside its decoded form, and paths are to be built from the
 * bytes with JoinDirectoryAndName.
 */
#include "library/ui/folder_listing.h"

#include <dirent.h>
#include <sys/stat.h>

#include <QFile>
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>

namespace {

// Case decides between names that are equal when folded, and the bytes between names that decode
// to the same text, so the result does not depend on the order readdir gives.
bool ByName(const FolderEntry& a, const FolderEntry& b) {
  const int folded = QString::compare(a.name, b.name, Qt::CaseInsensitive);
  if (folded != 0) return folded < 0;
  const int exact = QString::compare(a.name, b.name, Qt::CaseSensitive);
  if (exact != 0) return exact < 0;
  return a.bytes < b.bytes;
}

// For "Song.MP3" and ".mp3" the comparison starts at index 8 - 4 = 4. The casts matter: tolower is
// undefined for negative char values.
bool EndsWithFolded(const char* name, std::size_t length, const QByteArray& suffix) {
  const auto n = static_cast<std::size_t>(suffix.size());
  if (length < n) return false;
  for (std::size_t i = 0; i < n; ++i) {
    if (std::tolower(static_cast<unsigned char>(name[length - n + i])) !=
        std::tolower(static_cast<unsigned char>(suffix[static_cast<qsizetype>(i)])))
      return false;
  }
  return true;
}

}  // namespace

QByteArray JoinDirectoryAndName(const QByteArray& directory, const QByteArray& name) {
  if (directory.endsWith('/')) return directory + name;
  return directory + '/' + name;
}

std::optional<FolderListing> ListFolder(const QByteArray& directory, const std::vector<QByteArray>& suffixes,
                                        QString* errorText) {
  auto fail = [errorText](int error) -> std::optional<FolderListing> {
    if (errorText) *errorText = QString::fromLocal8Bit(std::strerror(error));
    return std::nullopt;
  };
  DIR* dir = ::opendir(directory.constData());
  if (!dir) return fail(errno);
  FolderListing listing;
  for (;;) {
    // readdir returns null both at the end and on failure; errno tells them apart only if it is
    // cleared before each call.
    errno = 0;
    const dirent* entry = ::readdir(dir);
    if (!entry) {
      const int error = errno;
      ::closedir(dir);
      if (error != 0) return fail(error);
      break;
    }
    const char* name = entry->d_name;
    if (name[0] == '.') continue;  // ".", ".." and hidden entries
    bool folder = entry->d_type == DT_DIR;
    bool file = entry->d_type == DT_REG;
    // The type of a link is that of its target, and some file systems report no type; fstatat with
    // flags 0 follows links and settles both.
    if (entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) {
      struct stat target {};
      if (::fstatat(::dirfd(dir), name, &target, 0) != 0) continue;  // a dangling link
      folder = S_ISDIR(target.st_mode);
      file = S_ISREG(target.st_mode);
    }
    const std::size_t length = std::strlen(name);
    if (file && std::none_of(suffixes.begin(), suffixes.end(),
                             [&](const QByteArray& suffix) { return EndsWithFolded(name, length, suffix); }))
      continue;
    if (!folder && !file) continue;  // devices, pipes, sockets
    QByteArray bytes(name, static_cast<qsizetype>(length));
    FolderEntry item{bytes, QFile::decodeName(bytes)};
    (folder ? listing.folders : listing.files).push_back(std::move(item));
  }
  std::sort(listing.folders.begin(), listing.folders.end(), ByName);
  std::sort(listing.files.begin(), listing.files.end(), ByName);
  return listing;
}
