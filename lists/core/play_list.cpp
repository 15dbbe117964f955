/*
 * Holds the rows of a list and tells its listeners when they change. Appending and removing are
 * bracketed by one call before and one after, so a listener can still see the old rows during the
 * first; caption changes are reported afterwards, as a first and last row. Appending or removing
 * no rows notifies nobody.
 */
#include "lists/core/play_list.h"

#include <algorithm>

void PlayList::SetCaption(std::size_t i, std::string caption) {
  ListEntry& row = rows_.at(i);
  if (row.Caption == caption) return;
  row.Caption = std::move(caption);
  for (PlayListListener* l : listeners_) l->CaptionsChanged(i, i);
}

PlayList::PlayList(std::vector<ListEntry> rows) { Append(std::move(rows)); }

std::size_t PlayList::Append(std::vector<ListEntry> rows) {
  // Taking the smaller value first keeps the unsigned subtraction from wrapping. Rows beyond the
  // room are dropped, and the count returned tells how many went in.
  const std::size_t room = MaxListRows - std::min(MaxListRows, rows_.size());
  const std::size_t count = std::min(room, rows.size());
  if (count == 0) return 0;
  const std::size_t first = rows_.size();
  for (PlayListListener* l : listeners_) l->RowsAboutToBeAppended(first, count);
  if (rows_.empty() && count == rows.size())
    rows_ = std::move(rows);  // the rows stay where they are: a full list is not copied
  else
    rows_.insert(rows_.end(), std::make_move_iterator(rows.begin()),
                 std::make_move_iterator(rows.begin() + static_cast<std::ptrdiff_t>(count)));
  for (PlayListListener* l : listeners_) l->RowsAppended();
  return count;
}

std::size_t PlayList::Append(ListEntry row) {
  std::vector<ListEntry> one;
  one.push_back(std::move(row));
  return Append(std::move(one));
}

void PlayList::ClearCaptions() {
  if (rows_.empty()) return;
  for (ListEntry& row : rows_) row.Caption.clear();
  for (PlayListListener* l : listeners_) l->CaptionsChanged(0, rows_.size() - 1);
}

std::size_t PlayList::RemoveRows(const std::vector<bool>& selected) {
  std::size_t kept = 0;
  bool any = false;
  for (std::size_t i = 0; i < rows_.size() && i < selected.size(); ++i) {
    if (selected[i]) {
      any = true;
      break;
    }
  }
  if (!any) return 0;
  for (PlayListListener* l : listeners_) l->AboutToReset();
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    if (i < selected.size() && selected[i]) continue;
    // Kept rows close up toward the front in their order: removing row 1 of 0..3 moves row 2 to 1
    // and row 3 to 2. Rows before the first gap are not moved onto themselves.
    if (kept != i) rows_[kept] = std::move(rows_[i]);
    ++kept;
  }
  const std::size_t removed = rows_.size() - kept;
  rows_.resize(kept);
  for (PlayListListener* l : listeners_) l->Reset();
  return removed;
}

void PlayList::AddListener(PlayListListener* listener) { listeners_.push_back(listener); }

void PlayList::RemoveListener(PlayListListener* listener) {
  listeners_.erase(std::remove(listeners_.begin(), listeners_.end(), listener), listeners_.end());
}
