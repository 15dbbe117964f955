/*
 * Checks the minute and second text of durations and the captions that mark rows of a list:
 * clearing them all, and retiring the row last shown. Retiring changes the row's caption and
 * returns the row number to go on with, so the tests look at both.
 */
#include "lists/core/markers.h"

#include <gtest/gtest.h>

namespace {

// Minutes never roll over into hours: 3600 gives "60:00" and 6000 gives "100:00", widening past
// two digits.
TEST(FormatDuration, TableOfSeconds) {
  // clang-format off
  const struct {
    std::int32_t seconds;
    const char* text;
  } cases[] = {
      {0, "00:00"},    {1, "00:01"},     {9, "00:09"},      {10, "00:10"},     {59, "00:59"},
      {60, "01:00"},   {61, "01:01"},    {539, "08:59"},    {540, "09:00"},    {600, "10:00"},
      {605, "10:05"},  {3599, "59:59"},  {3600, "60:00"},   {5999, "99:59"},   {6000, "100:00"},
      {65535 * 60 + 59, "65535:59"},  // the largest minute count that fits 16 bits
      {65536 * 60, "00:00"},          // minutes are held in 16 bits and wrap
  };
  // clang-format on
  for (const auto& c : cases) EXPECT_EQ(FormatDuration(c.seconds), c.text) << c.seconds;
}

// The path carries the row's first position, so a test can tell which row it has whatever happened
// to the captions. PlayList can be neither copied nor moved; returning it works because the value
// is built directly in the caller's object.
PlayList ListOf(std::initializer_list<const char*> captions) {
  std::vector<ListEntry> rows;
  int n = 0;
  for (const char* caption : captions) {
    ListEntry row;
    row.Caption = caption;
    row.SubItems[0] = "/music/" + std::to_string(n++) + ".mp3";
    rows.push_back(row);
  }
  return PlayList(std::move(rows));
}

TEST(Markers, ClearMarkersEmptiesEveryCaption) {
  PlayList list = ListOf({" ", "03:25", "", " "});
  ClearMarkers(list);
  for (const auto& row : list.Rows()) EXPECT_EQ(row.Caption, "");
  EXPECT_EQ(list.Row(3).SubItems[0], "/music/3.mp3");
}

TEST(Markers, RetireShownRowRetiresOnlyMarkedExistingRows) {
  const struct {
    const char* name;
    std::uint16_t shownTrack;
    std::uint16_t shownAnnouncement;
    const char* trackCaption;  // caption of the track row after
    std::uint16_t trackAfter;
    std::uint16_t announcementAfter;
  } cases[] = {
      {"both retired", 1, 0, " ", NoRow, NoRow},
      {"no row", NoRow, NoRow, "03:25", NoRow, NoRow},
      {"empty caption kept", 2, NoRow, "03:25", 2, NoRow},
      {"past the end", 9, 5, "03:25", 9, 5},
  };
  for (const auto& c : cases) {
    // Fresh lists for each case, since retiring a row writes into its caption.
    PlayList tracks = ListOf({"", "03:25", ""});
    PlayList announcements = ListOf({"00:30"});
    // A retired row gives NoRow; a row with an empty caption or a number past the end comes back
    // unchanged, as 2 and 9 do here.
    const std::uint16_t trackAfter = RetireShownRow(c.shownTrack, tracks);
    const std::uint16_t announcementAfter = RetireShownRow(c.shownAnnouncement, announcements);
    EXPECT_EQ(tracks.Row(1).Caption, c.trackCaption) << c.name;
    EXPECT_EQ(trackAfter, c.trackAfter) << c.name;
    EXPECT_EQ(announcementAfter, c.announcementAfter) << c.name;
    if (c.shownAnnouncement == 0) {
      EXPECT_EQ(announcements.Row(0).Caption, PlayedMarker) << c.name;
    }
  }
}

}  // namespace
