// A play list: the rows of TrackList or AnnouncementList. The core owns the
// rows; list views only show them. Changes are announced to the listeners once
// per batch (an append, a clearing of markers, a removal), never once per row,
// so lists of 65,535 rows stay fast.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "lists/core/list_entry.h"

// Rows are named by unsigned 16-bit numbers and 0xFFFF means no row, so a list
// holds at most this many rows.
inline constexpr std::uint16_t NoRow = 0xFFFF;
inline constexpr std::size_t MaxListRows = 65535;

class PlayListListener {
 public:
  virtual ~PlayListListener() = default;
  // Rows [first, first + count) are about to be appended / have been appended.
  virtual void RowsAboutToBeAppended(std::size_t first, std::size_t count) = 0;
  virtual void RowsAppended() = 0;
  // The captions of rows [first, last] have changed.
  virtual void CaptionsChanged(std::size_t first, std::size_t last) = 0;
  // Rows are about to be taken out / have been taken out (any rows anywhere).
  virtual void AboutToReset() = 0;
  virtual void Reset() = 0;
};

class PlayList {
 public:
  PlayList() = default;
  // A list of `rows`, as many as fit under MaxListRows.
  explicit PlayList(std::vector<ListEntry> rows);
  // A list is watched by its views, which hold on to it: a copy would carry
  // their listeners along without being theirs. Lists are neither copied nor
  // moved.
  PlayList(const PlayList&) = delete;
  PlayList& operator=(const PlayList&) = delete;

  std::size_t RowCount() const { return rows_.size(); }
  bool Empty() const { return rows_.empty(); }
  const ListEntry& Row(std::size_t i) const { return rows_.at(i); }
  const std::vector<ListEntry>& Rows() const { return rows_; }

  void SetCaption(std::size_t i, std::string caption);

  // Appends as many rows as fit under MaxListRows; returns how many did.
  std::size_t Append(std::vector<ListEntry> rows);
  std::size_t Append(ListEntry row);

  // Sets every Caption to the empty text, one notification.
  void ClearCaptions();

  // Takes out the rows whose entry in `selected` is true (missing entries count
  // as not selected), keeping the order of the others; one pass, one
  // notification. Returns the number of rows taken out.
  std::size_t RemoveRows(const std::vector<bool>& selected);

  void AddListener(PlayListListener* listener);
  void RemoveListener(PlayListListener* listener);

 private:
  std::vector<ListEntry> rows_;
  std::vector<PlayListListener*> listeners_;
};
