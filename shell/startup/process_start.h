// What the process sets for itself first thing in main, before any thread or
// library runs.
#pragma once

// A write to a pipe whose reader has gone (a proof-of-play log that is a named
// pipe) fails with EPIPE instead of ending the player without its lists.
// Through a handler that does nothing, not SIG_IGN, so that the programs the
// player starts (the desktop's opener) get the signal's default again.
void SurviveBrokenPipes();

// The soft limit of open descriptors raised to the hard one, so that a player
// with many files, sockets and threads open never comes to the limit (a save
// that finds no free descriptor fails, and says so).
void RaiseTheDescriptorLimit();
