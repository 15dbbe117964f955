/*
 * Checks that a list cuts off rows beyond MaxListRows and that removing rows keeps the rest in
 * order.
 */
#include "lists/core/play_list.h"

#include <gtest/gtest.h>
#include <string>
#include <type_traits>
#include <vector>

namespace {

// A copy would keep the original's listeners: the views of one list would
// follow another.
static_assert(!std::is_copy_constructible_v<PlayList> && !std::is_copy_assignable_v<PlayList>);
static_assert(!std::is_move_constructible_v<PlayList> && !std::is_move_assignable_v<PlayList>);

TEST(PlayList, AppendStopsAtTheLimit) {
  PlayList list;
  std::vector<ListEntry> rows(MaxListRows - 1);
  EXPECT_EQ(list.Append(std::move(rows)), MaxListRows - 1);
  std::vector<ListEntry> more(3);
  // Three rows are offered with room for one: Append takes what fits and returns how many it took.
  EXPECT_EQ(list.Append(std::move(more)), 1u);
  EXPECT_EQ(list.RowCount(), MaxListRows);
  EXPECT_EQ(list.Append(ListEntry{}), 0u);
  EXPECT_EQ(PlayList(std::vector<ListEntry>(MaxListRows + 2)).RowCount(), MaxListRows);
}

TEST(PlayList, RemoveRowsKeepsOrderOfTheOthers) {
  std::vector<ListEntry> rows(5);
  for (std::size_t i = 0; i < rows.size(); ++i) rows[i].Caption = std::string(1, static_cast<char>('a' + i));
  PlayList list(std::move(rows));
  // Four flags for five rows: a row without a flag stays, so "a" and "c" go and "e" is kept.
  EXPECT_EQ(list.RemoveRows({true, false, true, false}), 2u);
  ASSERT_EQ(list.RowCount(), 3u);
  EXPECT_EQ(list.Row(0).Caption, "b");
  EXPECT_EQ(list.Row(1).Caption, "d");
  EXPECT_EQ(list.Row(2).Caption, "e");
}

}  // namespace
