// One copy of the player per start folder: two copies in one folder would play
// over each other, and the last to close would overwrite the other's lists.
// The lock is a flock(2) on a file in the folder, which the system lets go when
// the process ends in any way, so a crash never leaves a stale lock. Copies in
// different folders do not see each other.
#pragma once

#include <string>

inline constexpr const char* LockFileName = ".tandemia.lock";

class FolderLock {
 public:
  enum class State {
    Held,          // this copy holds the folder
    TakenByOther,  // another copy runs in this folder
    Unavailable,   // no lock could be had (a file system without locks): run unguarded
  };

  // Tries once, without waiting: the lock file is opened (made when missing,
  // readable by every user whatever the umask), or, in a folder where it can
  // be neither made nor opened, or where it is no regular file (a named pipe,
  // a folder, a symbolic link), the folder itself is locked. The descriptor is
  // not inherited by programs the player starts.
  explicit FolderLock(const std::string& folder);
  // Lets go as LetGo() does.
  ~FolderLock();
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

  State GetState() const { return state_; }
  // TakenByOther: the holder's main thread has ended (a copy killed while
  // other threads of it wait on a share that does not answer keep the lock
  // as a zombie). The player's main thread ends only with the whole process
  // (exit, _exit or a signal), whose other threads the system then ends as
  // they leave the calls they wait in: such a copy never writes again.
  bool HolderEnded() const { return holderEnded_; }

  // TakenByOther, for a copy that runs anyway beside the holder: the lock is
  // taken on a thread of its own as soon as the holder lets go, so that a
  // later start finds the folder held, not free. GetState() stays as it was.
  void TakeWhenFree();

  // Lets go of the lock without the calling thread ever waiting on the
  // folder: a close on a network share asks its server (FUSE's flush, NFS's
  // and CIFS's close), and one that does not answer holds the closing thread
  // for good, not even SIGKILL freeing it. So the descriptor is closed on a
  // thread of its own, which may be left behind; the lock holds until that
  // close returns or the process ends. Returns once the descriptor has left
  // the process's table (a close takes it out before it asks the folder
  // anything), bounded, so that the process's end does not close it again on
  // whichever thread ends last. Without a thread to be had, the descriptor is
  // left to the process's end.
  void LetGo();

 private:
  int fd_ = -1;
  State state_ = State::Unavailable;
  bool holderEnded_ = false;
};

// Where the copy that holds `folder` listens for a second start there (to show
// its window again): a socket in the user's own runtime folder, named by the
// start folder's device and inode, so that two names of one folder meet at
// one socket and no other user can reach it. `runtimeDir` is the value of
// XDG_RUNTIME_DIR. Empty when there is no safe place: no runtime folder, one
// that is not a folder of this user closed to everybody else, a start folder
// that cannot be looked at, or a name too long for a socket.
std::string RunningCopySocketPath(const std::string& folder, const char* runtimeDir);
