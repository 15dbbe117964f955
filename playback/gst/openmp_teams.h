// The MIDI synthesiser's OpenMP teams, kept to the thread that leads them.
//
// libfluidsynth loads a sound font's samples in an OpenMP team, of one thread
// per core unless told otherwise, and libgomp keeps a team's threads for every
// thread that ever led one: every streaming thread that started a MIDI file
// kept its own (42 idle threads after some minutes of MIDI files on a 15-core
// machine). One thread loads a small font as fast, and more steadily on a busy
// machine. libgomp reads OMP_NUM_THREADS only once, as it is loaded, so the
// setting is made per thread instead: each thread's team size is its own.
#pragma once

#include <gst/gst.h>

// The calling thread leads teams of one thread from now on; nothing when the
// user has set OMP_NUM_THREADS (their value stands), or when libgomp is not
// on the system (then no synthesiser leads a team either).
void LeadOpenMpTeamsAlone();

// For a pipeline's bus sync handler, which runs in the posting thread: a
// streaming thread that starts (its STREAM_STATUS ENTER) leads teams alone,
// before any element of it can start a synthesiser.
void LeadOpenMpTeamsAloneOnEnter(GstMessage* message);
