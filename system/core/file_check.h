// Whether the files of the rows are there to be played, found on a thread of
// its own: a row may name a file on a network share that no longer answers,
// and a look at it may then take minutes. Nothing that waits for a check runs
// on the caller's thread.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

// Whether `path` holds a NUL byte. The system's calls read a path only up to
// its first NUL, so such a path (a damaged list file can hold one) would reach
// the file named by the bytes before it: it names no file at all, and is
// never handed to the system.
inline bool HoldsNulByte(const std::string& path) { return path.find('\0') != std::string::npos; }

// Whether `path` is longer than the system takes (PATH_MAX, 4,096 bytes with
// the NUL that ends it), so that every call on it would fail. A damaged list
// file can hold a path of megabytes: it names no file, and is never handed to
// the system nor to the media engine.
bool PathTooLong(const std::string& path);

// `path` for a text or the log, in UTF-8 (PathToUtf8); one too long for the
// system cut in the middle to MaxShownPathCharacters characters, so that what
// is shown of it is a readable head and tail, never megabytes.
inline constexpr std::size_t MaxShownPathCharacters = 200;
std::string ShownPath(const std::string& path);

// Why a start of `path`, too long for the system, fails: "La ruta del archivo
// es más larga de lo que admite el sistema (10485760 bytes, como mucho
// 4095): " and its ShownPath. UTF-8.
std::string PathTooLongText(const std::string& path);

// A regular file that this process can open for reading. Opens nothing that
// could wait for another program (a named pipe, a device).
bool FileReadable(const std::string& path);

class FileCheckQueue {
 public:
  struct Result {
    std::string path;
    bool readable = false;
  };
  // Gets the results in the order the paths were asked for, a batch at a time
  // (at most BatchSize, or what was checked in BatchTime). Called on the
  // queue's thread with its lock held: it must only hand the batch on (post it
  // to the GUI thread), never wait, never call back into the queue.
  using ResultHandler = std::function<void(std::vector<Result> batch)>;
  using Check = std::function<bool(const std::string& path)>;

  static constexpr std::size_t BatchSize = 1024;
  static constexpr std::chrono::milliseconds BatchTime{100};

  explicit FileCheckQueue(ResultHandler handler, Check check = FileReadable);
  // Returns at once: results still to come are dropped, and a check held in a
  // hung folder is left to finish on its own.
  ~FileCheckQueue();
  FileCheckQueue(const FileCheckQueue&) = delete;
  FileCheckQueue& operator=(const FileCheckQueue&) = delete;

  // Queues the paths; they are checked after those asked for before.
  void Ask(std::vector<std::string> paths);

  // Waits until every path asked for so far has been checked and handed on,
  // at most `bound`; returns whether it was.
  bool WaitUntilIdle(std::chrono::milliseconds bound);

 private:
  struct Shared;
  std::shared_ptr<Shared> shared_;
  std::thread worker_;
};
