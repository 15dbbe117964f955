/*
 * Checks what taking selected rows out of a play list does to the remaining rows, their marker
 * captions, and the scheduler's next and shown row indices. Each row carries its original number
 * in its path, so the survivors can be told apart after positions have moved. A case fills a list,
 * notes its count, sets the indices through the test access, calls RemoveSelectedRows, then
 * compares paths, captions, indices and listener calls. One test walks small edge cases on the
 * tracks; the other takes 60000 rows out of a full announcement list.
 */
#include "library/core/removal.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lists/core/markers.h"
#include "playback/scheduler_test_rig.h"
#include "support/scheduler_test_access.h"

namespace {

using ::testing::ElementsAreArray;

ListEntry Numbered(std::size_t i, std::string caption) {
  ListEntry row;
  row.Caption = std::move(caption);
  row.SubItems[0] = "/m/" + std::to_string(i) + ".mp3";
  return row;
}

// Every row is marked: played, or the duration of row 3.
std::string MarkerOf(std::size_t i) { return i == 3 ? "03:25" : PlayedMarker; }

// Numbers start at 0 on each call, so a row's number equals its position only when the list was
// empty before.
void AppendMarkedRows(PlayList& list, std::size_t count) {
  std::vector<ListEntry> rows;
  for (std::size_t i = 0; i < count; ++i) rows.push_back(Numbered(i, MarkerOf(i)));
  list.Append(std::move(rows));
}

// Counts calls, not rows: one CaptionsChanged that covers the whole list adds 1.
class CountingListener : public PlayListListener {
 public:
  int resets = 0, captionChanges = 0;
  void RowsAboutToBeAppended(std::size_t, std::size_t) override {}
  void RowsAppended() override {}
  void CaptionsChanged(std::size_t, std::size_t) override { ++captionChanges; }
  void AboutToReset() override {}
  void Reset() override { ++resets; }
};

TEST(RemoveSelectedRows, TableOfCases) {
  // clang-format off
  const struct {
    const char* name;
    std::size_t rowsAtQuestion;    // rows when the count was noted
    std::size_t appendedMeanwhile; // rows added while the question was open
    std::vector<std::size_t> selected;
    std::uint16_t next, shown;
    // Expected: the rows left (by original number), whether captions were
    // cleared, the two indices.
    std::vector<std::size_t> left;
    // True where the count after the removal differs from rowsAtQuestion: 3 noted, 2 added, 1
    // removed gives 4, so the markers go. Where no row is left the value has no effect, as there
    // is no caption to compare.
    bool cleared;
    // Indices are bounded, not shifted. With 7 rows left, next 7 becomes 0 and shown 9 becomes
    // NoRow. In "several, not shifted" index 6 stays 6, although it now stands for original row 8.
    std::uint16_t nextAfter, shownAfter;
  } cases[] = {
      {"nothing selected", 10, 0, {}, 3, 4, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, false, 3, 4},
      {"nothing selected, indices still bounded", 10, 0, {}, 10, 10, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, false, 0, NoRow},
      {"one of ten", 10, 0, {2}, 5, 7, {0, 1, 3, 4, 5, 6, 7, 8, 9}, true, 5, 7},
      {"several, not shifted", 10, 0, {0, 4, 9}, 6, 6, {1, 2, 3, 5, 6, 7, 8}, true, 6, 6},
      {"indices fall off the end", 10, 0, {7, 8, 9}, 7, 9, {0, 1, 2, 3, 4, 5, 6}, true, 0, NoRow},
      {"index one below the new count stays", 10, 0, {9}, 8, 8, {0, 1, 2, 3, 4, 5, 6, 7, 8}, true, 8, 8},
      {"shown row NoRow stays", 10, 0, {1}, 0, NoRow, {0, 2, 3, 4, 5, 6, 7, 8, 9}, true, 0, NoRow},
      {"all rows", 4, 0, {0, 1, 2, 3}, 2, 1, {}, false, 0, NoRow},
      {"empty list", 0, 0, {}, 0, 0, {}, false, 0, NoRow},
      {"empty list, large indices", 0, 0, {}, 700, NoRow, {}, false, 0, NoRow},
      {"single row removed", 1, 0, {0}, 0, 0, {}, false, 0, NoRow},
      // The count was noted before the question: rows added while it was
      // open make the list differ, even with nothing removed.
      {"appended meanwhile, nothing selected", 3, 2, {}, 1, 1, {0, 1, 2, 3, 4}, true, 1, 1},
      {"appended meanwhile, one removed", 3, 2, {0}, 1, 4, {1, 2, 3, 4}, true, 1, NoRow},
      // One added and one removed: the count is back where it was noted, so
      // the markers stay.
      {"as many appended as removed", 3, 1, {0}, 2, 2, {1, 2, 3}, false, 2, 2},
  };
  // clang-format on
  for (const auto& c : cases) {
    SchedulerRig rig;
    PlayList& list = rig.tracks;
    AppendMarkedRows(list, c.rowsAtQuestion);
    // Must be taken before the rows below are appended; the difference between this count and the
    // final one decides whether the markers are cleared.
    const std::size_t countBefore = list.RowCount();
    for (std::size_t i = 0; i < c.appendedMeanwhile; ++i)
      list.Append(Numbered(c.rowsAtQuestion + i, MarkerOf(c.rowsAtQuestion + i)));
    // Sized after the appends, so that it has one flag for each row now in the list.
    std::vector<bool> selected(list.RowCount(), false);
    for (std::size_t i : c.selected) selected[i] = true;
    SchedulerTestAccess::SetTrackRows(rig.scheduler, c.next, c.shown);
    CountingListener listener;
    list.AddListener(&listener);

    RemoveSelectedRows(list, selected, countBefore, rig.scheduler);
    const std::uint16_t next = rig.scheduler.NextTrack(), shown = rig.scheduler.ShownTrackRow();

    std::vector<std::string> paths, expectedPaths;
    for (const ListEntry& row : list.Rows()) paths.push_back(row.SubItems[0]);
    for (std::size_t i : c.left) expectedPaths.push_back("/m/" + std::to_string(i) + ".mp3");
    EXPECT_THAT(paths, ElementsAreArray(expectedPaths)) << c.name;
    for (std::size_t k = 0; k < list.RowCount(); ++k) {
      const std::string expected = c.cleared ? "" : MarkerOf(c.left[k]);
      EXPECT_EQ(list.Row(k).Caption, expected) << c.name << ", row " << k;
    }
    EXPECT_EQ(next, c.nextAfter) << c.name;
    EXPECT_EQ(shown, c.shownAfter) << c.name;
    // Zero is expected even where captions are cleared without a removal, as in "appended
    // meanwhile, nothing selected".
    EXPECT_EQ(listener.resets, c.selected.empty() ? 0 : 1) << c.name << ": one notification per removal";
    // The listener is destroyed before the rig, so it must leave the list while both still exist.
    list.RemoveListener(&listener);
  }
}

TEST(RemoveSelectedRows, SixtyThousandOfAFullList) {
  SchedulerRig rig;
  // The announcement list this time, so the scheduler's other pair of indices has to be the one
  // that is bounded.
  PlayList& list = rig.announcements;
  AppendMarkedRows(list, MaxListRows);
  ASSERT_EQ(list.RowCount(), MaxListRows);
  // Keep every twelfth row and the tail; take out the rest.
  std::vector<bool> selected(MaxListRows, false);
  std::vector<std::string> kept;
  std::size_t removed = 0;
  for (std::size_t i = 0; i < MaxListRows; ++i) {
    // Eleven of each twelve rows go until 60000 are marked, which happens at row 65454; the rows
    // after it are all kept.
    if (removed < 60000 && i % 12 != 0) {
      selected[i] = true;
      ++removed;
    } else {
      kept.push_back("/m/" + std::to_string(i) + ".mp3");
    }
  }
  ASSERT_EQ(removed, 60000u);
  CountingListener listener;
  list.AddListener(&listener);
  // 40000 lies past the rows that remain and must fall to 0, while 5534 is still a row and must
  // stay.
  SchedulerTestAccess::SetAnnouncementRows(rig.scheduler, 40000, 5534);

  RemoveSelectedRows(list, selected, MaxListRows, rig.scheduler);
  const std::uint16_t next = rig.scheduler.NextAnnouncement(), shown = rig.scheduler.ShownAnnouncementRow();

  ASSERT_EQ(list.RowCount(), MaxListRows - 60000);
  // ASSERT stops at the first wrong row instead of printing thousands of failures.
  for (std::size_t k = 0; k < kept.size(); ++k) ASSERT_EQ(list.Row(k).SubItems[0], kept[k]) << k;
  for (const ListEntry& row : list.Rows()) ASSERT_EQ(row.Caption, "");
  EXPECT_EQ(next, 0);
  EXPECT_EQ(shown, 5534);
  EXPECT_EQ(listener.resets, 1);
  // The captions are cleared with a single notification, not one per row.
  EXPECT_EQ(listener.captionChanges, 1);
  list.RemoveListener(&listener);
}

}  // namespace
