// The end of the program's process. Returning from main would run the
// destructors of the program's static objects, and the C library's exit
// handlers, while threads the program leaves behind may still be in
// GStreamer or in its own code: the engine's worker in a slow release of the
// sound device, a pipeline or a measurement stuck in a read of a dead share,
// a save or the lock's close held up by a start folder that does not answer.
// So the process ends with _exit, its output flushed, once main's own
// objects are gone; the system ends the threads left behind with it.
#pragma once

[[noreturn]] void EndTheProcessNow(int status);

// Declared in main before the objects it should outlive: once armed, its end
// (after theirs) ends the process.
class ProcessEnd {
 public:
  ProcessEnd() = default;
  ProcessEnd(const ProcessEnd&) = delete;
  ProcessEnd& operator=(const ProcessEnd&) = delete;
  ~ProcessEnd() {
    if (armed_) EndTheProcessNow(status_);
  }

  // From now on the end of this object ends the process with `status`;
  // returns it, for main's return.
  int EndWith(int status) {
    status_ = status;
    armed_ = true;
    return status;
  }

 private:
  bool armed_ = false;
  int status_ = 0;
};
