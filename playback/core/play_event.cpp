#include "playback/core/play_event.h"

#include <utility>

#include "display/core/tag_fields.h"

namespace {

// Taggers pad a field with blanks, which the strip shows as nothing and which
// a spreadsheet's cell should not hold.
std::string WithoutTrailingBlanks(std::string text) {
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

}  // namespace

PlayEvent PlayEvent::ForTrack(PlayEventResult result, std::string path, const TagBytes& tag,
                              std::string error) {
  PlayEvent event;
  event.result = result;
  event.list = PlayEventList::Track;
  event.path = std::move(path);
  event.title = WithoutTrailingBlanks(TagTitle(tag));
  event.artist = WithoutTrailingBlanks(TagArtist(tag));
  event.error = std::move(error);
  return event;
}

PlayEvent PlayEvent::ForAnnouncement(PlayEventResult result, std::string path, std::string error) {
  PlayEvent event;
  event.result = result;
  event.list = PlayEventList::Announcement;
  event.path = std::move(path);
  event.error = std::move(error);
  return event;
}
