#include "shell/player/play_event_relay.h"

#include <exception>

#include "playback/ui/play_list_model.h"

void PlayEventRelay::Record(const PlayEvent& event) noexcept {
  log_.Record(event);
  if (event.result != PlayEventResult::OpenFailed) return;
  try {
    if (event.list == PlayEventList::Track) tracks_.RecheckRow(event.row);
    if (event.list == PlayEventList::Announcement) announcements_.RecheckRow(event.row);
  } catch (const std::exception&) {
    // Display only: a row that is not looked at again keeps its look.
  }
}
