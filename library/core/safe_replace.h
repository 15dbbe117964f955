// Replacing the whole content of a small file so that a kill or a failing
// disk leaves either the old content or the new one, while the file stays as
// the user set it up: a symbolic link stays a link, and the file keeps its
// permission bits and, where the process may set them, its owner and group.
#pragma once

#include <stdexcept>
#include <string>

// A step failed. The text is the path as the caller gave it (or, for the sync
// of the folder, the folder's path), ": " and the system's own text, e.g.
// "/srv/tienda/lista_1.dat: Permission denied".
class FileReplaceError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Puts `content` in the file at `path`:
// - A symbolic link, or a chain of them, absolute or relative, is followed to
//   the file it names; that file is replaced and the links stay as they are.
//   A link to a missing file creates that file when its folder exists.
// - A file that the process may not write is not replaced: the call fails as
//   writing it would ("Permission denied").
// - The content goes to a hidden temporary beside the file (".NAME.saving-…"),
//   which gets the old file's mode, owner and group, is synced, renamed over
//   the file, and the folder is synced. Temporaries that a replace killed
//   half-way left beside the file are removed first.
// - Where the folder lets the process write an existing file but not make
//   the temporary or rename over the file (a folder without write permission,
//   a shared folder with the sticky bit), the file is written in place: the
//   room for the new content is taken before any old byte is overwritten, so
//   a full disk leaves the old content, but a crash or a failing write in the
//   middle of it leaves a file that is part new and part old, or cut short.
// Throws FileReplaceError at the first failing step, with no temporary left.
void ReplaceFileWhole(const std::string& path, const std::string& content);
