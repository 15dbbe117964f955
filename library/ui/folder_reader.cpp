#include "library/ui/folder_reader.h"

#include <QMetaObject>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>

#include "system/core/mount_table.h"

struct FolderReader::Mailbox {
  std::mutex mutex;
  FolderReader* reader = nullptr;  // cleared when the reader goes

  // Queues `delivery` to the reader's thread. Under the lock, so the reader
  // cannot go between the check and the post; a posted delivery that the
  // reader has not run when it goes is deleted with it.
  void Post(Delivery delivery) {
    std::lock_guard lock(mutex);
    if (!reader) return;
    FolderReader* target = reader;
    QMetaObject::invokeMethod(
        target, [target, delivery = std::move(delivery)] { delivery(*target); }, Qt::QueuedConnection);
  }
};

BrowserFileSystem SystemFileSystem() {
  BrowserFileSystem fileSystem;
  fileSystem.listFolder = ListFolder;
  fileSystem.readMountTable = ReadMountTable;
  return fileSystem;
}

FolderReader::FolderReader(QObject* parent, FolderAnswered folderAnswered, MountsAnswered mountsAnswered)
    : QObject(parent),
      fileSystem_(SystemFileSystem()),
      folderAnswered_(std::move(folderAnswered)),
      mountsAnswered_(std::move(mountsAnswered)),
      mailbox_(std::make_shared<Mailbox>()) {
  mailbox_->reader = this;
}

FolderReader::~FolderReader() {
  std::lock_guard lock(mailbox_->mutex);
  mailbox_->reader = nullptr;
}

void FolderReader::Start(const std::shared_ptr<Mailbox>& mailbox, std::function<Delivery()> work,
                         Delivery failed) {
  try {
    // Not a BoundedCall: nothing waits for it (the answer is posted whenever it comes) and a folder keeps one
    // reader.
    std::thread([mailbox, work = std::move(work)] { mailbox->Post(work()); }).detach();
  } catch (const std::system_error&) {
    // Going through the queue lets ReadFolder return its job number before the answer with that
    // number arrives.
    mailbox->Post(std::move(failed));  // no thread to be had: answered at once
  }
}

std::uint64_t FolderReader::ReadFolder(const QByteArray& directory, const std::vector<QByteArray>& suffixes) {
  if (const auto running = running_.find(directory); running != running_.end()) return running->second;
  const std::uint64_t job = ++lastJob_;
  running_[directory] = job;
  auto deliver = [job, directory](std::shared_ptr<FolderAnswer> answer) -> Delivery {
    return [job, directory, answer](FolderReader& reader) {
      // The entry goes before the callback runs, so a callback that asks for the same folder
      // starts a new read.
      if (const auto running = reader.running_.find(directory);
          running != reader.running_.end() && running->second == job)
        reader.running_.erase(running);
      reader.folderAnswered_(job, directory, *answer);
    };
  };
  // A copy, so a later SetFileSystem does not touch a read under way.
  auto list = fileSystem_.listFolder;
  auto failed = std::make_shared<FolderAnswer>();
  failed->errorText = QString::fromLocal8Bit(std::strerror(EAGAIN));
  Start(
      mailbox_,
      [list, directory, suffixes, deliver] {
        auto answer = std::make_shared<FolderAnswer>();
        answer->listing = list(directory, suffixes, &answer->errorText);
        return deliver(answer);
      },
      deliver(failed));
  return job;
}

// If no thread can be started, the callback gets an empty vector instead of an error.
void FolderReader::ReadMounts() {
  auto read = fileSystem_.readMountTable;
  auto deliver = [](std::vector<std::string> points) -> Delivery {
    return [points = std::move(points)](FolderReader& reader) { reader.mountsAnswered_(points); };
  };
  Start(
      mailbox_, [read, deliver] { return deliver(MountPoints(read())); }, deliver({}));
}
