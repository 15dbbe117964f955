// What holds row numbers into a list and must bound them once rows have been
// taken out of it (the scheduler does).
#pragma once

class PlayList;

class RemovalListener {
 public:
  // Runs after rows of `list` were removed, with the list as it is now.
  virtual void RowsRemoved(const PlayList& list) = 0;

 protected:
  ~RemovalListener() = default;
};
