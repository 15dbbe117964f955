/*
 * Gives SIGPIPE an empty handler, so a write to a pipe without a reader returns EPIPE.
 */
#include "shell/process_start.h"

#include <csignal>

namespace {

void OnBrokenPipe(int) {}

}  // namespace

void SurviveBrokenPipes() {
  struct sigaction action {};
  action.sa_handler = OnBrokenPipe;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  ::sigaction(SIGPIPE, &action, nullptr);
}
