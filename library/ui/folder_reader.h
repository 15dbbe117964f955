// Reads folders and the mount table on threads of their own and hands each
// answer to the GUI thread, so that a window never waits on a file system: a
// share that stops answering blocks only its reader, which cannot even be
// killed. A reader is never joined; it owns what it uses, and an answer that
// comes after its window is gone is dropped.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "library/ui/folder_listing.h"

// What a browser reads the file system with. Both calls run on a worker
// thread; a test gives calls of its own (one that blocks, say).
struct BrowserFileSystem {
  // Lists a folder; ListFolder unless told otherwise.
  std::function<std::optional<FolderListing>(const QByteArray& directory,
                                             const std::vector<QByteArray>& suffixes, QString* errorText)>
      listFolder;
  // The text of /proc/self/mountinfo.
  std::function<std::string()> readMountTable;
  // How long a folder may keep the window waiting before it is shown empty.
  std::chrono::milliseconds patience{2000};
};

// The system's own calls and a patience of two seconds.
BrowserFileSystem SystemFileSystem();

// A folder's listing, or why it could not be read (the system's words).
struct FolderAnswer {
  std::optional<FolderListing> listing;
  QString errorText;
};

class FolderReader : public QObject {
 public:
  using FolderAnswered =
      std::function<void(std::uint64_t job, const QByteArray& directory, FolderAnswer& answer)>;
  using MountsAnswered = std::function<void(std::vector<std::string> mountPoints)>;

  // The answers are given to these on the GUI thread, from its event loop.
  FolderReader(QObject* parent, FolderAnswered folderAnswered, MountsAnswered mountsAnswered);
  ~FolderReader() override;
  FolderReader(const FolderReader&) = delete;
  FolderReader& operator=(const FolderReader&) = delete;

  // For the reads started from now on.
  void SetFileSystem(BrowserFileSystem fileSystem) { fileSystem_ = std::move(fileSystem); }
  const BrowserFileSystem& FileSystem() const { return fileSystem_; }

  // Starts reading `directory`, unless a read of it is still under way: a
  // folder on a share that hangs keeps one reader, however often it is
  // opened. Returns the number of the read whose answer will carry it.
  std::uint64_t ReadFolder(const QByteArray& directory, const std::vector<QByteArray>& suffixes);

  // Starts reading the mount points (system/core/mount_table.h).
  void ReadMounts();

 private:
  struct Mailbox;
  using Delivery = std::function<void(FolderReader&)>;
  // Runs `work` on a detached thread; `work` hands its delivery to `post`,
  // which runs it here unless this reader is gone by then.
  static void Start(const std::shared_ptr<Mailbox>& mailbox, std::function<Delivery()> work, Delivery failed);

  BrowserFileSystem fileSystem_;
  FolderAnswered folderAnswered_;
  MountsAnswered mountsAnswered_;
  std::shared_ptr<Mailbox> mailbox_;
  std::map<QByteArray, std::uint64_t> running_;  // folder -> its read under way
  std::uint64_t lastJob_ = 0;
};
