#include "playback/gst/openmp_teams.h"

#include <dlfcn.h>

#include <cstdlib>

namespace {

using SetNumThreads = void (*)(int);

// libgomp's omp_set_num_threads, looked up once; the library is loaded here
// if nothing has loaded it yet, so that it is there before a synthesiser's
// library brings it. None when the user has set OMP_NUM_THREADS, or without
// libgomp.
SetNumThreads TeamSizeSetter() {
  static const SetNumThreads setter = []() -> SetNumThreads {
    // libgomp takes an empty value for none.
    if (const char* user = std::getenv("OMP_NUM_THREADS"); user && *user) return nullptr;
    void* library = ::dlopen("libgomp.so.1", RTLD_NOW | RTLD_GLOBAL);
    if (!library) return nullptr;
    return reinterpret_cast<SetNumThreads>(::dlsym(library, "omp_set_num_threads"));
  }();
  return setter;
}

}  // namespace

void LeadOpenMpTeamsAlone() {
  if (const SetNumThreads set = TeamSizeSetter()) set(1);
}

void LeadOpenMpTeamsAloneOnEnter(GstMessage* message) {
  if (GST_MESSAGE_TYPE(message) != GST_MESSAGE_STREAM_STATUS) return;
  GstStreamStatusType type;
  GstElement* owner = nullptr;
  gst_message_parse_stream_status(message, &type, &owner);
  if (type == GST_STREAM_STATUS_TYPE_ENTER) LeadOpenMpTeamsAlone();
}
