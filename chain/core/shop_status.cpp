/*
 * Keeps a shop's status up to date from playback events and formats it as the text of a CSV file.
 * Record changes the fields and Current copies them under the same mutex, so a reader on another
 * thread gets a state, item and fault that belong together. The count of failed openings is
 * carried from one event to the next and decides how a later stop is named.
 */
#include "chain/core/shop_status.h"

#include <cstdio>

#include "playback/core/play_log_file.h"
#include "text/core/csv_field.h"
#include "text/core/windows1252.h"

namespace {

std::string FaultText(const PlayEvent& event) {
  std::string text = PathToUtf8(event.path);
  if (!event.error.empty()) text += (text.empty() ? "" : ": ") + event.error;
  return text;
}

}  // namespace

void ShopStatusTracker::Record(const PlayEvent& event) noexcept {
  const std::lock_guard<std::mutex> lock(mutex_);
  switch (event.result) {
    case PlayEventResult::Played:
      status_.state = shop_states::Playing;
      status_.playing = PathToUtf8(event.path);
      failedInARow_ = 0;
      break;
    case PlayEventResult::Silent:
      status_.state = shop_states::NoOutput;
      status_.playing = PathToUtf8(event.path);
      failedInARow_ = 0;
      break;
    case PlayEventResult::OpenFailed:
      status_.lastFault = FaultText(event);
      // Three failed openings and then a Stopped with no list give NothingToPlay; a Played or
      // Silent in between sets the count back to 0, and the same stop gives Stopped.
      ++failedInARow_;
      break;
    case PlayEventResult::OutputLost:
      status_.state = shop_states::NoOutput;
      status_.playing.clear();
      status_.lastFault = event.error;
      break;
    case PlayEventResult::PlayFailed:
    case PlayEventResult::Stalled: status_.lastFault = FaultText(event); break;
    case PlayEventResult::Stopped:
    case PlayEventResult::Closed:
      // The stop of a pass in which nothing opened names no item.
      status_.state =
          event.result == PlayEventResult::Stopped && event.list == PlayEventList::None && failedInARow_ > 0
              ? shop_states::NothingToPlay
              : shop_states::Stopped;
      status_.playing.clear();
      failedInARow_ = 0;
      break;
    case PlayEventResult::OutOfHours:
      // The shop's closing time stopped the programme, whether an item
      // sounded or not; the opening's start makes it "sonando" again.
      status_.state = shop_states::OutOfHours;
      status_.playing.clear();
      failedInARow_ = 0;
      break;
    // These leave the status as it was, so the last item stays named until a later event replaces
    // it.
    case PlayEventResult::Finished:
    case PlayEventResult::Jumped:
    case PlayEventResult::BreakInterrupt:
    case PlayEventResult::AiredNow: break;
  }
}

ShopStatus ShopStatusTracker::Current() const {
  const std::lock_guard<std::mutex> lock(mutex_);
  return status_;
}

std::string ShopStatusText(const std::tm& local, const ShopStatus& status) {
  char when[64];
  // tm_mon counts from 0 and tm_year from 1900: 5, 0 and 125 print as 05/01/2025. The text holds
  // two fields, with their separator.
  std::snprintf(when, sizeof when, "%02d/%02d/%04d;%02d:%02d:%02d", local.tm_mday, local.tm_mon + 1,
                local.tm_year + 1900, local.tm_hour, local.tm_min, local.tm_sec);
  return std::string(Utf8ByteOrderMark) + ShopStatusHeader + when + ";" + CsvField(status.state) + ";" +
         CsvField(status.playing) + ";" + CsvField(status.lastFault) + "\r\n";
}
