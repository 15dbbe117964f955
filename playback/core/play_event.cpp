#include "playback/core/play_event.h"

#include <utility>

#include "display/core/now_playing.h"

PlayEvent PlayEvent::ForTrack(PlayEventResult result, std::string path, const TagBytes& tag,
                              std::string error) {
  PlayEvent event;
  event.result = result;
  event.list = PlayEventList::Track;
  event.path = std::move(path);
  event.title = TagTitle(tag);
  event.artist = TagArtist(tag);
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
