// What a browser shows of a folder: its sub-folders and its music files, read
// with the file system's own calls. Reading may block for good on a share that
// no longer answers, so it is only ever done on a worker thread
// (library/ui/folder_reader.h).
#pragma once

#include <QByteArray>
#include <QString>
#include <optional>
#include <vector>

// The full path of `name` in `directory`, as the file system's bytes: one "/"
// between them, none added when the directory already ends in one (the root
// gives "/name").
QByteArray JoinDirectoryAndName(const QByteArray& directory, const QByteArray& name);

// A folder entry: its name as the file system's bytes, and as shown.
struct FolderEntry {
  QByteArray bytes;
  QString name;
};

// The visible sub-folders of `directory` and its ordinary files whose names
// end in one of `suffixes` (".wav"; without regard to case), no hidden
// entries, each sorted by name without regard to case. Names keep their bytes,
// so a name that is not valid UTF-8 still gives the file's real path. Fails
// with the system's own text when the folder cannot be read.
struct FolderListing {
  std::vector<FolderEntry> folders;
  std::vector<FolderEntry> files;
};
std::optional<FolderListing> ListFolder(const QByteArray& directory, const std::vector<QByteArray>& suffixes,
                                        QString* errorText);
